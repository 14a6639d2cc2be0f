#include "Stageverify/SetupAndTestDlg.h"

#include "Parcelo/MessageTarget.h"
#include "Stageverify/NamedHelp.h"
#include "Stageverify/VerifyMessages.h"
#include "Widgetry/ResourceText.h"
#include "Window/Controls.h"
#include "Window/Gdi.h"
#include "Window/Resources.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr UINT kRefusedHelp = 9012;
// Help of what the running router lacks: an old form taken back and not put back.
constexpr UINT kLackingHelp = 9033;
// "%d commands sent; the router still answers."
constexpr UINT kCommandsSentText = 6050;

}  // namespace

BEGIN_MESSAGE_MAP(CSetupAndTestDlg, CWizardTopic)
    ON_BN_CLICKED(kStartStop, OnStartStop)
END_MESSAGE_MAP()

CSetupAndTestDlg::CSetupAndTestDlg(CWnd* parent) : CWizardTopic(IDD, parent)
{
    m_nHelpPaneID = kHelpPane;
    m_nWinHelpID = 5000;
}

BOOL CSetupAndTestDlg::OnInitDialog()
{
    SetHelpID(9000);
    SetHelpID(kSendBar, 6007, 9001, -1);
    SetHelpID(kFirstBar, 6009, 9002, -1);
    SetHelpID(kSecondBar, 6010, 9003, -1);
    SetHelpID(kRoutingBar, 6014, 9004, -1);
    SetHelpID(kStartStop, 6012, 9005, -1);
    CWizardTopic::OnInitDialog();
    SetText(kStartStop, widgetry::LoadText(6023));
    SetBarRanges();
    for (int bar : {kSendBar, kFirstBar, kSecondBar, kRoutingBar})
        SetBar(bar, 0);
    m_nPhase = 0;
    m_nMode = 0;
    m_bSecondRow = false;
    m_nPicture = 1;
    ShowProgressPicture();
    return TRUE;
}

int CSetupAndTestDlg::BarMax(int bar) const
{
    return bar == kSecondBar ? 120 : 180;
}

void CSetupAndTestDlg::SetBarRanges()
{
    for (int bar : {kSendBar, kFirstBar, kSecondBar, kRoutingBar})
        if (CWnd* w = ::IsWindow(m_hWnd) ? GetDlgItem(bar) : nullptr) {
            w->SendMessage(PBM_SETRANGE32, 0, BarMax(bar));
            w->SendMessage(PBM_SETSTEP, 1, 0);
        }
}

void CSetupAndTestDlg::SetBar(int bar, int pos)
{
    if (CWnd* w = ::IsWindow(m_hWnd) ? GetDlgItem(bar) : nullptr)
        w->SendMessage(PBM_SETPOS, static_cast<WPARAM>(pos), 0);
}

int CSetupAndTestDlg::BarPos(int bar)
{
    CWnd* w = ::IsWindow(m_hWnd) ? GetDlgItem(bar) : nullptr;
    return w ? static_cast<int>(w->SendMessage(PBM_GETPOS, 0, 0)) : 0;
}

void CSetupAndTestDlg::SetText(int id, const CString& text)
{
    if (CWnd* w = ::IsWindow(m_hWnd) ? GetDlgItem(id) : nullptr)
        w->SetWindowText(text);
}

void CSetupAndTestDlg::ShowSeconds(int id, int seconds)
{
    if (::IsWindow(m_hWnd))
        SetRemainingString(this, nullptr, seconds, id);
}

void CSetupAndTestDlg::Narrow(int phase)
{
    for (int p = 1; p <= 4; ++p)
        if (phase == 0 || phase == p)
            m_spans[p - 1].Show(this, false);
}

void CSetupAndTestDlg::ResetRun(bool resetBars)
{
    m_nPhase = 0;
    Narrow();
    SetText(kStartStop, widgetry::LoadText(6023));
    for (int id : {kSendTime, kFirstTime, kSecondTime, kRoutingTime})
        SetText(id, "");
    if (resetBars) {
        for (int bar : {kSendBar, kFirstBar, kSecondBar, kRoutingBar})
            SetBar(bar, 0);
        m_nPicture = 1;
    }
    ShowProgressPicture();
}

