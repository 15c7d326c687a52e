// The create-XLI dialog.
#include "compose/create_dialog.h"

#include "compose/compose.h"
#include "dialogs/dialogs.h"
#include "install/gamedir.h"
#include "resources/ids.h"

UiHandle hwndXLICreateDlg = 0; // the open create dialog; see create_dialog.h

namespace {

// The catalogue the dialog's panel shows, as it was when the dialog opened: a new game directory does not
// change the lists of an open create dialog, and Add and Add All keep working on what the lists show. Written
// when the dialog opens, emptied when it closes.
Catalogue gCreateSource;
std::int32_t gCreateSourceCount = 0;

void CloseCreateDialog(UiHandle hDlg, unsigned result) {
    itemCnt = 0;
    hwndXLICreateDlg = 0;
    gCreateSource.clear();
    gCreateSourceCount = 0;
    UiEndDialog(hDlg, static_cast<std::intptr_t>(result));
}

void Add(UiHandle hDlg) {
    std::string line;
    if (AddToNewXLI(lbNewXLI, itemCnt, gCreateSource, UiListGetSel(hDlg, kIdXliList),
                    UiListGetSel(hDlg, kIdXFileList), line) != SelectionResult::Added)
        return;
    UiListAdd(hDlg, kIdSelection, line);
    ++itemCnt;
}

void AddAll(UiHandle hDlg) {
    std::vector<std::string> lines;
    if (AddAllToNewXLI(lbNewXLI, itemCnt, gCreateSource, UiListGetSel(hDlg, kIdXliList), lines) !=
        SelectionResult::Added)
        return;
    for (const std::string& line : lines)
        UiListAdd(hDlg, kIdSelection, line);
    itemCnt = UiListCount(hDlg, kIdSelection);
}

void Remove(UiHandle hDlg) {
    const int selected = UiListGetSel(hDlg, kIdSelection);
    if (!DelFromNewXLI(lbNewXLI, itemCnt, selected)) return;
    UiListDelete(hDlg, kIdSelection, selected);
    if (itemCnt > 0) --itemCnt;
}

void Create(UiHandle hDlg) {
    // A name with a character that Windows-1252 cannot hold is refused as the CLI refuses it, never written
    // with '?' in its place.
    std::string name;
    if (!UiGetItemTextExact(hDlg, kIdXliName, name)) {
        RefuseNewXliName();
        return;
    }
    const CreateResult result =
        CreateNewXli(gAllXLI, lbNewXLI, UiListCount(hDlg, kIdSelection), name, VekDir);
    // Only a written file closes the dialog; otherwise the user keeps the selection and the typed name.
    if (result == CreateResult::Written) CloseCreateDialog(hDlg, kIdCreate);
}

} // namespace

std::intptr_t XLICreateDlg(UiHandle hDlg, std::uint32_t message, std::uintptr_t wParam, std::intptr_t) {
    if (message == kUiMsgInitDialog) {
        UiListSetTabStops(hDlg, kIdSelection, {32});
        SetXFilesDirCurrent();
        FillModelPanel(hDlg, gCreateSource, gCreateSourceCount);
        UiSetCaption(hDlg, LoadStringA(40021));
        return 1;
    }
    if (message != kUiMsgCommand) return 0;
    if (HandleModelPanelCommand(hDlg, wParam, gCreateSource, gCreateSourceCount)) return 1;
    switch (UiLoWord(wParam)) {
    case kUiIdOk:
    case kUiIdCancel:
        CloseCreateDialog(hDlg, UiLoWord(wParam));
        return 1;
    case kIdAddAll:
        AddAll(hDlg);
        return 1;
    case kIdAdd:
        Add(hDlg);
        return 1;
    case kIdRemove:
        Remove(hDlg);
        return 1;
    case kIdCreate:
        Create(hDlg);
        return 1;
    case kIdShowModel:
        ShowPanelModel(hDlg);
        return 1;
    default:
        return 0;
    }
}

void OpenXLICreateDlg(UiHandle owner) {
    if (UiIsWindow(hwndXLICreateDlg)) return;
    gCreateSource = gAllXLI;
    gCreateSourceCount = NumObjects;
    itemCnt = 0;
    hwndXLICreateDlg = UiCreateDialog(kResXliCreateDialog, owner, XLICreateDlg);
    UiShowWindow(hwndXLICreateDlg);
}
