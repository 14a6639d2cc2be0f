// The widgets of the Qt mirrors that Qt has no counterpart for: the canvas that shows a window's
// drawing, and the up-down arrows of a spin control.
#pragma once

#include <QToolButton>
#include <QWidget>

#include "Window/WinDefs.h"

namespace window::qt {

class QtBackend;

// A window the core draws: its frame (border, client edge, etched and black statics) and the
// picture of its client area.
class Canvas : public QWidget {
public:
    Canvas(QtBackend& backend, HWND hwnd, QWidget* parent);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QtBackend& m_backend;
    HWND m_hwnd;
};

class SpinArrows : public QWidget {
public:
    explicit SpinArrows(QWidget* parent);
    QToolButton* up;
    QToolButton* down;

protected:
    void resizeEvent(QResizeEvent* event) override;
};

}  // namespace window::qt
