// The window program's start-up, main loop, main window procedure and commands, driven on the recording
// backend: no display, an offscreen device, the demo game directory, and a scratch settings folder.
#include "app/shell.h"
#include "catalogue/catalogue.h"
#include "duplicates/doublet_dialog.h"
#include "install/gamedir.h"
#include "platform/ui/recording/ui_recording.h"
#include "testing/test_support.h"
#include "viewer/viewer.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <new>
#include <unistd.h>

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
    // The user is told why: start-up's message, then the two folders without an XLI file.
    ASSERT_EQ(UiRecMessageBoxes().size(), 3u);
    for (std::size_t i = 1; i < 3; ++i) {
        EXPECT_EQ(UiRecMessageBoxes()[i].text, LoadStringA(40031) + "\n" + options.startDir + "/");
        EXPECT_EQ(UiRecMessageBoxes()[i].caption, LoadStringA(40014));
        EXPECT_EQ(UiRecMessageBoxes()[i].icon, MsgIcon::Exclamation);
    }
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

// Runs ReadCommandLine on `args` (after the program's name) and keeps what it wrote to stderr.
int ReadArgs(const std::vector<std::string>& args, ShellOptions& options, std::string& err) {
    std::vector<const char*> argv{"vekvoxa"};
    for (const std::string& a : args)
        argv.push_back(a.c_str());
    ::testing::internal::CaptureStderr();
    const int result = ReadCommandLine(static_cast<int>(argv.size()), argv.data(), options);
    err = ::testing::internal::GetCapturedStderr();
    return result;
}

std::string Ansi(const std::string& utf8) {
    std::string ansi;
    EXPECT_TRUE(Utf8ToAnsi(utf8, ansi)) << utf8;
    return ansi;
}

// The game directory, an X-file and the settings folder under a name outside ASCII that Windows-1252 holds:
// each comes in once as UTF-8 and lives on as Windows-1252, and every part of the program finds it.
class ShellUnderName : public Shell, public ::testing::WithParamInterface<const char*> {};

TEST_P(ShellUnderName, GameDirXFileAndSettingsFolder) {
    const std::string folder = scratch.path + "Spiele/" + GetParam() + "/";
    const std::string game = folder + "Vek";
    std::filesystem::create_directories(folder + "config");
    std::filesystem::copy(kDemo, game, std::filesystem::copy_options::recursive);
    setenv("XDG_CONFIG_HOME", (folder + "config").c_str(), 1);

    // The command line: --game-dir and the X-file, relative to the working directory as a user types them.
    ASSERT_TRUE(SetCurrentDir(Ansi(folder)));
    std::string err;
    ASSERT_EQ(ReadArgs({"--game-dir", "Vek", "./Vek/scenes/xfiles/signal.x"}, options, err), -1) << err;
    EXPECT_EQ(options.gameDir, Ansi(game));
    EXPECT_EQ(options.xFile, Ansi(game + "/scenes/xfiles/signal.x"));
    Start();
    EXPECT_TRUE(UiRecMessageBoxes().empty()) << UiRecMessageBoxes().front().text;
    EXPECT_EQ(VekDir, Ansi(game + "/"));
    EXPECT_EQ(isVekDir, 1);
    EXPECT_EQ(gAllXLI.size(), 3u);
    EXPECT_EQ(szFileName, "signal.x");
    EXPECT_EQ(GetCurrentDir(), Ansi(game + "/scenes/xfiles"));

    // The chooser, a dropped file and the folder browser hand in UTF-8 too.
    UiRecSetOpenFileAnswer(game + "/scenes/xfiles/tree.x");
    UiRecMenuCommand(g_hMainWindow, kCmdLoadXFile);
    EXPECT_EQ(szFile, Ansi(game + "/scenes/xfiles/tree.x"));
    EXPECT_EQ(szFileName, "tree.x");
    ShowNativeXFile(game + "/scenes/xfiles/signal.x");
    EXPECT_EQ(szFileName, "signal.x");
    UiRecSetFolderAnswer({game}, game);
    UiRecMenuCommand(g_hMainWindow, kCmdGameDirectory);
    EXPECT_EQ(VekDir, Ansi(game + "/"));
    EXPECT_EQ(gAllXLI.size(), 3u);
    EXPECT_TRUE(UiRecMessageBoxes().empty()) << UiRecMessageBoxes().front().text;

    // The settings file keeps the directory in Windows-1252, and the next start finds it there.
    EXPECT_EQ(scratch.read("Spiele/" + std::string(GetParam()) + "/config/vekvoxa/VekVoxa.ini"),
              "[setup]\r\nVekDir=" + Ansi(game + "/") + "\r\n");
    VekDirStartOptions again;
    again.settingsPath = GetSettingsPath();
    VekDir.clear();
    EXPECT_EQ(GetVekDirAtStartUp(again).source, VekDirSource::Settings);
    EXPECT_EQ(VekDir, Ansi(game + "/"));
}

