// The duplicate-ID dialog (template 1004 with its own caption): the panel on gDubXLI. Needs the viewer and a
// backend of platform/ui, so it is a library of its own beside the Qt-free check.
#pragma once

#include "platform/ui/ui.h"

#include <cstdint>
#include <functional>

// The open duplicate-ID dialog, or a handle that names no live window. Written by command 1006 and the
// dialog.
extern UiHandle hwndXLIDoubletDlg;
std::intptr_t XLIDoubletDlg(UiHandle hDlg, std::uint32_t message, std::uintptr_t wParam,
                            std::intptr_t lParam);
// The work of command 1006: unless the dialog is open, checks gAllXLI. With duplicates the dialog opens on
// gDubXLI, owned by `owner`; without them `beforeMessage` runs (the shell greys and checks the menu item
// there), then "No doublets found." is shown.
void RunDuplicateCheck(UiHandle owner, const std::function<void()>& beforeMessage);
