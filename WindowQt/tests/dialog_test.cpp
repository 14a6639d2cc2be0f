// Modal dialogs run in a Qt modal loop until they end; message boxes and file dialogs are Qt's.
#include "QtWindowTest.h"

#include <QAbstractButton>
#include <QFileDialog>
#include <QScreen>
#include <QLineEdit>
#include <QMessageBox>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>

#include <functional>

namespace {

// Acts on the modal window Qt shows next (the test's user).
void WhenModal(std::function<void(QWidget*)> act)
{
    // Call this before opening the modal window: that call does not return until the window ends,
    // so the timer has to be running already and fires inside the modal loop. The timer lives on
    // the heap because it outlives this function.
    auto* poll = new QTimer;
    QObject::connect(poll, &QTimer::timeout, [poll, act] {
        if (QWidget* modal = QApplication::activeModalWidget(); modal && modal->isVisible()) {
            // Stopped before acting, since act may run events and must not be started a second
            // time. It is deleted later rather than at once because the running lambda, which
            // holds act, belongs to the timer's connection.
            poll->stop();
            poll->deleteLater();
            act(modal);
        }
    });
    poll->start(5);
}

class Ask : public CDialog {
public:
    Ask() : CDialog(300) {}
    CString name;
    void OnOK() override
    {
        // Read while the edit still exists; the base class then ends the dialog, and the test
        // checks the copy after DoModal has returned.
        GetDlgItemText(1100, name);
        CDialog::OnOK();
    }
};

using DialogTest = QtWindowTest;

TEST_F(DialogTest, AModalDialogRunsUntilTheUsersOkEndsIt)
{
    Ask ask;
    // Each step waits 20 ms in the dialog's own loop so that the previous one takes effect: the
    // click focuses the edit, the keys fill it, and OK ends the dialog. Capturing ask by reference
    // works because DoModal keeps this frame alive until that last click.
    WhenModal([this, &ask](QWidget* modal) {
        EXPECT_EQ(modal, WidgetOf(ask.m_hWnd));
        EXPECT_EQ(modal->windowTitle(), QStringLiteral("Ask"));
        QWidget* edit = ItemWidget(&ask, 1100);
        QTest::mouseClick(edit, Qt::LeftButton);
        QTimer::singleShot(20, [this, &ask] {
            QTest::keyClicks(ItemWidget(&ask, 1100), QStringLiteral("rtr9"));
            QTimer::singleShot(20, [this, &ask] { QTest::mouseClick(ItemWidget(&ask, IDOK), Qt::LeftButton); });
        });
    });
    EXPECT_EQ(ask.DoModal(), IDOK);
    EXPECT_EQ(ask.name, "rtr9");
}

TEST_F(DialogTest, MessageBoxesAnswerTheButtonTheUserClicked)
{
    CWnd owner;
    ASSERT_TRUE(owner.CreateEx(0, nullptr, "Owner", WS_OVERLAPPED | WS_CAPTION | WS_VISIBLE, 0, 0, 200, 100, nullptr, nullptr));
    Settle();
    // Each row clicks one button and names the Windows answer expected for it. The last row makes
    // the second button the default but clicks Cancel, so the answer has to follow the click and
    // not the default.
    struct Case {
        UINT type;
        QMessageBox::StandardButton click;
        int answer;
    } cases[] = {{MB_YESNO | MB_ICONQUESTION, QMessageBox::No, IDNO},
                 {MB_OKCANCEL, QMessageBox::Ok, IDOK},
                 {MB_ABORTRETRYIGNORE | MB_ICONHAND, QMessageBox::Retry, IDRETRY},
                 {MB_YESNOCANCEL | MB_DEFBUTTON2, QMessageBox::Cancel, IDCANCEL}};
    for (const Case& c : cases) {
        QString text;
        // The text is copied out while the box is open and compared after MessageBox has returned.
        WhenModal([&text, c](QWidget* modal) {
            auto* box = qobject_cast<QMessageBox*>(modal);
            ASSERT_NE(box, nullptr);
            text = box->text();
            box->button(c.click)->click();
        });
        EXPECT_EQ(owner.MessageBox("Replace the router's settings?", "Trellan", c.type), c.answer) << c.type;
        EXPECT_EQ(text, QStringLiteral("Replace the router's settings?"));
    }
}

TEST_F(DialogTest, TheScreenIsQtsAndMessageBoxesAndCentredDialogsSitOverTheirOwner)
{
    // The full geometry, not the available one: SM_CXSCREEN and SM_CYSCREEN include the space
    // taken by panels.
    const QSize screen = QGuiApplication::primaryScreen()->geometry().size();
    EXPECT_EQ(::GetSystemMetrics(SM_CXSCREEN), screen.width());
    EXPECT_EQ(::GetSystemMetrics(SM_CYSCREEN), screen.height());

    CWnd owner;
    ASSERT_TRUE(owner.CreateEx(0, nullptr, "Owner", WS_OVERLAPPED | WS_CAPTION | WS_VISIBLE, 300, 150, 400, 300,
                               nullptr, nullptr));
    Settle();
    const QPoint centre = WidgetOf(owner.m_hWnd)->frameGeometry().center();
    // Allows for rounding of half pixels and frames: the distances in x and y are added, so (2, 2)
    // off still passes and (3, 2) does not.
    auto near = [&centre](QPoint p) { return (p - centre).manhattanLength() <= 4; };
    QPoint box;
    WhenModal([&box](QWidget* modal) {
        box = modal->frameGeometry().center();
        // Only the place matters here, so the box is closed without a click and its answer is not
        // checked.
        static_cast<QDialog*>(modal)->accept();
    });
    owner.MessageBox("The router did not answer.", "Trellan", MB_OK | MB_ICONEXCLAMATION);
    EXPECT_TRUE(near(box)) << box.x() << ", " << box.y() << " vs " << centre.x() << ", " << centre.y();

    CDialog centred(301, &owner);
    QPoint dialog;
    WhenModal([&dialog, &centred](QWidget* modal) {
        dialog = modal->frameGeometry().center();
        // Ended through the core's EndDialog, so DoModal returns the IDOK checked below without
        // any button being clicked.
        centred.EndDialog(IDOK);
    });
    EXPECT_EQ(centred.DoModal(), IDOK);
    EXPECT_TRUE(near(dialog)) << dialog.x() << ", " << dialog.y() << " vs " << centre.x() << ", " << centre.y();
}

TEST_F(DialogTest, AMessageBoxsButtonsTakeAltAndTheirMarkedLetter)
{
    CWnd owner;
    ASSERT_TRUE(owner.CreateEx(0, nullptr, "Owner", WS_OVERLAPPED | WS_CAPTION | WS_VISIBLE, 0, 0, 200, 100, nullptr, nullptr));
    Settle();
    struct Case {
        UINT type;
        Qt::Key key;
        int answer;
    } cases[] = {{MB_ABORTRETRYIGNORE, Qt::Key_R, IDRETRY}, {MB_ABORTRETRYIGNORE, Qt::Key_I, IDIGNORE},
                 {MB_YESNOCANCEL, Qt::Key_N, IDNO}, {MB_RETRYCANCEL, Qt::Key_R, IDRETRY}};
    for (const Case& c : cases) {
        WhenModal([c](QWidget* modal) {
            modal->activateWindow();
            // The box needs to be active before its Alt shortcuts work, hence the short wait after
            // activateWindow. Both timers have the box as their context, so they are dropped when
            // it is destroyed and the late reject cannot reach a box that is gone.
            QTimer::singleShot(20, modal, [modal, c] { QTest::keyClick(modal, c.key, Qt::AltModifier); });
            // A box the keys did not close is closed after a while (and the answer is wrong).
            QTimer::singleShot(2000, modal, [modal] { static_cast<QDialog*>(modal)->reject(); });
        });
        EXPECT_EQ(owner.MessageBox("The line is busy.", "Trellan", c.type), c.answer) << c.type;
    }
}

TEST_F(DialogTest, TheFileDialogAnswersThePickedPath)
{
    const std::string path = std::string(TRELLAN_BIN_DIR) + "/../screenshots/saved.cfg";
    WhenModal([path](QWidget* modal) {
        auto* dialog = qobject_cast<QFileDialog*>(modal);
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->acceptMode(), QFileDialog::AcceptSave);
        // The list given to CFileDialog alternates descriptions and patterns between bars. Each
        // description gets a pattern list appended with both cases of every letter, and *.*
        // becomes *, which also matches names without a dot.
        EXPECT_EQ(dialog->nameFilters(),
                  (QStringList{"Configuration (*.cfg) (*.[cC][fF][gG])", "All files (*)"}));
        // The patterns matched are the last list of each: a router file named in capitals is found
        // whatever the desktop's dialog (they match case by case).
        const QString first = dialog->nameFilters().first();
        const qsizetype open = first.lastIndexOf(QLatin1Char('('));
        // Takes what stands between the last pair of parentheses: in the first filter that one
        // opens at index 22 of 38 characters, so 14 characters from index 23 are taken,
        // *.[cC][fF][gG].
        const QString matched = first.mid(open + 1, first.size() - open - 2);
        // The expression itself is case sensitive, so the capitals below can match only through
        // the bracketed letter pairs.
        const QRegularExpression blind(QRegularExpression::wildcardToRegularExpression(matched));
        EXPECT_TRUE(blind.match(QStringLiteral("ROUTER.CFG")).hasMatch());
        EXPECT_TRUE(blind.match(QStringLiteral("router.cfg")).hasMatch());
        EXPECT_FALSE(blind.match(QStringLiteral("router.cfx")).hasMatch());
        dialog->selectFile(QString::fromStdString(path));
        static_cast<QDialog*>(dialog)->accept();
    });
    // FALSE asks for a save dialog, which is why the accept mode is checked above. The proposed
    // name is replaced by the path selected there, and GetFileName gives that path's last part.
    CFileDialog save(FALSE, "cfg", "router", OFN_HIDEREADONLY, "Configuration (*.cfg)|*.cfg|All files|*.*||");
    ASSERT_EQ(save.DoModal(), IDOK);
    EXPECT_EQ(save.GetFileName(), "saved.cfg");
}

}  // namespace
