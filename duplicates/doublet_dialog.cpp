// The duplicate-ID dialog and command 1006.
#include "duplicates/doublet_dialog.h"

#include "dialogs/dialogs.h"
#include "duplicates/duplicates.h"

UiHandle hwndXLIDoubletDlg = 0; // the open duplicate-ID dialog; see doublet_dialog.h

std::intptr_t XLIDoubletDlg(UiHandle hDlg, std::uint32_t message, std::uintptr_t wParam, std::intptr_t) {
    if (message == kUiMsgInitDialog) {
        SetXFilesDirCurrent();
        FillModelPanel(hDlg, gDubXLI, NumDupObjects);
        UiSetCaption(hDlg, LoadStringA(40020));
        return 1;
    }
    if (message != kUiMsgCommand) return 0;
    if (HandleModelPanelCommand(hDlg, wParam, gDubXLI, NumDupObjects)) return 1;
    const unsigned id = UiLoWord(wParam);
    if (id == kUiIdOk || id == kUiIdCancel) {
        hwndXLIDoubletDlg = 0;
        UiEndDialog(hDlg, static_cast<std::intptr_t>(id));
        return 1;
    }
    if (id == static_cast<unsigned>(kIdShowModel)) {
        ShowPanelModel(hDlg);
        return 1;
    }
    return 0;
}

void RunDuplicateCheck(UiHandle mainWindow) {
    if (UiIsWindow(hwndXLIDoubletDlg)) return;
    const bool found = CheckDuplicatedIDs(gAllXLI, [mainWindow] {
        UiEnableMenuItem(mainWindow, 1006, false);
        UiCheckMenuItem(mainWindow, 1006, true);
    });
    if (!found) return;
    hwndXLIDoubletDlg = UiCreateDialog(1004, mainWindow, XLIDoubletDlg);
    UiShowWindow(hwndXLIDoubletDlg);
}
