// The duplicate-ID dialog (template 1004 with its own caption): the panel on gDubXLI. Needs the viewer and a
// backend of platform/ui, so it is a library of its own beside the Qt-free check.
#pragma once

#include "platform/ui/ui.h"

#include <cstdint>

// The open duplicate-ID dialog, or a handle that names no live window. Written by command 1006 and the
// dialog.
extern UiHandle hwndXLIDoubletDlg;
std::intptr_t XLIDoubletDlg(UiHandle hDlg, std::uint32_t message, std::uintptr_t wParam,
                            std::intptr_t lParam);
// Command 1006: unless the dialog is open, checks gAllXLI; with duplicates the dialog opens on gDubXLI,
// without them item 1006 of `mainWindow`'s menu is greyed and checked and "No doublets found." is shown.
void RunDuplicateCheck(UiHandle mainWindow);
