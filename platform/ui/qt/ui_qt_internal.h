// Inside the Qt backend: the registry of windows behind the handles and what its source files share.
//   ui_qt_app.cpp      the application object, the registry, text conversion, the event loop, posted messages
//   ui_qt_window.cpp   the main window: its making, close and destruction (of every window)
//   ui_qt_menus.cpp    the main window's menu bar, its accelerators and the menu items' states
//   ui_qt_input.cpp    keys and the wheel, to the main window's procedure
//   ui_qt_render.cpp   the render area and the program's GL context behind the graphics device's window seam
//   ui_qt_choosers.cpp message boxes, the file and folder choosers, links opened in the browser
//   ui_qt_dialogs.cpp  dialogs made from templates and their controls
//   ui_qt_tiles.cpp    the tile view control (a grid of pictures with their texts)
//   ui_qt_events.cpp   descriptors' readiness and one-shot timers
#pragma once

#include "platform/ui/ui.h"

#include <QColor>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <exception>
#include <map>
#include <utility>

class QKeyEvent;
class QMainWindow;
class QMessageBox;

// One window behind a handle: the main window or a dialog made from a template.
struct QtWindowEntry {
    QPointer<QWidget> widget;
    UiProc proc = nullptr;
    bool mainWindow = false;
    std::map<int, QPointer<QWidget>> controls; // by control ID
    std::map<unsigned, class QAction*> menu;   // main window: menu actions by command
};

// ---------------------------------------------------------------------------------------------------------------
// ui_qt_app.cpp

// Whether UiQtStart has made the application object.
bool QtStarted();
// Live windows by handle. Written when windows are made and destroyed; read by every operation on a handle.
std::map<UiHandle, QtWindowEntry>& QtWindows();
QtWindowEntry* QtFind(UiHandle handle);
QWidget* QtControl(UiHandle dialog, int id);
UiHandle QtNewHandle();

QString QtFromAnsi(std::string_view ansi);
// Characters Windows-1252 lacks become '?'.
std::string QtToAnsi(const QString& text);

// Calls the window's procedure (nothing when the window is gone).
std::intptr_t QtSend(UiHandle handle, std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam);

// The program's code runs inside Qt's event handlers, and no exception may pass through Qt. The first one
// caught is kept; UiRunMainLoop leaves Qt's event loop and throws it again (std::bad_alloc reaches WinMain).
void QtKeepException(std::exception_ptr e);
// Runs `f` (the program's code, called from Qt) and gives its result, or `fallback` after an exception.
template <class F, class R> R QtGuarded(F&& f, R fallback) {
    try {
        return std::forward<F>(f)();
    } catch (...) {
        QtKeepException(std::current_exception());
        return fallback;
    }
}

// ---------------------------------------------------------------------------------------------------------------
// ui_qt_window.cpp

// The close of the main window (close box, Alt+F4 from the window manager, a posted close): the procedure
// hears of it, then the window goes.
void QtCloseMainWindow(UiHandle handle);

// ---------------------------------------------------------------------------------------------------------------
// ui_qt_menus.cpp

// Fills the window's menu bar from the menu resource `menuId`; each item sends its command to the procedure
// of `handle`, and `entry` remembers its action.
void QtBuildMenuBar(QMainWindow* window, unsigned menuId, QtWindowEntry& entry, UiHandle handle);
// Makes the accelerators of resource `acceleratorsId` shortcuts of the window (not of its dialogs).
void QtAddAccelerators(QMainWindow* window, unsigned acceleratorsId, UiHandle handle);

// ---------------------------------------------------------------------------------------------------------------
// ui_qt_input.cpp

// A key pressed in the main window: the menu bar's keys go to a highlighted menu bar, the program's keys to
// the procedure of `handle`.
void QtSendKey(QMainWindow* window, UiHandle handle, QKeyEvent* e);
// Sends the keys and the wheel over `area` to the main window.
void QtForwardAreaInput(QWidget* area, QMainWindow* window, UiHandle handle);

// ---------------------------------------------------------------------------------------------------------------
// ui_qt_render.cpp

// The render area of main window `handle`, filled with `background`. Where OpenGL widgets exist, the
// program's GL context is made with it and becomes the window's render context; elsewhere the area is a plain
// widget.
QWidget* QtCreateRenderArea(UiHandle handle, const QColor& background);

// Makes a message box at least as wide as its caption needs in the title bar, however short its text.
void QtWidenForCaption(QMessageBox& box);

// ---------------------------------------------------------------------------------------------------------------
// ui_qt_tiles.cpp

// A tile view in `dialog`: an icon grid that sends kUiMsgCommand (id, kUiNotifyActivate) to the procedure of
// `handle` on Enter or a double-click. It is a QListWidget, so the list functions of ui.h work on it.
QWidget* QtCreateTileView(QWidget* dialog, UiHandle handle, int id);

// ---------------------------------------------------------------------------------------------------------------
// ui_qt_events.cpp

// Gives up every descriptor watch and timer (before the application object goes).
void QtStopEvents();
