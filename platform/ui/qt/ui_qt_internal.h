// Inside the Qt backend: the registry of windows behind the handles, shared by its source files.
#pragma once

#include "platform/ui/ui.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <map>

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

// Live windows by handle. Written when windows are made and destroyed; read by every operation on a handle.
std::map<UiHandle, QtWindowEntry>& QtWindows();
QtWindowEntry* QtFind(UiHandle handle);
QWidget* QtControl(UiHandle dialog, int id);
UiHandle QtNewHandle();

QString QtFromAnsi(std::string_view ansi);
std::string QtToAnsi(const QString& text); // characters Windows-1252 lacks become '?'

// Calls the window's procedure (nothing when the window is gone).
std::intptr_t QtSend(UiHandle handle, std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam);

// Makes a message box at least as wide as its caption needs in the title bar, however short its text.
void QtWidenForCaption(QMessageBox& box);
