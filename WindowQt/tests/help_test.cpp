// WinHelp on the display: the help section of the request in a window of the program's own, a word
// that there is none when no part of the program has one, and the end of help closing it.
#include "QtWindowTest.h"

#include <QApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QTextEdit>

#include "Window/App.h"
#include "Window/Help.h"

namespace {

using HelpTest = QtWindowTest;

// The program's help window when it is shown.
QWidget* HelpWindow()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && (w->windowTitle() == QStringLiteral("Help") || w->windowTitle().endsWith(QStringLiteral(" - Help"))))
            return w;
    return nullptr;
}

TEST_F(HelpTest, TheSectionShowsInTheProgramsOwnWindowUntilHelpEnds)
{
    const int source = window::AddHelpSource([](HWND, const std::string& file, UINT, DWORD_PTR data)
                                                 -> std::optional<window::HelpSection> {
        if (data != 7 || file != "/data/Ktl_WHlp.hlp")
            return std::nullopt;
        return window::HelpSection{"Router Security",
                                   "{\\rtf1\\ansi{\\b Router Security}\\par Give the router a name.\\par}"};
    });
    CWnd owner;
    ASSERT_TRUE(owner.CreateEx(0, nullptr, "Owner", WS_POPUP | WS_CAPTION | WS_VISIBLE, 100, 100, 300, 200, nullptr, nullptr));
    Settle();
    ::WinHelp(owner.m_hWnd, "/data/Ktl_WHlp.hlp", HELP_CONTEXT, 7);
    Settle();
    QWidget* help = HelpWindow();
    ASSERT_NE(help, nullptr) << "no help window";
    EXPECT_EQ(help->windowTitle().toStdString(), "Router Security - Help");
    auto* text = help->findChild<QTextEdit*>();
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->toPlainText().toStdString(), "Router Security\nGive the router a name.");
    EXPECT_TRUE(help->grab().toImage().save(QString::fromStdString(ScreenshotPath("help-window.png"))));

    // A topic no part of the program has: the window says so.
    ::WinHelp(owner.m_hWnd, "/data/Ktl_WHlp.hlp", HELP_CONTEXT, 8);
    Settle();
    help = HelpWindow();
    ASSERT_NE(help, nullptr);
    EXPECT_EQ(help->findChild<QTextEdit*>()->toPlainText().toStdString(), "There is no help for this topic.");

    // Escape closes it; the end of help closes it too.
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(help, &escape);
    EXPECT_EQ(HelpWindow(), nullptr);
    ::WinHelp(owner.m_hWnd, "/data/Ktl_WHlp.hlp", HELP_CONTEXT, 7);
    Settle();
    ASSERT_NE(HelpWindow(), nullptr);
    ::WinHelp(owner.m_hWnd, nullptr, HELP_QUIT, 0);
    Settle();
    EXPECT_EQ(HelpWindow(), nullptr);
    window::RemoveHelpSource(source);
    owner.DestroyWindow();
}

// Help asked for while a modal dialog runs (F1 in it, the request naming the main window) goes over
// that dialog: a window beside it would be blocked and could not be reached.
TEST_F(HelpTest, HelpAskedWhileAModalDialogRunsGoesOverThatDialog)
{
    CWnd owner;
    ASSERT_TRUE(owner.CreateEx(0, nullptr, "Owner", WS_POPUP | WS_CAPTION | WS_VISIBLE, 100, 100, 300, 200, nullptr, nullptr));
    Settle();
    QDialog dialog;
    dialog.setWindowModality(Qt::ApplicationModal);
    dialog.show();
    Settle();
    ASSERT_EQ(QApplication::activeModalWidget(), &dialog);
    ::WinHelp(owner.m_hWnd, "/data/Ktl_WHlp.hlp", HELP_CONTEXT, 7);
    Settle();
    QWidget* help = HelpWindow();
    ASSERT_NE(help, nullptr) << "no help window";
    EXPECT_EQ(help->parentWidget(), &dialog);
    ::WinHelp(owner.m_hWnd, nullptr, HELP_QUIT, 0);
    Settle();
    dialog.hide();
    Settle();
    // Without a modal dialog it belongs to the window that asked.
    ::WinHelp(owner.m_hWnd, "/data/Ktl_WHlp.hlp", HELP_CONTEXT, 7);
    Settle();
    help = HelpWindow();
    ASSERT_NE(help, nullptr);
    EXPECT_NE(help->parentWidget(), &dialog);
    ::WinHelp(owner.m_hWnd, nullptr, HELP_QUIT, 0);
    Settle();
    owner.DestroyWindow();
}

}  // namespace