void CSetupAndTestDlg::BeginPhase(int phase)
{
    Narrow();
    const bool wide = m_nMode == 2 || m_nMode == 3;
    switch (phase) {
    case 1:
        SetText(kStartStop, widgetry::LoadText(6022));
        for (int bar : {kSendBar, kFirstBar, kSecondBar, kRoutingBar})
            SetBar(bar, 0);
        for (int id : {kSendTime, kFirstTime, kSecondTime, kRoutingTime})
            SetText(id, "");
        m_nPicture = 1;
        break;
    case 2:
        SetBar(kSendBar, BarMax(kSendBar));
        m_nPicture = 8;
        break;
    case 3:
        SetBar(kFirstBar, BarMax(kFirstBar));
        m_nPicture = wide ? 12 : 13;  // one destination: the picture of its second line
        break;
    case 4:
        ShowSeconds(kFirstTime, 0);
        SetBar(kFirstBar, BarMax(kFirstBar));
        SetBar(kSecondBar, BarMax(kSecondBar));
        m_nPicture = wide ? 18 : 14;
        break;
    default:
        return;
    }
    m_nPhase = phase;
    const int left = phase <= 2 ? kSendTime : phase == 3 ? kFirstTime : kSecondTime;
    ShowSeconds(left, 0);
    ShowProgressPicture();
}

void CSetupAndTestDlg::StepAndShowRemaining(int seconds)
{
    if (m_nPhase == 0)
        return;
    Narrow(m_nPhase);
    static const int bars[] = {0, kSendBar, kFirstBar, kSecondBar, kRoutingBar};
    static const int times[] = {0, kSendTime, kFirstTime, kSecondTime, kRoutingTime};
    const int bar = bars[m_nPhase];
    const int m = BarMax(bar);
    // the bar shows the part of the phase's budget spent, however late the page is told
    SetBar(bar, std::clamp(m - seconds, 0, m));
    const int p = BarPos(bar);
    const bool wide = m_nMode == 2 || m_nMode == 3;
    int k = 5, b = 2;
    switch (m_nPhase) {
    case 2:
        b = 8;
        k = !wide ? 5 : (m_bSecondRow ? 3 : 9);
        break;
    case 3:
        b = wide ? 12 : 13;
        k = wide ? 5 : 0;
        break;
    case 4:
        b = wide ? 18 : 14;
        break;
    default:
        break;
    }
    const int index = static_cast<int>(static_cast<double>(p) / m * k + b);
    if (index != 0)
        m_nPicture = index;
    ShowProgressPicture();
    ShowSeconds(times[m_nPhase], seconds);
}

void CSetupAndTestDlg::ShowCommandsSent(uint64_t sent)
{
    if (m_nPhase < 1 || m_nPhase > 4)
        return;
    static const int times[] = {0, kSendTime, kFirstTime, kSecondTime, kRoutingTime};
    m_spans[m_nPhase - 1].Show(this, true);
    SetText(times[m_nPhase], widgetry::FillText(widgetry::LoadText(kCommandsSentText), {std::to_string(sent)}));
}

void CSetupAndTestDlg::ShowCompleted()
{
    const bool wide = m_nMode == 2 || m_nMode == 3;
    if (m_nPhase == 4) {
        SetBar(kRoutingBar, BarMax(kRoutingBar));
        ShowSeconds(kRoutingTime, 0);
        m_nPicture = wide ? 23 : 19;
    } else if (m_nPhase == 1) {
        m_nPicture = 7;
    }
    ShowProgressPicture();
}

UINT CSetupAndTestDlg::ProgressBitmap(int mode, int index)
{
    switch (mode) {
    case 0:  // 3801, the odd numbers 3823 to 3837, the odd numbers 3803 to 3821
        if (index == 1)
            return 3801;
        if (index >= 2 && index <= 9)
            return 3823 + 2 * (index - 2);
        return index >= 10 && index <= 19 ? 3803 + 2 * (index - 10) : 0;
    case 1:  // 3838, the even numbers 3824 to 3836, the even numbers 3802 to 3822
        if (index == 1)
            return 3838;
        if (index >= 2 && index <= 8)
            return 3824 + 2 * (index - 2);
        return index >= 9 && index <= 19 ? 3802 + 2 * (index - 9) : 0;
    case 2:  // 3840 to 3861, then 3863
        if (index >= 1 && index <= 22)
            return 3839 + index;
        return index == 23 ? 3863 : 0;
    case 3:  // 3864 to 3886
        return index >= 1 && index <= 23 ? 3863 + index : 0;
    default:
        return 0;
    }
}

