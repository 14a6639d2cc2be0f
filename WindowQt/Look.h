// The program's own look, whatever the desktop's: one palette made of the core's system colours
// (the classic grey face, black text, navy selection with white text) and a style that draws
// disabled text etched (the face's light colour one pixel below and right, grey over it), so that
// text stays readable on the page colour under a light or a dark desktop.
#pragma once

#include <QPalette>

class QStyle;

namespace window::qt {

QPalette ClassicPalette();
// A new style object (the application takes it with QApplication::setStyle).
QStyle* NewClassicStyle();
// The contrast ratio of two colours (1 to 21), as readability is measured.
double Contrast(const QColor& a, const QColor& b);

}  // namespace window::qt
