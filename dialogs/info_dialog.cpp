// The XLI information dialog: the panel on gAllXLI, and Show Model.
#include "dialogs/dialogs.h"

UiHandle hwndXLIInfoDlg = 0; // the open information dialog; see dialogs.h

std::intptr_t XLIInfoDlg(UiHandle hDlg, std::uint32_t message, std::uintptr_t wParam, std::intptr_t) {
    return PanelDialogProc(hDlg, message, wParam, gAllXLI, NumObjects, 0, hwndXLIInfoDlg);
}

void OpenXLIInfoDlg(UiHandle owner) {
    if (UiIsWindow(hwndXLIInfoDlg)) return;
    hwndXLIInfoDlg = UiCreateDialog(kResXliInfoDialog, owner, XLIInfoDlg);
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
