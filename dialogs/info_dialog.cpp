// The XLI information dialog: the panel on gAllXLI, and Show Model.
#include "dialogs/dialogs.h"

UiHandle hwndXLIInfoDlg = 0; // the open information dialog; see dialogs.h

std::intptr_t XLIInfoDlg(UiHandle hDlg, std::uint32_t message, std::uintptr_t wParam, std::intptr_t) {
    if (message == kUiMsgInitDialog) {
        SetXFilesDirCurrent();
        FillModelPanel(hDlg, gAllXLI, NumObjects);
        return 1;
    }
    if (message != kUiMsgCommand) return 0;
    if (HandleModelPanelCommand(hDlg, wParam, gAllXLI, NumObjects)) return 1;
    const unsigned id = UiLoWord(wParam);
    if (id == kUiIdOk || id == kUiIdCancel) {
        hwndXLIInfoDlg = 0;
        UiEndDialog(hDlg, static_cast<std::intptr_t>(id));
        return 1;
    }
    if (id == static_cast<unsigned>(kIdShowModel)) {
        ShowPanelModel(hDlg);
        return 1;
    }
    return 0;
}

void OpenXLIInfoDlg(UiHandle owner) {
    if (UiIsWindow(hwndXLIInfoDlg)) return;
    hwndXLIInfoDlg = UiCreateDialog(1004, owner, XLIInfoDlg);
    UiShowWindow(hwndXLIInfoDlg);
}

void RefillXLIInfoDlg() {
    if (UiIsWindow(hwndXLIInfoDlg)) RefillModelPanel(hwndXLIInfoDlg, gAllXLI, NumObjects);
}

void DestroyXLIInfoDlg() {
    if (!UiIsWindow(hwndXLIInfoDlg)) return;
    UiListReset(hwndXLIInfoDlg, kIdXliList);
    UiListReset(hwndXLIInfoDlg, kIdXFileList);
    UiDestroyWindow(hwndXLIInfoDlg); // the handle stays, naming no live window
}