INSTANTIATE_TEST_SUITE_P(Names, ShellUnderName, ::testing::ValuesIn(kNamesOutsideAscii),
                         [](const ::testing::TestParamInfo<const char*>& param) {
                             return std::string(param.index == 0   ? "Juergen"
                                                : param.index == 1 ? "SaoPaulo"
                                                                   : "Euro");
                         });

// A letter that Windows-1252 cannot hold: every way in refuses the path with the message, in the interface
// language, and nothing else happens.
TEST_F(Shell, APathWithACjkLetterIsRefusedWithTheMessage) {
    SetUiLanguage(UiLanguage::English);
    const std::string folder = scratch.path + "\xE5\x90\x8D/";
    std::filesystem::create_directories(folder);
    std::filesystem::copy(kDemo, folder + "Vek", std::filesystem::copy_options::recursive);
    const std::string xFile = folder + "Vek/scenes/xfiles/signal.x";
    const std::string english = "' holds characters outside Windows-1252, which Vek Voxa's paths cannot hold";

    // The command line: a usage error with the refusal.
    std::string err;
    EXPECT_EQ(ReadArgs({"--game-dir", folder + "Vek"}, options, err), kShellExitUsage);
    EXPECT_EQ(err.rfind("vekvoxa: '" + folder + "Vek" + english + "\n", 0), 0u) << err;
    EXPECT_EQ(ReadArgs({xFile}, options, err), kShellExitUsage);
    EXPECT_EQ(err.rfind("vekvoxa: '" + xFile + english + "\n", 0), 0u) << err;
    EXPECT_FALSE(options.gameDir.has_value());

    // The program's own folder: the program cannot start; a working directory there is left out.
    std::string problem;
    EXPECT_FALSE(ReadStartDirectories(folder + "bin", options, problem));
    EXPECT_EQ(problem, "'" + folder + "bin" + english);
    ASSERT_EQ(chdir(folder.c_str()), 0);
    ::testing::internal::CaptureStderr();
    EXPECT_TRUE(ReadStartDirectories(VV_PROGRAM_DIR, options, problem));
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "vekvoxa: '" + scratch.path + "\xE5\x90\x8D" + english + "\n");
    EXPECT_EQ(options.startDir, "");
    EXPECT_EQ(options.programDir, VV_PROGRAM_DIR);
    ASSERT_EQ(chdir(scratch.savedCwd.c_str()), 0);

    // The chooser and a drop: one box with the refusal, the model stays.
    options.gameDir = kDemo;
    Start();
    const std::string box = Utf8ToAnsiForDisplay("'" + xFile + english);
    EXPECT_EQ(box, "'" + scratch.path + "?/Vek/scenes/xfiles/signal.x" + english);
    UiRecSetOpenFileAnswer(xFile);
    UiRecMenuCommand(g_hMainWindow, kCmdLoadXFile);
    ShowNativeXFile(xFile);
    ASSERT_EQ(UiRecMessageBoxes().size(), 2u);
    for (const UiRecMessageBox& b : UiRecMessageBoxes()) {
        EXPECT_EQ(b.text, box);
        EXPECT_EQ(b.caption, "Vek Voxa");
        EXPECT_EQ(b.icon, MsgIcon::Stop);
    }
    EXPECT_EQ(szFileName, "VekVoxa.x");

    // The folder browser does not let OK take it, and says why.
    const UiFolderStatus status = GetFolderStatus(folder + "Vek", DriveType::Fixed);
    EXPECT_FALSE(status.okEnabled);
    EXPECT_EQ(status.statusText, "'" + folder + "Vek" + english);

    // A settings folder there: the write is refused with the reason, the search at start goes on without it.
    setenv("XDG_CONFIG_HOME", folder.c_str(), 1);
    UiRecSetFolderAnswer({kDemo}, kDemo);
    UiRecMenuCommand(g_hMainWindow, kCmdGameDirectory);
    ASSERT_EQ(UiRecMessageBoxes().size(), 3u);
    EXPECT_EQ(UiRecMessageBoxes()[2].caption, "Problem writing file!");
    EXPECT_EQ(UiRecMessageBoxes()[2].text,
              Utf8ToAnsiForDisplay("'" + folder + "vekvoxa/VekVoxa.ini" + english));
    EXPECT_FALSE(std::filesystem::exists(folder + "vekvoxa"));

    // The other two languages.
    SetUiLanguage(UiLanguage::German);
    EXPECT_EQ(PathRefusal("/x/\xE5\x90\x8D"),
              "'/x/\xE5\x90\x8D' enth\xC3\xA4lt Zeichen au\xC3\x9F"
              "erhalb von "
              "Windows-1252, die Pfade in Vek Voxa nicht enthalten k\xC3\xB6nnen");
    SetUiLanguage(UiLanguage::Portuguese);
    EXPECT_EQ(PathRefusal("/x/\xE5\x90\x8D").rfind("'/x/\xE5\x90\x8D' cont\xC3\xA9m caracteres fora", 0), 0u);
    SetUiLanguage(UiLanguage::English);
}

