// The main window's procedure: zoom keys and wheel, Escape, the end of the program, and the menu commands.
#include "app/shell.h"

#include "catalogue/catalogue.h"
#include "install/gamedir.h"
#include "viewer/viewer.h"

namespace {

// The commands that SetXLIMenuItems enables or greys together: on when a game directory with XLI
// files is accepted, off when it is rejected.
constexpr unsigned kXLIItems[] = {kCmdXliInfo,  kCmdXliCreate, kCmdDuplicateIds,
                                  kCmdWriteIds, kCmdCheckMod,  kCmdGallery};

// Takes the low word of a command message; an ID not listed is ignored. Quit only destroys the
// window, and the loop then ends through the destroy message.
void RunCommand(unsigned command) {
    switch (command) {
    case kCmdQuit:
        UiDestroyWindow(g_hMainWindow);
        break;
    case kCmdGameDirectory:
        ChooseVekDir();
        break;
    case kCmdLoadXFile:
        if (LoadXFileDlg()) ShowXFile(szFile);
        break;
    case kCmdXliInfo:
        RunXLIInfoCommand();
        break;
    case kCmdDuplicateIds:
        RunDuplicatesCommand();
        break;
    case kCmdXliCreate:
        RunCreateXLICommand();
        break;
    case kCmdWriteIds:
        RunWriteIDsCommand();
        break;
    case kCmdCheckMod:
        RunCheckModCommand();
        break;
    case kCmdGallery:
        RunGalleryCommand();
        break;
    case kCmdAbout:
        OpenAboutBox();
        break;
    default:
        break;
    }
}

} // namespace

std::intptr_t WndProc(UiHandle hWnd, std::uint32_t message, std::uintptr_t wParam, std::intptr_t) {
    switch (message) {
    case kUiMsgKeyDown:
        // Escape clears MainLoop at once and also posts a close, so the window still goes through
        // its close and destroy handling.
        if (wParam == kUiKeyEscape) {
            MainLoop = 0;
            UiPostMessage(hWnd, kUiMsgClose, 0, 0);
        } else if (wParam == kUiKeyAdd) {
            // The plus and minus keys step the zoom by one per press, with no bound kept here.
            ZoomFactor += 1.0f;
        } else if (wParam == kUiKeySubtract) {
            ZoomFactor -= 1.0f;
        }
        return 0;
    case kUiMsgMouseWheel:
        // Towards the user (a negative delta) brings the camera closer.
        ZoomFactor += UiWheelDelta(wParam) < 0 ? 1.0f : -1.0f;
        return 0;
    case kUiMsgDestroy:
        MainLoop = 0;
        // The gallery's background work is stopped while the main window is being destroyed.
        CloseGalleryWindow();
        return 0;
    case kUiMsgCommand:
        RunCommand(UiLoWord(wParam));
        return 0;
    default:
        return 0;
    }
}

void SetXLIMenuItems(bool enabled) {
    for (unsigned command : kXLIItems)
        UiEnableMenuItem(g_hMainWindow, command, enabled);
}

void ChooseVekDir() {
    // A folder the user confirms ends the --game-dir exemption, so the settings may be written
    // again. With nothing chosen, the start directory is tried: /home/u/vek becomes /home/u/vek/.
    if (GetInstallPathByUser(VekDir, g_hMainWindow)) gVekDirFromCommandLine = false;
    if (VekDir.empty() && !gStartDir.empty()) VekDir = gStartDir + "/";
    // Nothing chosen and no start-up directory to try (Windows-1252 cannot hold it): nothing changes.
    if (VekDir.empty()) return;
    // Accepted: the catalogue loads showing all its messages, the current directory moves to the
    // models, and the settings are written unless --game-dir still supplies VekDir.
    if (CountXLIFiles(VekDir) > 0) {
        isVekDir = 1;
        LoadGameCatalogue(false);
        SetCurrentDir(VekDir + "scenes\\xfiles");
        RefillXLIInfoDialog();
        if (!gVekDirFromCommandLine) WriteVekDirSettings(GetSettingsPath());
        SetXLIMenuItems(true);
    } else {
        isVekDir = 0;
        CloseXLIInfoDialog();
        SetXLIMenuItems(false);
        ShowMessage(LoadStringA(40031) + "\n" + VekDir, LoadStringA(40014), MsgIcon::Exclamation);
    }
    // Runs on both outcomes, so an XLI file added later to a rejected directory still reaches
    // ReloadCatalogue.
    WatchGameDirectory();
}

void ShowXFile(const std::string& ansiPath) {
    std::string dir, name;
    SplitPath(ansiPath, dir, name);
    szFile = ansiPath;
    // Always at scale 0.5; szFile keeps the full path for the next dialog.
    LoadModel(name, "0.5", dir);
}

void ShowNativeXFile(const std::string& nativePath) {
    std::string ansi;
    if (NativeToAnsiPath(nativePath, ansi))
        ShowXFile(ansi);
    else
        ShowPathRefusal(nativePath);
}
