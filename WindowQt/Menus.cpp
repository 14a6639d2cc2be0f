// Menus: the menu bar of a frame and pop-up menus, built from the core's menus. A pop-up is
// filled when it opens, after its owner had WM_INITMENUPOPUP (the frame's command states); a
// chosen command of the menu bar is posted to the frame as WM_COMMAND.
#include "WindowQt/Backend.h"

#include <QAction>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>

#include "Window/Menu.h"
#include "WindowQt/Fonts.h"

namespace window::qt {
namespace {

QString ItemText(HMENU menu, int position)
{
    // Starts zeroed, so the item shows an empty text when the call writes nothing; the size passed
    // with it bounds a longer text.
    char buf[512] = {};
    ::GetMenuString(menu, static_cast<UINT>(position), buf, static_cast<int>(sizeof buf), MF_BYPOSITION);
    return ToQString(buf);
}

}  // namespace

void QtBackend::FillMenu(QMenu* menu, HMENU source, HWND owner, bool post)
{
    // Emptied first, since the same menu is filled again each time it opens. A submenu goes
    // separately, as removing its action does not delete it; deleteLater keeps the objects alive
    // until the event being handled is over.
    for (QAction* a : menu->actions()) {
        menu->removeAction(a);
        if (QMenu* sub = a->menu())
            sub->deleteLater();
        a->deleteLater();
    }
    const int n = ::GetMenuItemCount(source);
    for (int i = 0; i < n; ++i) {
        const UINT state = ::GetMenuState(source, static_cast<UINT>(i), MF_BYPOSITION);
        if (state & MF_SEPARATOR) {
            menu->addSeparator();
            continue;
        }
        const QString text = ItemText(source, i);
        const bool enabled = !(state & (MF_GRAYED | MF_DISABLED));
        // A submenu is not read here but when it opens, through PrepareMenu; the property passes
        // post on to that later call.
        if (HMENU sub = ::GetSubMenu(source, i)) {
            QMenu* child = menu->addMenu(text);
            child->setEnabled(enabled);
            child->setProperty("trellanPost", post);
            QObject::connect(child, &QMenu::aboutToShow, this, [this, child, sub, owner] { PrepareMenu(child, sub, owner); });
            continue;
        }
        const UINT id = ::GetMenuItemID(source, i);
        QAction* action = menu->addAction(text);
        action->setData(id);
        action->setEnabled(enabled);
        // Only a checked item is made checkable, so the others get no empty box.
        if (state & MF_CHECKED) {
            action->setCheckable(true);
            action->setChecked(true);
        }
        // Without post nothing is sent, and the chosen command can only be read from the action's
        // data. With it the high word of wParam is 0, which marks a command from a menu.
        if (post)
            QObject::connect(action, &QAction::triggered, this, [owner, id] {
                ::PostMessage(owner, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(id), 0), 0);
            });
    }
}

void QtBackend::PrepareMenu(QMenu* menu, HMENU source, HWND owner)
{
    // The connections that lead here keep plain handles, and the menu or its owner may be
    // destroyed before the submenu opens.
    if (!::IsMenu(source) || !::IsWindow(owner))
        return;
    // The states come from the owner's update handlers now, as the menu opens.
    ::SendMessage(owner, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(source), 0);
    // Tested again, because the owner's handler may have destroyed the menu during the send.
    if (::IsMenu(source))
        FillMenu(menu, source, owner, menu->property("trellanPost").toBool());
}

void QtBackend::SyncMenuBar(Mirror& m)
{
    auto* main = qobject_cast<QMainWindow*>(m.outer.data());
    if (!main)
        return;
    const HMENU source = ::GetMenu(m.hwnd);
    // Remembered so that Apply notices when the window has another menu and calls this again.
    m.menu = source;
    QMenuBar* bar = main->menuBar();
    for (QAction* a : bar->actions()) {
        bar->removeAction(a);
        if (QMenu* sub = a->menu())
            sub->deleteLater();
        a->deleteLater();
    }
    // A frame without a menu hides the bar, so ApplyGeometry adds no height for it.
    bar->setVisible(source != nullptr);
    if (!source)
        return;
    const HWND owner = m.hwnd;
    const int n = ::GetMenuItemCount(source);
    for (int i = 0; i < n; ++i) {
        const UINT state = ::GetMenuState(source, static_cast<UINT>(i), MF_BYPOSITION);
        if (state & MF_SEPARATOR)
            continue;
        const QString text = ItemText(source, i);
        const bool enabled = !(state & (MF_GRAYED | MF_DISABLED));
        if (HMENU sub = ::GetSubMenu(source, i)) {
            QMenu* child = bar->addMenu(text);
            child->setEnabled(enabled);
            child->setProperty("trellanPost", true);
            QObject::connect(child, &QMenu::aboutToShow, this, [this, child, sub, owner] { PrepareMenu(child, sub, owner); });
            // Filled now too, so the bar's menus can be read before they open.
            FillMenu(child, sub, owner, true);
            continue;
        }
        const UINT id = ::GetMenuItemID(source, i);
        QAction* action = bar->addAction(text);
        action->setEnabled(enabled);
        QObject::connect(action, &QAction::triggered, this, [owner, id] {
            ::PostMessage(owner, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(id), 0), 0);
        });
    }
}

}  // namespace window::qt
