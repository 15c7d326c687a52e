// The duplicate-ID dialog and command 1006.
#include "duplicates/doublet_dialog.h"

#include "dialogs/dialogs.h"
#include "duplicates/duplicates.h"
#include "resources/ids.h"

UiHandle hwndXLIDoubletDlg = 0; // the open duplicate-ID dialog; see doublet_dialog.h

std::intptr_t XLIDoubletDlg(UiHandle hDlg, std::uint32_t message, std::uintptr_t wParam, std::intptr_t) {
    return PanelDialogProc(hDlg, message, wParam, gDubXLI, NumDupObjects, 40020, hwndXLIDoubletDlg);
}

void RunDuplicateCheck(UiHandle mainWindow) {
    if (UiIsWindow(hwndXLIDoubletDlg)) return;
    const bool found = CheckDuplicatedIDs(gAllXLI, [mainWindow] {
        UiEnableMenuItem(mainWindow, kCmdDuplicateIds, false);
        UiCheckMenuItem(mainWindow, kCmdDuplicateIds, true);
    });
    if (!found) return;
    hwndXLIDoubletDlg = UiCreateDialog(kResXliInfoDialog, mainWindow, XLIDoubletDlg);
    UiShowWindow(hwndXLIDoubletDlg);
}
