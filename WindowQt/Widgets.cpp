#include "WindowQt/Widgets.h"

#include <QPainter>
#include <QResizeEvent>

#include "Window/Controls.h"
#include "Window/Gdi.h"
#include "Window/WindowImpl.h"
#include "WindowQt/Backend.h"
#include "WindowQt/Fonts.h"

#include <strings.h>

namespace window::qt {
namespace {

QColor Sys(int index)
{
    return ToQColor(GetSysColor(index));
}

void Edge(QPainter& p, const QRect& r, const QColor& topLeft, const QColor& bottomRight)
{
    p.setPen(QPen(topLeft, 0));
    p.drawLine(r.left(), r.top(), r.right() - 1, r.top());
    p.drawLine(r.left(), r.top(), r.left(), r.bottom() - 1);
    p.setPen(QPen(bottomRight, 0));
    p.drawLine(r.right(), r.top(), r.right(), r.bottom());
    p.drawLine(r.left(), r.bottom(), r.right(), r.bottom());
}

}  // namespace

Canvas::Canvas(QtBackend& backend, HWND hwnd, QWidget* parent) : QWidget(parent), m_backend(backend), m_hwnd(hwnd)
{
    setMouseTracking(true);
    setFocusPolicy(Qt::NoFocus);
}

void Canvas::paintEvent(QPaintEvent*)
{
    WindowData* w = Lookup(m_hwnd);
    if (!w)
        return;
    QPainter p(this);
    if (!isWindow()) {
        QRect r = rect();
        if (::strcasecmp(w->className.c_str(), "Static") == 0) {
            const DWORD type = w->style & SS_TYPEMASK;
            if (type == SS_BLACKRECT)
                p.fillRect(r, Qt::black);
            else if (type == SS_ETCHEDHORZ)
                Edge(p, QRect(0, 0, r.width(), 2), Sys(COLOR_BTNSHADOW), Sys(COLOR_BTNHIGHLIGHT));
            if (w->style & SS_SUNKEN)
                Edge(p, r, Sys(COLOR_BTNSHADOW), Sys(COLOR_BTNHIGHLIGHT));
        }
        if (w->style & WS_BORDER) {
            p.setPen(QPen(Qt::black, 0));
            p.drawRect(r.adjusted(0, 0, -1, -1));
            r.adjust(1, 1, -1, -1);
        }
        if (w->exStyle & WS_EX_CLIENTEDGE) {
            Edge(p, r, Sys(COLOR_BTNSHADOW), Sys(COLOR_BTNHIGHLIGHT));
            Edge(p, r.adjusted(1, 1, -1, -1), Sys(COLOR_3DDKSHADOW), Sys(COLOR_3DLIGHT));
        } else if (w->exStyle & WS_EX_STATICEDGE) {
            Edge(p, r, Sys(COLOR_BTNSHADOW), Sys(COLOR_BTNHIGHLIGHT));
        }
    }
    if (const QImage* surface = m_backend.SurfaceOf(m_hwnd))
        p.drawImage(m_backend.ClientOrigin(m_hwnd), *surface);
}

SpinArrows::SpinArrows(QWidget* parent) : QWidget(parent), up(new QToolButton(this)), down(new QToolButton(this))
{
    up->setArrowType(Qt::UpArrow);
    down->setArrowType(Qt::DownArrow);
    for (QToolButton* b : {up, down}) {
        b->setAutoRepeat(true);
        b->setFocusPolicy(Qt::NoFocus);
    }
}

void SpinArrows::resizeEvent(QResizeEvent*)
{
    const int half = height() / 2;
    up->setGeometry(0, 0, width(), half);
    down->setGeometry(0, half, width(), height() - half);
}

}  // namespace window::qt