TEST_F(Shell, GameDirOnTheCommandLineMustBeADirectory) {
    scratch.write("file.txt", "not a directory");
    struct Case {
        std::vector<std::string> args;
        int result;
        const char* errStart;
    } cases[] = {
        {{"--game-dir", scratch.path + "missing"}, kShellExitUsage, "vekvoxa: --game-dir: '"},
        {{"--game-dir", scratch.path + "file.txt"}, kShellExitUsage, "vekvoxa: --game-dir: '"},
        {{"--game-dir", ""}, kShellExitUsage, "vekvoxa: --game-dir needs a directory"},
        {{"--game-dir"}, kShellExitUsage, "vekvoxa: --game-dir needs a directory"},
        {{"--game-dir", kDemo + "/"}, -1, ""},
        {{"--game-dir", kDemo + "/./scenes/.."}, -1, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.back());
        ShellOptions o;
        std::string err;
        EXPECT_EQ(ReadArgs(c.args, o, err), c.result);
        EXPECT_EQ(err.rfind(c.errStart, 0), 0u) << err;
        if (c.result == kShellExitUsage) {
            EXPECT_NE(err.find("usage: vekvoxa"), std::string::npos);
        }
        EXPECT_EQ(o.gameDir.has_value(), c.result == -1);
    }
}

// An XLI file on the command line (the file manager's "Open with") opens its folder as the game directory
// for this run; --game-dir, given too, keeps the last word, and an X-file is still shown.
TEST_F(Shell, AnXliFileOnTheCommandLineOpensItsGameDirectory) {
    std::string err;
    ShellOptions o;
    ASSERT_EQ(ReadArgs({kDemo + "/base_trains.xli"}, o, err), -1) << err;
    EXPECT_EQ(o.gameDir, kDemo);
    EXPECT_EQ(o.xFile, "");

    ShellOptions both;
    ASSERT_EQ(ReadArgs({"--game-dir", kDemo + "/scenes", kDemo + "/base_trains.xli"}, both, err), -1) << err;
    EXPECT_EQ(both.gameDir, kDemo + "/scenes");

    // A name that only looks like one, and is no file, is taken as a model to show (which then says why not).
    ShellOptions missing;
    ASSERT_EQ(ReadArgs({kDemo + "/gone.xli"}, missing, err), -1) << err;
    EXPECT_FALSE(missing.gameDir.has_value());
    EXPECT_EQ(missing.xFile, kDemo + "/gone.xli");
}

