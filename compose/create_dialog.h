// The create-XLI dialog (template 1007): the panel on the catalogue it was opened with, the selection list in
// list box 1011, the new file's name in edit 4006, Create, and Create and pack (Create, then the new file
// packed into a .zip the user chooses). Needs the viewer and a backend of platform/ui.
#pragma once

#include "platform/ui/ui.h"

#include <cstdint>

// The open create dialog, or a handle that names no live window. Written by command 1008 and the dialog.
extern UiHandle hwndXLICreateDlg;
std::intptr_t XLICreateDlg(UiHandle hDlg, std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam);
// Command 1008: opens the dialog unless it is open.
void OpenXLICreateDlg(UiHandle owner);
