/*
 * Gives the program its colours and its drawing style. The core's system colours are turned into
 * one Qt palette, and a proxy over Qt's Fusion style hands that palette out as its standard one
 * and draws group box frames itself. The system colours are asked for on each call of
 * ClassicPalette, so a palette taken earlier does not follow a later change. Contrast stands apart
 * from both and only compares two colours.
 */
#include "WindowQt/Look.h"

#include <QGroupBox>
#include <QPainter>
#include <QProxyStyle>
#include <QStyleOption>
#include <QStyleFactory>

#include "Window/Gdi.h"
#include "WindowQt/Fonts.h"

#include <algorithm>
#include <cmath>

namespace window::qt {
namespace {

class ClassicStyle : public QProxyStyle {
public:
    ClassicStyle() : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion"))) {}

    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* returnData) const override
    {
        if (hint == SH_EtchDisabledText)
            return 1;
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
    // Every window of the program takes the program's palette, not the desktop's.
    QPalette standardPalette() const override { return ClassicPalette(); }
    // A group box is an etched frame around the face, nothing filled inside: the labels in it sit
    // on the same face as everywhere. The frame stays where the base style puts it, below a title.
    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget) const override
    {
        if (element != PE_FrameGroupBox)
            return QProxyStyle::drawPrimitive(element, option, painter, widget);
        const auto* box = qobject_cast<const QGroupBox*>(widget);
        constexpr int kMargin = 3;
        // The frame starts below the taller of the check mark and the title's line: a mark of 13
        // and a font of 16 give max(13, 16) + 3 = 19 pixels from the top.
        const int top = box && (box->isCheckable() || !box->title().isEmpty())
                            ? std::max(pixelMetric(PM_ExclusiveIndicatorHeight, option, widget), option->fontMetrics.height()) + kMargin
                            : kMargin;
        // Two pixels stay free at the right and bottom, because the pen draws one pixel past a
        // rectangle's width and the light copy is shifted by one more. In a box 100 wide the dark
        // line ends at pixel 98, the light one at 99.
        const QRect r = option->rect.adjusted(0, top, -2, -2);
        painter->save();
        painter->setPen(option->palette.color(QPalette::Dark));
        painter->drawRect(r);
        painter->setPen(option->palette.color(QPalette::Light));
        painter->drawRect(r.translated(1, 1));
        painter->restore();
    }
};

QColor Sys(int index)
{
    return ToQColor(::GetSysColor(index));
}

double Luminance(const QColor& c)
{
    // Undoes the sRGB gamma of one channel, so that the weights below act on linear light: values
    // up to 10 of 255 lie on the straight part of the curve, those from 11 on the power part.
    auto channel = [](int v) {
        const double s = v / 255.0;
        return s <= 0.04045 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(c.red()) + 0.7152 * channel(c.green()) + 0.0722 * channel(c.blue());
}

}  // namespace

QPalette ClassicPalette()
{
    QPalette p;
    for (QPalette::ColorGroup g : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        p.setColor(g, QPalette::Window, Sys(COLOR_BTNFACE));
        p.setColor(g, QPalette::WindowText, Sys(COLOR_BTNTEXT));
        p.setColor(g, QPalette::Button, Sys(COLOR_BTNFACE));
        p.setColor(g, QPalette::ButtonText, Sys(COLOR_BTNTEXT));
        p.setColor(g, QPalette::Base, Sys(COLOR_WINDOW));
        p.setColor(g, QPalette::AlternateBase, Sys(COLOR_3DLIGHT));
        p.setColor(g, QPalette::Text, Sys(COLOR_WINDOWTEXT));
        p.setColor(g, QPalette::BrightText, Sys(COLOR_HIGHLIGHTTEXT));
        p.setColor(g, QPalette::Light, Sys(COLOR_3DHILIGHT));
        p.setColor(g, QPalette::Midlight, Sys(COLOR_3DLIGHT));
        p.setColor(g, QPalette::Mid, Sys(COLOR_BTNSHADOW));
        p.setColor(g, QPalette::Dark, Sys(COLOR_BTNSHADOW));
        p.setColor(g, QPalette::Shadow, Sys(COLOR_3DDKSHADOW));
        p.setColor(g, QPalette::Highlight, Sys(COLOR_HIGHLIGHT));
        p.setColor(g, QPalette::HighlightedText, Sys(COLOR_HIGHLIGHTTEXT));
        p.setColor(g, QPalette::ToolTipBase, Sys(COLOR_INFOBK));
        p.setColor(g, QPalette::ToolTipText, Sys(COLOR_INFOTEXT));
        p.setColor(g, QPalette::PlaceholderText, Sys(COLOR_GRAYTEXT));
        p.setColor(g, QPalette::Link, QColor(0, 0, 255));
        p.setColor(g, QPalette::LinkVisited, QColor(128, 0, 128));
    }
    // Disabled: grey text (etched by the style), the face behind fields.
    for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::ButtonText, QPalette::Text})
        p.setColor(QPalette::Disabled, role, Sys(COLOR_GRAYTEXT));
    p.setColor(QPalette::Disabled, QPalette::Base, Sys(COLOR_BTNFACE));
    p.setColor(QPalette::Disabled, QPalette::Highlight, Sys(COLOR_BTNSHADOW));
    return p;
}

QStyle* NewClassicStyle()
{
    return new ClassicStyle;
}

double Contrast(const QColor& a, const QColor& b)
{
    const double la = Luminance(a), lb = Luminance(b);
    // The lighter colour goes on top, so the order of a and b does not matter. White and black
    // give (1 + 0.05) / (0 + 0.05) = 21, a colour with itself 1.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

}  // namespace window::qt
