// What the shell's tests on the recording backend share: the program started on a copy of the demo game
// directory, with a settings folder of its own.
#pragma once

#include "app/shell.h"
#include "platform/ui/recording/ui_recording.h"
#include "testing/test_support.h"
#include "viewer/viewer.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

class ShellOnDemoGame : public ::testing::Test {
  protected:
    ScratchDir scratch;
    std::string game; // the copy of the demo game directory, ending with '/'

    // What a suite sets before the program starts.
    virtual void BeforeStart() {}

    void SetUp() override {
        SetUiLanguage(UiLanguage::English);
        UiRecReset();
        UiRouteMessagesToBoxes();
        game = scratch.path + "game/";
        std::filesystem::copy(std::string(VV_SOURCE_DIR) + "/samples/game", game,
                              std::filesystem::copy_options::recursive);
        std::filesystem::create_directories(scratch.path + "config");
        setenv("XDG_CONFIG_HOME", (scratch.path + "config").c_str(), 1);
        ShellOptions options;
        options.programDir = VV_PROGRAM_DIR;
        options.startDir = scratch.path;
        options.gameDir = game.substr(0, game.size() - 1);
        szTitle = "Vek Voxa 1.0.0.7";
        MainLoop = 1;
        BeforeStart();
        ASSERT_EQ(InitInstance(options), 1);
        ASSERT_TRUE(UiRecMessageBoxes().empty());
    }
    void TearDown() override {
        ReleaseViewer();
        SetMessageSink(nullptr);
        UiRecReset();
        unsetenv("XDG_CONFIG_HOME");
    }
};
