// Start-up and the main loop of the window program.
#include "app/shell.h"

#include "catalogue/catalogue.h"
#include "install/gamedir.h"
#include "viewer/viewer.h"

#include <cstdio>
#include <new>

UiHandle g_hMainWindow = 0;          // the main window; see shell.h
std::string szTitle;                 // "Vek Voxa 1.0.0.7"; see shell.h
std::string szWindowClass;           // string 109; see shell.h
std::uint32_t MainLoop = 1;          // the main loop runs while nonzero; see shell.h
std::string gStartDir;               // the working directory at start; see shell.h
bool gVekDirFromCommandLine = false; // VekDir came from --game-dir; see shell.h

namespace {

// The window background and the render area's colour where nothing is drawn: RGB 212, 208, 200.
constexpr std::uint32_t kWindowBackground = 0x00C8D0D4u;

// The render area devices are made for; its context is the main window's.
GfxWindow gRenderWindow;

} // namespace

std::string GetVersionText(const char* key) {
    const auto& version = UiGetResources().version;
    std::string ansi;
    if (!version || !Utf8ToAnsi(version(key), ansi)) return std::string();
    if (ansi.size() > 99) ansi.resize(99);
    return ansi;
}

std::string GetFileVersion() {
    return GetVersionText("FileVersion");
}

int InitInstance(const ShellOptions& options) {
    UiMainWindowDesc desc;
    desc.title = szTitle;
    desc.clientWidth = 640;
    desc.clientHeight = 480;
    desc.background = kWindowBackground;
    desc.menuId = kResMainMenu;
    desc.acceleratorsId = kResMainMenu;
    desc.iconId = kResIconLarge;
    desc.smallIconId = kResIconSmall;
    desc.proc = WndProc;
    desc.fileDropped = ShowNativeXFile;
    g_hMainWindow = UiCreateMainWindow(desc);
    if (!g_hMainWindow) return 0;

    gVoxaDir = options.programDir;
    gStartDir = options.startDir;

    VekDirStartOptions search;
    search.startDir = gStartDir;
    search.settingsPath = GetSettingsPath();
    search.hasGameDirOverride = options.gameDir.has_value();
    search.gameDirOverride = options.gameDir.value_or(std::string());
    const VekDirStartResult found = GetVekDirAtStartUp(search);
    gVekDirFromCommandLine = found.source == VekDirSource::CommandLine;
    // A box at every start would be worse than the fault: nothing is lost, the search runs again next time.
    if (!found.settingsError.empty() && !search.settingsPath.empty())
        std::fprintf(stderr, "vekvoxa: %s: %s\n", AnsiToUtf8(search.settingsPath).c_str(),
                     found.settingsError.c_str());
    else if (!found.settingsError.empty())
        std::fprintf(stderr, "vekvoxa: %s\n", found.settingsError.c_str());
    if (!found.pathRefusal.empty()) std::fprintf(stderr, "vekvoxa: %s\n", found.pathRefusal.c_str());
    if (isVekDir) SetXLIMenuItems(true);

    gRenderWindow.clientWidth = desc.clientWidth;
    gRenderWindow.clientHeight = desc.clientHeight;
    gRenderWindow.context = UiGetRenderContext(g_hMainWindow);
    g_pRenderWindow = &gRenderWindow;
    InitialiseDX9(g_pRenderWindow);

    SetCurrentDir(gVoxaDir + "/scenes/xfiles");
    LoadMeshFromX(kDefaultModelName);
    LoadMaterialFromBuffer();
    InitialiseFont();

    if (isVekDir) LoadGameCatalogue(false);

    if (!options.xFile.empty()) ShowXFile(options.xFile);

    StartWatching();
    UiShowWindow(g_hMainWindow);
    return 1;
}

int WinMain(const ShellOptions& options) {
    szTitle = LoadStringA(40000) + " " + GetFileVersion();
    if (szTitle.size() > 99) szTitle.resize(99);
    szWindowClass = LoadStringA(kResMainMenu);
    MainLoop = 1;
    int exitCode = 0;
    try {
        if (!InitInstance(options)) return 0;
        UiRunMainLoop(g_hMainWindow, MainLoop, [] { RenderDX9(); });
    } catch (const std::bad_alloc&) {
        // The program's state may be half changed: it says so and ends, rather than run on or abort.
        std::fputs("vekvoxa: not enough memory\n", stderr);
        try {
            ShowMessage(LoadStringA(40032), LoadStringA(40000), MsgIcon::Stop);
        } catch (const std::bad_alloc&) {
        }
        exitCode = kShellExitFailure;
    }
    CloseGalleryWindow(); // its background work ends with the loop
    StopWatching();
    ReleaseViewer();
    UiReleaseRenderContexts();
    return exitCode;
}
