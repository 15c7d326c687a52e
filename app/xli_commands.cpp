// The XLI menu's commands: the three dialogs, the ID export, the mod check and the gallery.
#include "app/shell.h"

#include "catalogue/catalogue.h"
#include "compose/create_dialog.h"
#include "dialogs/dialogs.h"
#include "duplicates/doublet_dialog.h"
#include "duplicates/duplicates.h"
#include "gallery/gallery.h"
#include "install/gamedir.h"
#include "mods/mod_dialogs.h"

void RunXLIInfoCommand() {
    OpenXLIInfoDlg(g_hMainWindow);
}
void RunDuplicatesCommand() {
    // Without duplicates the item is greyed and checked for good, before the message says so.
    RunDuplicateCheck(g_hMainWindow, [] {
        UiEnableMenuItem(g_hMainWindow, kCmdDuplicateIds, false);
        UiCheckMenuItem(g_hMainWindow, kCmdDuplicateIds, true);
    });
}
void RunCreateXLICommand() {
    OpenXLICreateDlg(g_hMainWindow);
}
void RunWriteIDsCommand() {
    WriteIDsToFile(gAllXLI, VekDir + kIDFileName);
}
void RunCheckModCommand() {
    RunModCheck(g_hMainWindow);
}
void RunGalleryCommand() {
    OpenGallery(g_hMainWindow);
}
// Refills the gallery together with the information dialog, so both show the catalogue of the
// current directory.
void RefillXLIInfoDialog() {
    RefillXLIInfoDlg();
    RefillGallery();
}
// Closing the information dialog closes the gallery as well.
void CloseXLIInfoDialog() {
    DestroyXLIInfoDlg();
    CloseGallery();
}
void CloseGalleryWindow() {
    CloseGallery();
}
void RefillDuplicatesDialog() {
    // With no duplicate-ID dialog open, this returns at once, and gDubXLI and NumDupObjects keep
    // their old values.
    if (!UiIsWindow(hwndXLIDoubletDlg)) return;
    IDList ids, allDoublets, singleDoublets;
    WriteIDsToList(gAllXLI, ids);
    Catalogue groups;
    std::int32_t copies = 0;
    // If GetIDListDoublets finds nothing, groups stays empty and copies stays 0. The panel is then
    // refilled empty rather than keeping the old groups.
    if (GetIDListDoublets(ids, allDoublets, singleDoublets))
        groups = IniXLIDoubletsStruct(singleDoublets, gAllXLI, allDoublets, copies);
    gDubXLI = std::move(groups);
    NumDupObjects = copies;
    RefillModelPanel(hwndXLIDoubletDlg, gDubXLI, NumDupObjects);
}
void CloseDuplicatesDialog() {
    // The guard lets this be called when no duplicate-ID dialog is open.
    if (UiIsWindow(hwndXLIDoubletDlg)) UiDestroyWindow(hwndXLIDoubletDlg);
}
