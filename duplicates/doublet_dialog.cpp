// The duplicate-ID dialog, opened by command 1006.
#include "duplicates/doublet_dialog.h"

#include "dialogs/dialogs.h"
#include "duplicates/duplicates.h"
#include "resources/ids.h"

UiHandle hwndXLIDoubletDlg = 0; // the open duplicate-ID dialog; see doublet_dialog.h

std::intptr_t XLIDoubletDlg(UiHandle hDlg, std::uint32_t message, std::uintptr_t wParam, std::intptr_t) {
    // Hands the panel procedure the duplicates catalogue, its copy count and the dialog's handle,
    // so this dialog shows gDubXLI and not gAllXLI.
    return PanelDialogProc(hDlg, message, wParam, gDubXLI, NumDupObjects, 40020, hwndXLIDoubletDlg);
}

void RunDuplicateCheck(UiHandle owner, const std::function<void()>& beforeMessage) {
    // While the dialog is open, a repeated command 1006 does nothing: there is no new check and no
    // second dialog.
    if (UiIsWindow(hwndXLIDoubletDlg)) return;
    if (!CheckDuplicatedIDs(gAllXLI, beforeMessage)) return;
    // Reached only after CheckDuplicatedIDs has just replaced gDubXLI, so the dialog opens on
    // fresh groups.
    hwndXLIDoubletDlg = UiCreateDialog(kResXliInfoDialog, owner, XLIDoubletDlg);
    UiShowWindow(hwndXLIDoubletDlg);
}
