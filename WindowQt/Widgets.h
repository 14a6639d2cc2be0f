// The widgets of the Qt mirrors that Qt has no counterpart for: the canvas that shows a window's
// drawing, the up-down arrows of a spin control, and the program's help window.
#pragma once

#include <QTextCharFormat>
#include <QToolButton>
#include <QWidget>

#include "Window/RichText.h"
#include "Window/WinDefs.h"

class QPushButton;
class QTextDocument;
class QTextEdit;
class QTreeWidget;
class QTreeWidgetItem;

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

// An entry of a tree in a row width pixels wide (its indentation left out), laid out as the view's
// style paints it: the width its label has beside its picture, and the height the label takes
// there (wrapped when the view wraps) with the row's margins.
struct TreeEntrySpace {
    int textWidth;
    int height;
};
TreeEntrySpace TreeEntryLayout(const QTreeWidget* view, const QTreeWidgetItem* item, int width);

// Rich text into a document: each run with its bold, italic, underline, colour, size and face
// over the base format.
void FillDocument(QTextDocument* document, const RichText& text, const QTextCharFormat& base);

// The program's help window: one help section, read-only, and a Close button (Escape closes it).
class HelpWindow : public QWidget {
public:
    explicit HelpWindow(QWidget* owner);
    // Shows the text under "<title> - Help" ("Help" without a title), centred over the owner (or the
    // screen) and raised.
    void Show(const QString& title, const RichText& text);
    QTextEdit* text;
    QPushButton* closeButton;

protected:
    void keyPressEvent(QKeyEvent* event) override;
};

}  // namespace window::qt
