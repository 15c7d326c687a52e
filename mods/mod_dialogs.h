// The window's side of the mod room: the XLI menu's "Check a mod folder…" (the folder browser, then the
// findings window or a box that nothing would collide) and the packing of a newly created XLI file into a
// .zip that the create dialog's "Create and pack…" asks for. On platform/ui; a program links a backend.
#pragma once

#include "platform/ui/ui.h"

#include <cstdint>
#include <string>

// The open findings window, or a handle that names no live window. Written by RunModCheck and the window.
extern UiHandle hwndModCheckDlg;
std::intptr_t ModCheckDlg(UiHandle hDlg, std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam);

// Command 1101: asks for a mod folder and checks it against the game directory VekDir. A folder that cannot
// be a mod is refused with a box; the findings replace those of a findings window that is still open. The
// current directory is kept.
void RunModCheck(UiHandle owner);

// Asks where to save the pack of XLI file `xliName` (ANSI) of the game directory `ansiGameDir` and writes it
// there as a .zip (".zip" added when the chosen name lacks it). Missing files, a failed write and the packed
// archive are each told in a box. The current directory is kept. True when the archive was written.
bool PackXliFileAsZip(UiHandle owner, const std::string& ansiGameDir, const std::string& xliName);
