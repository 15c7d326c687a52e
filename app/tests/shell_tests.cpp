// The window program's start-up, main loop, main window procedure and commands, driven on the recording
// backend: no display, an offscreen device, the demo game directory, and a scratch settings folder.
#include "app/shell.h"
#include "catalogue/catalogue.h"
#include "install/gamedir.h"
#include "platform/ui/recording/ui_recording.h"
#include "testing/test_support.h"
#include "viewer/viewer.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

namespace {

const std::string kDemo = std::string(VV_SOURCE_DIR) + "/samples/game";

// A run of the window program as a test starts it: its own settings folder, a start directory without the
// game, the program directory of the build (with the default model).
class Shell : public ::testing::Test {
  protected:
    ScratchDir scratch;
    ShellOptions options;

    void SetUp() override {
        UiRecReset();
        UiRouteMessagesToBoxes(); // as the window program does
        std::filesystem::create_directories(scratch.path + "config");
        std::filesystem::create_directories(scratch.path + "start");
        setenv("XDG_CONFIG_HOME", (scratch.path + "config").c_str(), 1);
        setenv("WINEPREFIX", (scratch.path + "no-prefix").c_str(), 1);
        options.programDir = VV_PROGRAM_DIR;
        options.startDir = scratch.path + "start";
        VekDir.clear();
        isVekDir = 0;
        gAllXLI.clear();
        NumObjects = 0;
        ZoomFactor = -10.0f;
        szFile = "*.X";
        szFileName = "VekVoxa.x";
        hwndAboutDlg = 0;
    }
    void TearDown() override {
        ReleaseViewer();
        SetMessageSink(nullptr);
        UiRecReset();
        unsetenv("XDG_CONFIG_HOME");
        unsetenv("WINEPREFIX");
    }