void CSetupAndTestDlg::ShowProgressPicture()
{
    const UINT id = ProgressBitmap(m_nMode, m_nPicture);
    auto* picture = ::IsWindow(m_hWnd) ? static_cast<CStatic*>(GetDlgItem(kPicture)) : nullptr;
    if (!picture || id == m_nShownBitmap)
        return;
    HBITMAP bitmap = id ? ::LoadBitmap(AfxGetResourceHandle(), MAKEINTRESOURCE(id)) : nullptr;
    if (HBITMAP old = picture->SetBitmap(bitmap))
        ::DeleteObject(old);
    m_nShownBitmap = bitmap ? id : 0;
}

void CSetupAndTestDlg::ShowRow(int row, bool show)
{
    static const int rows[5][4] = {{}, {}, {kFirstMax, kFirstLabel, kFirstBar, kFirstTime},
                                   {kSecondMax, kSecondLabel, kSecondBar, kSecondTime},
                                   {kRoutingMax, kRoutingLabel, kRoutingBar, kRoutingTime}};
    if (row < 2 || row > 4)
        return;
    Narrow(row);
    for (int id : rows[row])
        if (CWnd* w = ::IsWindow(m_hWnd) ? GetDlgItem(id) : nullptr)
            w->ShowWindow(show ? SW_SHOW : SW_HIDE);
    if (row == 3)
        m_bSecondRow = show;
}

void CSetupAndTestDlg::SetFirstWanLabel(const char* name)
{
    char text[256];
    std::snprintf(text, sizeof text, widgetry::LoadText(6024).GetString(), name);
    SetText(kFirstLabel, text);
}

void CSetupAndTestDlg::SetSecondWanLabel(const char* name)
{
    char text[256];
    std::snprintf(text, sizeof text, widgetry::LoadText(6024).GetString(), name);
    SetText(kSecondLabel, text);
}

void CSetupAndTestDlg::SetRoutingLabel(UINT stringId)
{
    char text[256];
    std::snprintf(text, sizeof text, widgetry::LoadText(6035).GetString(), widgetry::LoadText(stringId).GetString());
    SetText(kRoutingLabel, text);
}

void CSetupAndTestDlg::OnStartStop()
{
    CMessageTarget::SendMessageEx("SetupAndTestDlg", __LINE__, m_nPhase != 0 ? MT_TESTDLG_CANCEL : MT_TESTDLG_START,
                                  0, 0);
}

namespace {

// The parts of a stopped run's help: the help with what it names (in bold) and text after it, then
// what the running router lacks.
std::vector<stageverify::NamedPart> StopParts(UINT help, const CString& what, const CString& text,
                                              const CString& lacking)
{
    std::vector<stageverify::NamedPart> parts(1);
    parts[0].help = help;
    if (!what.IsEmpty())
        parts[0].lines.push_back(what.GetString());
    if (!text.IsEmpty())
        parts[0].text.push_back(text.GetString());
    if (!lacking.IsEmpty()) {
        stageverify::NamedPart lacks;
        lacks.help = kLackingHelp;
        std::string_view rest = lacking.GetString();
        while (!rest.empty()) {
            const size_t end = rest.find('\n');
            if (end != 0)
                lacks.lines.emplace_back(rest.substr(0, end));
            rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
        }
        parts.push_back(std::move(lacks));
    }
    return parts;
}

}  // namespace

void CSetupAndTestDlg::ShowRefusedCommand(const CString& line, const CString& words, const CString& lacking)
{
    DisplayHelpText(kRefusedHelp, 1, 1);
    stageverify::ShowHelpParts(HelpPane(), StopParts(kRefusedHelp, line, words, lacking));
}

void CSetupAndTestDlg::ShowNamedHelp(UINT help, const CString& what, const CString& lacking)
{
    DisplayHelpText(help, 1, 1);
    stageverify::ShowHelpParts(HelpPane(), StopParts(help, what, CString(), lacking));
}