// Every choice of a game directory that cannot be written to the settings file says so, with the reason; a
// settings folder below a regular file cannot be made even by root.
TEST_F(Shell, ASettingsFolderThatCannotBeWrittenIsReportedAtEveryChoice) {
    scratch.write("config-file", "a file where the settings folder should be");
    setenv("XDG_CONFIG_HOME", (scratch.path + "config-file").c_str(), 1);
    options.gameDir = kDemo;
    Start();
    UiRecSetFolderAnswer({kDemo}, kDemo);
    UiRecMenuCommand(g_hMainWindow, kCmdGameDirectory);
    UiRecMenuCommand(g_hMainWindow, kCmdGameDirectory);
    UiRecSetFolderAnswer({}, std::nullopt); // a cancel writes the same directory again
    UiRecMenuCommand(g_hMainWindow, kCmdGameDirectory);
    ASSERT_EQ(UiRecMessageBoxes().size(), 3u);
    for (const UiRecMessageBox& b : UiRecMessageBoxes()) {
        EXPECT_EQ(b.caption, "Problem writing file!");
        EXPECT_EQ(b.text, scratch.path + "config-file/vekvoxa/VekVoxa.ini\n" + std::strerror(ENOTDIR));
        EXPECT_EQ(b.icon, MsgIcon::Stop);
    }
    EXPECT_EQ(isVekDir, 1);
}

TEST_F(Shell, RunningOutOfMemoryEndsWithAMessageNotAnAbort) {
    options.gameDir = kDemo;
    UiRecSetLoopScript([](int pass) {
        if (pass == 2) throw std::bad_alloc();
        ASSERT_LT(pass, 10) << "the loop did not end";
    });
    EXPECT_EQ(WinMain(options), kShellExitFailure);
    ASSERT_EQ(UiRecMessageBoxes().size(), 1u);
    EXPECT_EQ(UiRecMessageBoxes()[0].text, LoadStringA(40032));
    EXPECT_EQ(UiRecMessageBoxes()[0].icon, MsgIcon::Stop);
    EXPECT_EQ(g_pMesh, nullptr); // the viewer was released
}

} // namespace

// ---------------------------------------------------------------------------------------------------------------
// What changes on disk shows at once. The game is a copy; the test moves the event loop on: the watched
// descriptors are read, then the clock runs past the quiet period.

namespace {

class ShellWatching : public Shell {
  protected:
    std::string game;