    std::string SettingsFile() const { return scratch.read("config/vekvoxa/VekVoxa.ini"); }
    // Start-up only (no loop): the main window exists afterwards.
    void Start() {
        szTitle = "Vek Voxa 1.0.0.7";
        MainLoop = 1;
        ASSERT_EQ(InitInstance(options), 1);
    }
    void ExpectXLIItems(bool enabled) {
        for (unsigned command : {kCmdXliInfo, kCmdXliCreate, kCmdDuplicateIds, kCmdWriteIds}) {
            SCOPED_TRACE(command);
            EXPECT_EQ(UiGetMenuItemState(g_hMainWindow, command).enabled, enabled);
        }
    }
};

TEST_F(Shell, StartsOnTheDemoDirectoryWithoutAnyMessage) {
    options.gameDir = kDemo;
    Start();
    EXPECT_TRUE(UiRecMessageBoxes().empty()) << UiRecMessageBoxes().front().text;
    EXPECT_TRUE(UiRecIsVisible(g_hMainWindow));
    EXPECT_EQ(UiGetCaption(g_hMainWindow), "Vek Voxa 1.0.0.7");
    EXPECT_EQ(isVekDir, 1);
    EXPECT_EQ(VekDir, kDemo + "/");
    EXPECT_EQ(gAllXLI.size(), 3u);
    ExpectXLIItems(true);
    ASSERT_NE(g_pMesh, nullptr); // the default model
    EXPECT_EQ(szFileName, "VekVoxa.x");
    EXPECT_EQ(SettingsFile(), ""); // --game-dir is never written
}

TEST_F(Shell, WithoutAGameDirectoryOneMessageAndTheItemsStayGreyed) {
    Start();
    ASSERT_EQ(UiRecMessageBoxes().size(), 1u);
    EXPECT_EQ(UiRecMessageBoxes()[0].text, LoadStringA(40013));
    EXPECT_EQ(UiRecMessageBoxes()[0].caption, LoadStringA(40014));
    EXPECT_EQ(UiRecMessageBoxes()[0].icon, MsgIcon::Exclamation);
    EXPECT_EQ(isVekDir, 0);
    ExpectXLIItems(false);
    EXPECT_NE(g_pMesh, nullptr);
}

TEST_F(Shell, AModelOnTheCommandLineIsShownBeforeTheWindowAppears) {
    options.gameDir = kDemo;
    options.xFile = kDemo + "/scenes/xfiles/signal.x";
    Start();
    EXPECT_EQ(szFileName, "signal.x");
    EXPECT_EQ(gsvScale, "0.5");
    EXPECT_EQ(GetCurrentDir(), kDemo + "/scenes/xfiles");
    EXPECT_TRUE(UiRecMessageBoxes().empty());
}

// Every way out ends the loop, and the program with exit code 0.
TEST_F(Shell, EveryWayOfQuittingEndsTheLoopWithExitCodeZero) {
    options.gameDir = kDemo;
    const std::function<void(UiHandle)> ways[] = {
        [](UiHandle w) { UiRecKey(w, kUiKeyEscape); },
        [](UiHandle w) { UiRecCloseBox(w); },
        [](UiHandle w) { UiRecMenuCommand(w, kCmdQuit); },
    };
    for (std::size_t i = 0; i < std::size(ways); ++i) {
        SCOPED_TRACE(i);
        UiRecReset();
        UiRecSetLoopScript([&, i](int pass) {
            if (pass == 3) ways[i](g_hMainWindow);
            ASSERT_LT(pass, 10) << "the loop did not end";
        });
        EXPECT_EQ(WinMain(options), 0);
        EXPECT_EQ(MainLoop, 0u);
        EXPECT_GE(UiRecFramesDrawn(), 3);
        EXPECT_FALSE(UiIsWindow(g_hMainWindow));
    }
}

TEST_F(Shell, NoFramesWhileMinimised) {
    options.gameDir = kDemo;
    int framesWhenMinimised = -1;
    UiRecSetLoopScript([&](int pass) {
        if (pass == 2) {
            UiRecSetMinimised(g_hMainWindow, true);
            framesWhenMinimised = UiRecFramesDrawn();
        }
        if (pass == 20) {
            EXPECT_EQ(UiRecFramesDrawn(), framesWhenMinimised);
            UiRecSetMinimised(g_hMainWindow, false);
        }
        if (pass == 25) UiRecKey(g_hMainWindow, kUiKeyEscape);
    });
    EXPECT_EQ(WinMain(options), 0);
    EXPECT_EQ(framesWhenMinimised, 2);
    EXPECT_EQ(UiRecFramesDrawn(), 2 + 5);
}

TEST_F(Shell, KeypadAndWheelZoomOneStepPerMessage) {
    options.gameDir = kDemo;
    Start();
    struct Step {
        std::function<void()> act;
        float zoom;
    };
    const Step steps[] = {
        {[&] { UiRecKey(g_hMainWindow, kUiKeyAdd); }, -9.0f},
        {[&] { UiRecKey(g_hMainWindow, kUiKeyAdd); }, -8.0f},
        {[&] { UiRecKey(g_hMainWindow, kUiKeySubtract); }, -9.0f},
        {[&] { UiRecWheel(g_hMainWindow, -120); }, -8.0f}, // towards the user: closer
        {[&] { UiRecWheel(g_hMainWindow, -8); }, -7.0f}, // a small high-resolution step counts as a whole one
        {[&] { UiRecWheel(g_hMainWindow, 120); }, -8.0f},
        {[&] { UiRecKey(g_hMainWindow, 'A'); }, -8.0f},
    };
    for (const Step& s : steps) {
        s.act();
        EXPECT_FLOAT_EQ(ZoomFactor, s.zoom);
    }
    for (int i = 0; i < 11; ++i)
        UiRecKey(g_hMainWindow, kUiKeyAdd);
    EXPECT_FLOAT_EQ(ZoomFactor, 3.0f);
}

TEST_F(Shell, LoadXFileShowsTheChosenFileAndACancelChangesNothing) {
    options.gameDir = kDemo;
    Start();
    UiRecMenuCommand(g_hMainWindow, kCmdLoadXFile); // cancelled
    ASSERT_EQ(UiRecOpenFileRequests().size(), 1u);
    const UiOpenFileRequest& r = UiRecOpenFileRequests()[0];
    EXPECT_EQ(r.title, LoadStringA(40002));
    EXPECT_EQ(r.filterName, LoadStringA(40003));
    EXPECT_EQ(r.patterns, (std::vector<std::string>{"*.x", "*.X"}));
    EXPECT_EQ(r.initialDir, kDemo + "/scenes/xfiles");
    EXPECT_EQ(szFileName, "VekVoxa.x");
    EXPECT_EQ(szFile, "*.X");

    UiRecSetOpenFileAnswer(kDemo + "/scenes/xfiles/signal.x");
    UiRecMenuCommand(g_hMainWindow, kCmdLoadXFile);
    EXPECT_EQ(szFile, kDemo + "/scenes/xfiles/signal.x");
    EXPECT_EQ(szFileName, "signal.x");
    EXPECT_EQ(GetCurrentDir(), kDemo + "/scenes/xfiles");
    EXPECT_EQ(gsvScale, "0.5");
    EXPECT_TRUE(UiRecMessageBoxes().empty());
}

// Command 1002: the folder chosen, a folder without XLI files, and the cancel with and without a directory.
TEST_F(Shell, ChoosingTheGameDirectory) {
    scratch.write("start/readme.txt", "no game here");
    Start();
    ExpectXLIItems(false);

    // Cancel without any directory: the start-up directory is tried; it holds no XLI file.
    UiRecMenuCommand(g_hMainWindow, kCmdGameDirectory);
    EXPECT_EQ(VekDir, options.startDir + "/");
    EXPECT_EQ(isVekDir, 0);
    ExpectXLIItems(false);

    // A folder with XLI files: loaded, current, written, items enabled.
    UiRecSetFolderAnswer({kDemo}, kDemo);
    UiRecMenuCommand(g_hMainWindow, kCmdGameDirectory);
    EXPECT_EQ(VekDir, kDemo + "/");
    EXPECT_EQ(isVekDir, 1);
    EXPECT_EQ(gAllXLI.size(), 3u);
    EXPECT_EQ(GetCurrentDir(), kDemo + "/scenes/xfiles");
    EXPECT_EQ(SettingsFile(), "[setup]\r\nVekDir=" + kDemo + "/\r\n");
    ExpectXLIItems(true);

    // Cancel with a valid directory: loaded again and written again.
    std::filesystem::remove(scratch.path + "config/vekvoxa/VekVoxa.ini");
    gAllXLI.clear();
    UiRecMenuCommand(g_hMainWindow, kCmdGameDirectory);
    EXPECT_EQ(gAllXLI.size(), 3u);
    EXPECT_EQ(SettingsFile(), "[setup]\r\nVekDir=" + kDemo + "/\r\n");
    ExpectXLIItems(true);

    // A folder without XLI files is rejected: kept in VekDir, catalogue and settings as they were, items
    // greyed.
    UiRecSetFolderAnswer({options.startDir}, options.startDir);
    UiRecMenuCommand(g_hMainWindow, kCmdGameDirectory);
    EXPECT_EQ(VekDir, options.startDir + "/");
    EXPECT_EQ(isVekDir, 0);
    EXPECT_EQ(gAllXLI.size(), 3u);
    EXPECT_EQ(SettingsFile(), "[setup]\r\nVekDir=" + kDemo + "/\r\n");
    ExpectXLIItems(false);
    EXPECT_TRUE(UiRecMessageBoxes().size() == 1); // only start-up's
}

TEST_F(Shell, ACancelNeverWritesADirectoryFromTheCommandLine) {
    options.gameDir = kDemo;
    Start();
    UiRecMenuCommand(g_hMainWindow, kCmdGameDirectory);
    EXPECT_EQ(isVekDir, 1);
    EXPECT_EQ(SettingsFile(), "");
}

TEST_F(Shell, AboutBoxOpensOnceAndClosesByOkOrCloseBox) {
    Start();
    UiRecMenuCommand(g_hMainWindow, kCmdAbout);
    const UiHandle about = UiRecFindDialog(kResAboutDialog);
    ASSERT_NE(about, 0u);
    EXPECT_EQ(about, hwndAboutDlg);
    EXPECT_EQ(UiGetItemText(about, 10021), "Version: 1.0.0.7");
    EXPECT_FALSE(UiGetItemText(about, 10022).empty());
    EXPECT_TRUE(UiRecIsLink(about, 4001) && UiRecIsLink(about, 4025));
    EXPECT_EQ(UiRecFocus(about), 1);
    UiRecMenuCommand(g_hMainWindow, kCmdAbout);
    EXPECT_EQ(UiRecFindDialog(kResAboutDialog), about);
    UiRecClick(about, 4025);
    EXPECT_EQ(UiRecOpenedUrls(), std::vector<std::string>{kHomePage});
    UiRecClick(about, kUiIdOk);
    EXPECT_FALSE(UiIsWindow(about));
    UiRecMenuCommand(g_hMainWindow, kCmdAbout);
    const UiHandle again = UiRecFindDialog(kResAboutDialog);
    ASSERT_NE(again, 0u);
    EXPECT_NE(again, about);
    UiRecCloseBox(again);
    EXPECT_FALSE(UiIsWindow(again));
    EXPECT_EQ(MainLoop, 1u);
}

} // namespace
