// GetInstallPathByUser against a stand-in for the UI layer's folder chooser.
#include "install/gamedir.h"
#include "platform/sys/sys.h"

#include <gtest/gtest.h>

#include <climits>

namespace {

// What the stand-in chooser saw, and what its user does.
struct Chooser {
    std::string title, openedOn;
    std::string pick;      // the folder the user selects and confirms; empty: cancel
    UiFolderStatus status; // the callback's answer for it
} chooser;

} // namespace

bool UiBrowseForFolder(UiHandle, std::string_view ansiTitle, std::string& nativePath,
                       const UiFolderCallback& onSelect) {
    chooser.title = std::string(ansiTitle);
    chooser.openedOn = nativePath;
    if (chooser.pick.empty()) return false;
    chooser.status = onSelect(chooser.pick);
    nativePath = chooser.pick;
    return true;
}

TEST(GetInstallPathByUser, ConfirmedFolderEndsWithASeparatorAndCancelKeepsTheBuffer) {
    SetUiLanguage(UiLanguage::English);
    struct Case {
        std::string pick;
        int result;
        std::string after;
    };
    const std::string tooLong = "/" + std::string(PATH_MAX, 'a');
    const Case cases[] = {
        {"", 0, "/games/vek/"}, // cancelled
        {"/", 1, "/"},          // the root stays "/"
        {"/home/u/Vek", 1, "/home/u/Vek/"},
        {"/home/u/K\xC3\xB6ln", 1, "/home/u/K\xF6ln/"}, // held as Windows-1252
        {"/home/u/\xE5\x90\x8D", 0, "/games/vek/"},     // no Windows-1252 form: refused
        {tooLong, 0, "/games/vek/"},                    // never cut short
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pick.substr(0, 40));
        chooser = {};
        chooser.pick = c.pick;
        std::string dir = "/games/vek/";
        EXPECT_EQ(GetInstallPathByUser(dir, 0), c.result);
        EXPECT_EQ(dir, c.after);
        EXPECT_EQ(chooser.title, "Please select a Vek directory!");
        EXPECT_EQ(chooser.openedOn, "/games/vek");
        // The status line shows the folder, or why it cannot be taken when Windows-1252 cannot hold it.
        std::string ansi;
        if (!c.pick.empty()) {
            EXPECT_EQ(chooser.status.statusText,
                      Utf8ToAnsi(c.pick, ansi)
                          ? c.pick
                          : "'" + c.pick +
                                "' holds characters outside Windows-1252, which Vek Voxa's "
                                "paths cannot hold");
        }
    }
}
