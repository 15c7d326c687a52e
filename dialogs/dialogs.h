// dialogs/: the model browser panel that the three XLI dialogs share, and the XLI information dialog.
// Qt-free: the dialogs talk to platform/ui/ui.h, so tests drive them on the recording backend.
#pragma once

#include "catalogue/catalogue.h"
#include "platform/ui/ui.h"
#include "resources/ids.h"

#include <cstdint>
#include <string>

// ---------------------------------------------------------------------------------------------------------------
// panel.cpp: the model browser panel

// Appends one line per entry of the catalogue to list 4002 (its xliFile, in catalogue order) and selects line
// 0.
void IniXliCB_XLI(UiHandle hDlg, const Catalogue& xliFileStruct);
// Appends the XFile of every model of entry `i` to list 4004 (record order) and selects line 0.
void IniXliCB_X_FILE(UiHandle hDlg, const Catalogue& xliFileStruct, int i);
// Shows the chosen model of the chosen entry (when the entry has models) and the three counts.
void IniXLIInfoDlgValues(UiHandle hDlg, const Catalogue& xliFileStruct, std::int32_t numObjects);
// Writes one model into the value fields, with the labels of its class.
void WriteModelValues(UiHandle hDlg, const xlimodel& Model);

// The panel protocol of every dialog that holds it:
// filling at initialisation (entry 0 and its first model),
void FillModelPanel(UiHandle hDlg, const Catalogue& xliFileStruct, std::int32_t numObjects);
// the user's choice of another entry (list 4002) or model (list 4004); false for other notifications,
bool HandleModelPanelCommand(UiHandle hDlg, std::uintptr_t wParam, const Catalogue& xliFileStruct,
                             std::int32_t numObjects);
// and the refill after the catalogue has been replaced.
void RefillModelPanel(UiHandle hDlg, const Catalogue& xliFileStruct, std::int32_t numObjects);

// Show Model: the model chosen in list 4004, from the game's "scenes/xfiles", at the scale that field 4013 of
// `hDlg` shows, through the model switch (with its fallback to the default model). Nothing when no model is
// chosen.
void ShowPanelModel(UiHandle hDlg);
// Makes the game's "scenes/xfiles" the current directory (the dialogs' initialisation).
void SetXFilesDirCurrent();
// The procedure of a dialog that is the panel with Show Model on one catalogue (the information and the
// duplicate-ID dialog): the initialisation (the caption from string `captionId`, or the template's for 0),
// the panel's lists, Show Model, and closing by OK or Cancel, which clears `handle`.
std::intptr_t PanelDialogProc(UiHandle hDlg, std::uint32_t message, std::uintptr_t wParam,
                              const Catalogue& xliFileStruct, std::int32_t numObjects, unsigned captionId,
                              UiHandle& handle);

// ---------------------------------------------------------------------------------------------------------------
// info_dialog.cpp: the XLI information dialog (template 1004) on gAllXLI

// The open information dialog, or a handle that names no live window. Written by command 1005 and the dialog.
extern UiHandle hwndXLIInfoDlg;
std::intptr_t XLIInfoDlg(UiHandle hDlg, std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam);
// Command 1005: opens the dialog unless it is open.
void OpenXLIInfoDlg(UiHandle owner);
// Command 1002 accepted a directory: an open dialog shows the new gAllXLI.
void RefillXLIInfoDlg();
// Command 1002 rejected a directory: an open dialog is emptied and destroyed.
void DestroyXLIInfoDlg();
