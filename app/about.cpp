// The About box: icon, version, legal notice, and two links to the home page.
#include "app/shell.h"

UiHandle hwndAboutDlg = 0; // the open About box; see shell.h

int ConvertStaticToHyperlink(UiHandle hwndParent, int id) {
    UiMakeLink(hwndParent, id);
    return 1;
}

std::intptr_t About(UiHandle hDlg, std::uint32_t message, std::uintptr_t wParam, std::intptr_t) {
    if (message == kUiMsgInitDialog) {
        ConvertStaticToHyperlink(hDlg, kIdAboutLinkText);
        ConvertStaticToHyperlink(hDlg, kIdAboutLinkIcon);
        UiSetFocus(hDlg, kUiIdOk);
        return 1;
    }
    if (message != kUiMsgCommand) return 0;
    const unsigned id = UiLoWord(wParam);
    if (id == kIdAboutLinkText || id == kIdAboutLinkIcon) {
        UiOpenUrl(kHomePage); // no browser: nothing to tell, the box stays
        return 1;
    }
    if (id == kUiIdOk || id == kUiIdCancel) {
        hwndAboutDlg = 0;
        UiEndDialog(hDlg, static_cast<std::intptr_t>(id));
        return 1;
    }
    return 0;
}

void OpenAboutBox() {
    if (UiIsWindow(hwndAboutDlg)) return;
    hwndAboutDlg = UiCreateDialog(kResAboutDialog, g_hMainWindow, About, /*escapeCancels=*/true);
    if (!hwndAboutDlg) return;
    std::string version = "Version: " + GetFileVersion();
    if (version.size() > 99) version.resize(99);
    UiSetItemText(hwndAboutDlg, kIdAboutVersion, version);
    UiSetItemText(hwndAboutDlg, kIdAboutLegal, GetVersionText("LegalCopyright"));
    UiShowWindow(hwndAboutDlg);
}