    void SetUp() override {
        Shell::SetUp();
        game = scratch.path + "game";
        std::filesystem::copy(kDemo, game, std::filesystem::copy_options::recursive);
        options.gameDir = game;
    }
    void TearDown() override {
        StopWatching();
        Shell::TearDown();
    }
    // An editor's save: a new file under another name, renamed over the old one.
    void Save(const std::string& relative, const std::string& bytes) {
        scratch.write("game/.save.tmp", bytes);
        std::filesystem::rename(game + "/.save.tmp", game + "/" + relative);
    }
    std::string Demo(const std::string& relative) const {
        std::ifstream in(kDemo + "/" + relative, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    // The event loop after a change, for `ms` milliseconds.
    void Settle(unsigned ms) {
        UiRecPumpFds();
        UiRecAdvanceTime(ms);
    }
    std::uint32_t Vertices() const { return GetMeshVertexCount(g_pMesh); }
};

} // namespace

TEST_F(ShellWatching, TheShownModelReloadsWithinASecondKeepingZoomAndScale) {
    options.xFile = game + "/scenes/xfiles/tree.x";
    Start();
    if (!g_pMesh) VV_SKIP_WITHOUT_GL("no mesh on the offscreen device");
    EXPECT_EQ(UiRecRunningTimers(), 0); // idle: nothing runs while nothing changes
    UiRecKey(g_hMainWindow, kUiKeyAdd);
    UiRecKey(g_hMainWindow, kUiKeyAdd);
    gsvScale = "0.7";
    const std::uint32_t tree = Vertices();

    struct Step {
        const char* what;
        std::function<void()> change;
        const char* shownFrom; // the demo file now shown, null: the former picture stays
        const char* problemNames;
    };
    const Step steps[] = {
        {"saved by a rename", [&] { Save("scenes/xfiles/tree.x", Demo("scenes/xfiles/signal.x")); },
         "scenes/xfiles/signal.x", nullptr},
        {"written in place unreadable",
         [&] { scratch.write("game/scenes/xfiles/tree.x", "xof 0303txt 0032\nMesh {"); }, nullptr,
         "tree.x: line"},
        {"the next good save",
         [&] { scratch.write("game/scenes/xfiles/tree.x", Demo("scenes/xfiles/house.x")); },
         "scenes/xfiles/house.x", nullptr},
        {"deleted for good", [&] { std::filesystem::remove(game + "/scenes/xfiles/tree.x"); }, nullptr,
         "tree.x: "},
        {"its folder renamed",
         [&] { std::filesystem::rename(game + "/scenes/xfiles", game + "/scenes/xfiles.old"); }, nullptr,
         "xfiles: folder not found"},
        {"the folder and the file made again",
         [&] {
             std::filesystem::create_directories(game + "/scenes/xfiles");
             scratch.write("game/scenes/xfiles/tree.x", Demo("scenes/xfiles/tree.x"));
         },
         "scenes/xfiles/tree.x", nullptr},
    };
    std::uint32_t shown = tree;
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        step.change();
        Settle(1000);
        if (step.shownFrom) {
            ScratchDir probe;
            probe.write("m.x", Demo(step.shownFrom));
            XMesh mesh;
            XLoadError error;
            ASSERT_TRUE(LoadXFile(probe.path + "m.x", mesh, error));
            shown = static_cast<std::uint32_t>(mesh.vertices.size());
            EXPECT_EQ(gReloadProblem, "");
        } else {
            EXPECT_EQ(gReloadProblem.rfind(LoadStringA(40150) + " ", 0), 0u) << gReloadProblem;
            EXPECT_NE(gReloadProblem.find(step.problemNames), std::string::npos) << gReloadProblem;
        }
        EXPECT_EQ(Vertices(), shown);
        EXPECT_EQ(ZoomFactor, -8.0f);
        EXPECT_EQ(gsvScale, "0.7");
        EXPECT_EQ(szFileName, "tree.x");
        EXPECT_TRUE(UiRecMessageBoxes().empty()) << UiRecMessageBoxes().front().text;
        EXPECT_EQ(UiRecRunningTimers(), 0);
    }
}

TEST_F(ShellWatching, ATextureSavedShowsAndOneDeletedKeepsThePicture) {
    options.xFile = game + "/scenes/xfiles/signal.x";
    Start();
    if (!g_pMesh) VV_SKIP_WITHOUT_GL("no mesh on the offscreen device");
    ASSERT_FALSE(g_pMeshTextures.empty());
    ASSERT_NE(g_pMeshTextures[0], nullptr);

    Save("scenes/textures/signal.dds", Demo("scenes/textures/house.dds"));
    Settle(1000);
    EXPECT_EQ(gReloadProblem, "");
    EXPECT_NE(g_pMeshTextures[0], nullptr);

    const GfxTexture* kept = g_pMeshTextures[0];
    std::filesystem::remove(game + "/scenes/textures/signal.dds");
    Settle(1000);
    EXPECT_NE(gReloadProblem.find("SIGNAL.DDS: "), std::string::npos) << gReloadProblem;
    EXPECT_EQ(g_pMeshTextures[0], kept);
    EXPECT_TRUE(UiRecMessageBoxes().empty());
}

TEST_F(ShellWatching, AnotherModelShownWatchesItsOwnFiles) {
    options.xFile = game + "/scenes/xfiles/tree.x";
    Start();
    ShowXFile(game + "/scenes/xfiles/signal.x");
    const std::uint32_t signal = Vertices();
    Save("scenes/xfiles/tree.x", "broken");
    Settle(1000);
    EXPECT_EQ(gReloadProblem, "");
    EXPECT_EQ(Vertices(), signal);
    Save("scenes/xfiles/signal.x", "broken");
    Settle(1000);
    EXPECT_NE(gReloadProblem.find("signal.x"), std::string::npos) << gReloadProblem;
}

TEST_F(ShellWatching, TheCatalogueReloadsWhenAnXliFileComesChangesOrGoes) {
    Start();
    ASSERT_EQ(gAllXLI.size(), 3u);
    UiRecMenuCommand(g_hMainWindow, kCmdXliInfo);
    const UiHandle info = UiRecFindDialog(kResXliInfoDialog);
    ASSERT_NE(info, 0u);
    UiRecMenuCommand(g_hMainWindow, kCmdDuplicateIds);
    const UiHandle dups = hwndXLIDoubletDlg;
    ASSERT_TRUE(UiIsWindow(dups)); // the demo has duplicate IDs
    const std::size_t groups = UiRecListLines(dups, kIdXliList).size();
    const std::string settingsBefore = SettingsFile();
    ASSERT_TRUE(SetCurrentDir(scratch.path + "start"));

    // Added, written in several pieces: read once, after the quiet period, within two seconds.
    const std::string station = Demo("vv_station_set.xli");
    {
        std::ofstream out(game + "/my_mod.xli", std::ios::binary);
        out << station.substr(0, station.size() / 2) << std::flush;
        UiRecPumpFds();
        UiRecAdvanceTime(200);
        out << station.substr(station.size() / 2);
    }
    UiRecPumpFds();
    UiRecAdvanceTime(200);
    EXPECT_EQ(gAllXLI.size(), 3u); // not yet: the file is not quiet
    UiRecAdvanceTime(1800);
    ASSERT_EQ(gAllXLI.size(), 4u);
    EXPECT_EQ(gAllXLI[2].xliFile, "my_mod.xli");
    EXPECT_EQ(UiRecListLines(info, kIdXliList).size(), 4u);
    EXPECT_GT(UiRecListLines(dups, kIdXliList).size(), groups); // every ID of the copy is taken twice now
    EXPECT_EQ(SettingsFile(), settingsBefore);                  // nothing written
    EXPECT_EQ(GetCurrentDir(), scratch.path + "start");         // nothing moved
    EXPECT_TRUE(UiRecMessageBoxes().empty()) << UiRecMessageBoxes().front().text;

    // A save that breaks it: its message once; the same save again tells nothing new.
    for (int save = 0; save < 2; ++save) {
        Save("my_mod.xli", "4071980\n3\nENGINE_TYPE\t1001\tloco.x\tnot-a-number\n");
        Settle(2000);
    }
    EXPECT_EQ(UiRecMessageBoxes().size(), 1u);

    // Removed (by a rename to another ending): gone from the catalogue and the dialog.
    std::filesystem::rename(game + "/my_mod.xli", game + "/my_mod.bak");
    Settle(2000);
    EXPECT_EQ(gAllXLI.size(), 3u);
    EXPECT_EQ(UiRecListLines(info, kIdXliList).size(), 3u);
    EXPECT_EQ(UiRecRunningTimers(), 0);
}

TEST_F(ShellWatching, AGameDirectoryThatLosesItsLastXliFileIsToldOnceAndComesBack) {
    Start();
    for (const char* name : {"base_trains.xli", "base_objects.xli", "vv_station_set.xli"})
        std::filesystem::rename(game + "/" + name, game + "/" + name + ".off");
    Settle(2000);
    EXPECT_EQ(isVekDir, 0);
    ExpectXLIItems(false);
    ASSERT_EQ(UiRecMessageBoxes().size(), 1u);
    EXPECT_EQ(UiRecMessageBoxes()[0].text, LoadStringA(40031) + "\n" + game + "/");

    std::filesystem::rename(game + "/base_trains.xli.off", game + "/base_trains.xli");
    Settle(2000);
    EXPECT_EQ(isVekDir, 1);
    EXPECT_EQ(gAllXLI.size(), 1u);
    ExpectXLIItems(true);

    // The directory itself removed: no crash, no loop, told once.
    std::filesystem::remove_all(game);
    Settle(2000);
    Settle(2000);
    EXPECT_EQ(isVekDir, 0);
    EXPECT_EQ(UiRecMessageBoxes().size(), 2u);
    EXPECT_EQ(UiRecRunningTimers(), 0);
}

TEST_F(ShellWatching, AThousandChangesInASecondAreOneReload) {
    Start();
    UiRecMenuCommand(g_hMainWindow, kCmdXliInfo);
    for (int i = 0; i < 1000; ++i) {
        scratch.write("game/burst.xli", Demo("vv_station_set.xli") + std::string(i % 7, '\n'));
        if (i % 100 == 0) {
            UiRecPumpFds();
            UiRecAdvanceTime(1); // a millisecond of the burst
        }
    }
    EXPECT_EQ(gAllXLI.size(), 3u); // nothing read while the file is being written
    UiRecPumpFds();
    UiRecAdvanceTime(2000);
    EXPECT_EQ(gAllXLI.size(), 4u);
    EXPECT_EQ(UiRecRunningTimers(), 0);
}
