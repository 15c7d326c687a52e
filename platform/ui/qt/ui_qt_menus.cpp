// The Qt backend: the main window's menu bar from the menu resource, its accelerators, the menu items'
// states.
#include "platform/ui/qt/ui_qt_internal.h"

#include <QAction>
#include <QKeySequence>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QShortcut>

namespace {

// Converts with the explicit byte length, so the whole std::string is taken even past an embedded
// null.
QString MenuText(const std::string& utf8) {
    return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

// Sends `command` to the procedure of `handle`.
void SendCommand(UiHandle handle, unsigned command) {
    // The command is packed into wParam with a notification code of 0, and lParam is 0, so the
    // window procedure sees it as a plain menu or accelerator command.
    QtSend(handle, kUiMsgCommand, UiMakeWParam(command, 0), 0);
}

// Adds `items` to `into`, or to the menu bar itself when `into` is null.
void BuildMenu(QMenu* into, QMenuBar* bar, const std::vector<UiMenuItem>& items, QtWindowEntry& entry,
               UiHandle handle) {
    for (const UiMenuItem& item : items) {
        if (item.separator) {
            // A separator at the top level is dropped, because nothing is added to the bar for it.
            if (into) into->addSeparator();
            continue;
        }
        // An item with command 0 is a submenu: a popup is added and filled by recursing with the
        // same bar, entry and handle.
        if (item.command == 0) {
            QMenu* popup = into ? into->addMenu(MenuText(item.text)) : bar->addMenu(MenuText(item.text));
            BuildMenu(popup, bar, item.items, entry, handle);
            continue;
        }
        QAction* action = into ? into->addAction(MenuText(item.text)) : bar->addAction(MenuText(item.text));
        action->setEnabled(!item.grayed);
        const unsigned command = item.command;
        // The action is the connection's context, so the connection ends with it; the lambda
        // copies handle and command and keeps no reference to item.
        QObject::connect(action, &QAction::triggered, action,
                         [handle, command] { SendCommand(handle, command); });
        // A later item with the same command replaces the earlier one here, so only the last one
        // answers the state calls below.
        entry.menu[command] = action;
    }
}

// The key sequence of an accelerator, empty for one that Qt cannot express.
QKeySequence AcceleratorSequence(const UiAccelerator& a) {
    // Only F4 is taken from the virtual keys, with or without Alt; every other key yields an empty
    // sequence.
    if (a.virtualKey == kUiKeyF4) return QKeySequence(a.alt ? Qt::ALT | Qt::Key_F4 : Qt::Key_F4);
    // A character always becomes Alt plus its upper case, e.g. 'x' gives "Alt+X".
    if (a.character != 0)
        return QKeySequence(QStringLiteral("Alt+") +
                            QString(QChar(static_cast<char16_t>(a.character))).toUpper());
    return QKeySequence();
}

QAction* FindMenuAction(UiHandle window, unsigned command) {
    QtWindowEntry* e = QtFind(window);
    if (!e) return nullptr;
    auto it = e->menu.find(command);
    // Null for an unknown window or command, so the state calls below do nothing.
    return it == e->menu.end() ? nullptr : it->second;
}

} // namespace

void QtBuildMenuBar(QMainWindow* window, unsigned menuId, QtWindowEntry& entry, UiHandle handle) {
    // Without a menu callback in the resources the window gets no menu bar.
    if (const auto& menu = UiGetResources().menu)
        BuildMenu(nullptr, window->menuBar(), menu(menuId), entry, handle);
}

void QtAddAccelerators(QMainWindow* window, unsigned acceleratorsId, UiHandle handle) {
    const auto& accel = UiGetResources().accelerators;
    if (!accel) return;
    for (const UiAccelerator& a : accel(acceleratorsId)) {
        const QKeySequence sequence = AcceleratorSequence(a);
        if (sequence.isEmpty()) continue;
        // The window owns each shortcut, so the shortcuts go with it.
        auto* shortcut = new QShortcut(sequence, window);
        shortcut->setContext(Qt::WindowShortcut); // the main window only, not its dialogs
        const unsigned command = a.command;
        QObject::connect(shortcut, &QShortcut::activated, window,
                         [handle, command] { SendCommand(handle, command); });
    }
}

// ---------------------------------------------------------------------------------------------------------------
// ui.h: menu item states

void UiEnableMenuItem(UiHandle window, unsigned command, bool enabled) {
    if (QAction* action = FindMenuAction(window, command)) action->setEnabled(enabled);
}

void UiCheckMenuItem(UiHandle window, unsigned command, bool checked) {
    if (QAction* action = FindMenuAction(window, command)) {
        // An action becomes checkable only when first checked, so isChecked stays false for items
        // never passed here.
        action->setCheckable(true);
        action->setChecked(checked);
    }
}

UiMenuItemState UiGetMenuItemState(UiHandle window, unsigned command) {
    QAction* action = FindMenuAction(window, command);
    // A missing item gives the value-initialized state; a found one sets the first field to true.
    if (!action) return {};
    return UiMenuItemState{true, action->isEnabled(), action->isChecked()};
}
