// CTimeText: a progress row's time text and the "Max:" label beside it. Told wide, the text takes
// the label's place too and the label is hidden (a budget the router's answers renewed has no
// maximum); told narrow, both are where the template has them, the label shown with the text.
#pragma once

#include "Window/Geometry.h"

class CWnd;

class CTimeText {
public:
    CTimeText(int timeId, int maxId) : m_timeId(timeId), m_maxId(maxId) {}

    // Nothing when either control is missing or the span is already so.
    void Show(CWnd* dialog, bool wide);
    bool Wide() const { return m_wide; }

private:
    int m_timeId, m_maxId;
    bool m_wide = false;
    CRect m_narrow;  // the text's place in the template, kept while wide
};
