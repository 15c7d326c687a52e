// The XLI menu's dialogs and commands, driven through their procedures on the recording backend, on a copy of
// the demo game directory: the panel, the information dialog, the duplicate-ID check and dialog, the create
// dialog and the ID export, the mod check and Create and pack.
#include "app/tests/shell_test_support.h"
#include "catalogue/catalogue.h"
#include "compose/compose.h"
#include "compose/create_dialog.h"
#include "dialogs/dialogs.h"
#include "duplicates/doublet_dialog.h"
#include "duplicates/duplicates.h"
#include "install/gamedir.h"
#include "mods/mod_dialogs.h"
#include "platform/ui/recording/ui_recording.h"
#include "testing/test_support.h"
#include "viewer/viewer.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

namespace {

namespace fs = std::filesystem;

class XliDialogs : public ShellOnDemoGame {
  protected:
    void BeforeStart() override {
        gDubXLI.clear();
        NumDupObjects = 0;
    }
    void TearDown() override {
        ShellOnDemoGame::TearDown();
        itemCnt = 0;
    }
    UiHandle Open(unsigned command, unsigned templateId) {
        UiRecMenuCommand(g_hMainWindow, command);
        return UiRecFindDialog(templateId);
    }
    static std::vector<std::string> Texts(UiHandle dlg, std::initializer_list<int> ids) {
        std::vector<std::string> out;
        for (int id : ids)
            out.push_back(UiGetItemText(dlg, id));
        return out;
    }
};

TEST_F(XliDialogs, PanelShowsAnObjectAndAVehicleWithTheLabelsOfTheirClass) {
    const UiHandle dlg = Open(kCmdXliInfo, kResXliInfoDialog);
    ASSERT_NE(dlg, 0u);
    EXPECT_EQ(dlg, hwndXLIInfoDlg);
    EXPECT_EQ(UiGetCaption(dlg), "XLI INFO");
    EXPECT_EQ(GetCurrentDir() + "/", game + "scenes/xfiles/");
    EXPECT_EQ(UiRecListLines(dlg, kIdXliList),
              (std::vector<std::string>{"base_objects.xli", "base_trains.xli", "vv_station_set.xli"}));
    EXPECT_EQ(UiRecListLines(dlg, kIdXFileList),
              (std::vector<std::string>{"house.x", "signal.x", "tree.x", "signal.x"}));
    // The first model of the first file: a house.
    EXPECT_EQ(Texts(dlg, {4003, 4008, 4012, 4013, 4007}),
              (std::vector<std::string>{"base_objects.xli", "Demo_House", "2001", "0.400000", "HOUSE_TYPE"}));
    EXPECT_EQ(Texts(dlg, {4014, 4016, 4015, 4017, 4018, 4020, 4019, 4021}),
              (std::vector<std::string>{"Texturepath 1:", "scenes\\textures\\house.bmp",
                                        "Texturepath 2:", "scenes\\textures\\roof.bmp", "RGB-value 1:", "200",
                                        "RGB-value 2:", "100"}));
    EXPECT_EQ(Texts(dlg, {4009, 4010, 4011}), (std::vector<std::string>{"3", "10", "4"}));

    // The second file: its models replace the list, its first model (a locomotive) is shown.
    UiRecSelect(dlg, kIdXliList, 1);
    EXPECT_EQ(UiListGetSel(dlg, kIdXFileList), 0);
    EXPECT_EQ(Texts(dlg, {4008, 4012, 4007}), (std::vector<std::string>{"Demo_Loco", "1001", "ENGINE_TYPE"}));
    EXPECT_EQ(Texts(dlg, {4014, 4016, 4015, 4017, 4018, 4020, 4019, 4021}),
              (std::vector<std::string>{"Referencemodel:", "Demo_Loco_Ref", "not used:", "0.000000",
                                        "max. Speed:", "120", "max. Wagons:", "8"}));
    EXPECT_EQ(Texts(dlg, {4009, 4010, 4011}), (std::vector<std::string>{"3", "10", "3"}));
    UiRecSelect(dlg, kIdXFileList, 1);
    EXPECT_EQ(UiGetItemText(dlg, 4008), "Demo_Wagon");
}

TEST_F(XliDialogs, InformationDialogOpensOnceShowsModelsAndClosesEveryWay) {
    const UiHandle dlg = Open(kCmdXliInfo, kResXliInfoDialog);
    ASSERT_NE(dlg, 0u);
    UiRecMenuCommand(g_hMainWindow, kCmdXliInfo);
    EXPECT_EQ(UiRecFindDialog(kResXliInfoDialog), dlg); // one dialog only

    UiRecSelect(dlg, kIdXFileList, 1); // signal.x at 0.5
    UiRecClick(dlg, kIdShowModel);
    EXPECT_EQ(szFileName, "signal.x");
    EXPECT_EQ(gsvScale, "0.500000");
    EXPECT_FLOAT_EQ(ZoomFactor, -10.0f);
    EXPECT_TRUE(UiRecMessageBoxes().empty());

    // A missing X-file: the message, then the default model.
    fs::remove(game + "scenes/xfiles/tree.x");
    UiRecSelect(dlg, kIdXFileList, 2);
    UiRecClick(dlg, kIdShowModel);
    ASSERT_EQ(UiRecMessageBoxes().size(), 1u);
    EXPECT_EQ(UiRecMessageBoxes()[0].text, "X-file not found!");
    EXPECT_EQ(szFileName, "VekVoxa.x");
    EXPECT_EQ(gsvScale, "0.5");

    // The close box (Cancel) closes it; the template has no OK button, and Enter presses nothing.
    const UiHandle open = Open(kCmdXliInfo, kResXliInfoDialog);
    ASSERT_EQ(open, dlg);
    UiRecSelect(open, kIdXliList, 2);
    UiRecCloseBox(open);
    EXPECT_FALSE(UiIsWindow(open));
    EXPECT_EQ(hwndXLIInfoDlg, 0u);
    // A new one opens again on the first file.
    const UiHandle again = Open(kCmdXliInfo, kResXliInfoDialog);
    EXPECT_EQ(UiListGetSel(again, kIdXliList), 0);
}

TEST_F(XliDialogs, GameDirectoryChangesRefillOrCloseTheInformationDialogOnly) {
    const UiHandle info = Open(kCmdXliInfo, kResXliInfoDialog);
    const UiHandle dups = Open(kCmdDuplicateIds, kResXliInfoDialog);
    ASSERT_TRUE(info && dups && info != dups);
    UiRecSelect(info, kIdXliList, 2);

    // Accepted (the same directory again, with one file less): refilled on the first file.
    fs::remove(game + "vv_station_set.xli");
    UiRecSetFolderAnswer({game}, game.substr(0, game.size() - 1));
    UiRecMenuCommand(g_hMainWindow, kCmdGameDirectory);
    EXPECT_EQ(UiRecListLines(info, kIdXliList),
              (std::vector<std::string>{"base_objects.xli", "base_trains.xli"}));
    EXPECT_EQ(UiListGetSel(info, kIdXliList), 0);
    EXPECT_EQ(UiGetItemText(info, 4009), "2");
    EXPECT_EQ(UiRecListLines(dups, kIdXliList).size(), 2u); // the duplicate-ID dialog keeps what it showed

    // Rejected: the information dialog goes, the duplicate-ID dialog stays.
    UiRecSetFolderAnswer({scratch.path}, scratch.path.substr(0, scratch.path.size() - 1));
    UiRecMenuCommand(g_hMainWindow, kCmdGameDirectory);
    EXPECT_FALSE(UiIsWindow(info));
    EXPECT_TRUE(UiIsWindow(dups));
    EXPECT_FALSE(UiGetMenuItemState(g_hMainWindow, kCmdXliInfo).enabled);
}

TEST_F(XliDialogs, DuplicateCheckBrowsesTheGroupsInTheInterfaceLanguage) {
    const struct {
        UiLanguage language;
        const char* caption;
    } rows[] = {{UiLanguage::English, "XLI DUPLICATED IDs"},
                {UiLanguage::German, "XLI DOPPELTE IDs"},
                {UiLanguage::Portuguese, "XLI DUPLICADOS IDs"}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.caption);
        SetUiLanguage(row.language);
        const UiHandle dlg = Open(kCmdDuplicateIds, kResXliInfoDialog);
        ASSERT_NE(dlg, 0u);
        EXPECT_EQ(dlg, hwndXLIDoubletDlg);
        std::string caption;
        ASSERT_TRUE(Utf8ToAnsi(row.caption, caption));
        EXPECT_EQ(UiGetCaption(dlg), caption);
        EXPECT_EQ(UiRecListLines(dlg, kIdXliList), (std::vector<std::string>{"ID 1001", "ID 2001"}));
        EXPECT_EQ(UiGetItemText(dlg, 4009), "2");
        EXPECT_EQ(UiGetItemText(dlg, 4010), std::to_string(NumDupObjects));
        UiRecSelect(dlg, kIdXliList, 1);
        EXPECT_EQ(UiRecListLines(dlg, kIdXFileList), (std::vector<std::string>{"house.x", "house.x"}));
        UiRecSelect(dlg, kIdXFileList, 1);
        EXPECT_EQ(UiGetItemText(dlg, 4003), "vv_station_set.xli");
        UiRecCloseBox(dlg);
        EXPECT_FALSE(UiIsWindow(dlg));
    }
    EXPECT_TRUE(UiRecMessageBoxes().empty());
}

TEST_F(XliDialogs, NoDuplicatesGreysAndChecksTheItemForGood) {
    fs::remove(game + "vv_station_set.xli");
    fs::remove(game + "base_trains.xli");
    UiRecSetFolderAnswer({game}, game.substr(0, game.size() - 1));
    UiRecMenuCommand(g_hMainWindow, kCmdGameDirectory);
    gDubXLI = Catalogue(1); // what an earlier check left stays
    NumDupObjects = 7;
    // The item is greyed and checked before the message box shows.
    UiMenuItemState whileShown;
    MessageSink boxes = SetMessageSink(nullptr);
    SetMessageSink([&](const Message& m) {
        whileShown = UiGetMenuItemState(g_hMainWindow, kCmdDuplicateIds);
        boxes(m);
    });

    UiRecMenuCommand(g_hMainWindow, kCmdDuplicateIds);
    EXPECT_TRUE(whileShown.exists && !whileShown.enabled && whileShown.checked);
    EXPECT_EQ(UiRecFindDialog(kResXliInfoDialog), 0u);
    ASSERT_EQ(UiRecMessageBoxes().size(), 1u);
    EXPECT_EQ(UiRecMessageBoxes()[0].text, "No doublets found.");
    EXPECT_EQ(UiRecMessageBoxes()[0].caption, "");
    EXPECT_EQ(UiRecMessageBoxes()[0].icon, MsgIcon::None);
    EXPECT_EQ(gDubXLI.size(), 1u);
    EXPECT_EQ(NumDupObjects, 7);
    UiMenuItemState item = UiGetMenuItemState(g_hMainWindow, kCmdDuplicateIds);
    EXPECT_FALSE(item.enabled);
    EXPECT_TRUE(item.checked);

    // A valid directory enables the item again; the check mark stays.
    UiRecMenuCommand(g_hMainWindow, kCmdGameDirectory);
    item = UiGetMenuItemState(g_hMainWindow, kCmdDuplicateIds);
    EXPECT_TRUE(item.enabled);
    EXPECT_TRUE(item.checked);
}

TEST_F(XliDialogs, CreateDialogComposesAndWritesANewFile) {
    const UiHandle dlg = Open(kCmdXliCreate, kResXliCreateDialog);
    ASSERT_NE(dlg, 0u);
    EXPECT_EQ(UiGetCaption(dlg), "CREATE NEW XLI FILE");
    EXPECT_EQ(UiRecTabStops(dlg, 1011), std::vector<int>{32});

    UiRecClick(dlg, 1009); // Add: the house shown
    UiRecSelect(dlg, kIdXliList, 1);
    UiRecClick(dlg, 1012); // Add All of base_trains.xli
    EXPECT_EQ(UiRecListLines(dlg, 1011), (std::vector<std::string>{"2001\tDemo_House", "1001\tDemo_Loco",
                                                                   "1002\tDemo_Wagon", "1003\tDemo_Coach"}));
    EXPECT_EQ(itemCnt, 4);
    UiRecSelect(dlg, 1011, 2);
    UiRecClick(dlg, 1010); // Remove the wagon
    EXPECT_EQ(itemCnt, 3);
    EXPECT_EQ(UiRecListLines(dlg, 1011),
              (std::vector<std::string>{"2001\tDemo_House", "1001\tDemo_Loco", "1003\tDemo_Coach"}));

    // Refusals keep the dialog open with its selection and name.
    struct Refusal {
        std::string name;
        std::string message;
    };
    const Refusal refusals[] = {
        {"", LoadStringA(40023)},
        {"../escape.xli", LoadStringA(40023)},
        {"base_objects.xli", "Protection scheme violation!"},
        {"base_trains.xli", "Protection scheme violation!"},
        {"BASE_TRAINS.XLI", LoadStringA(40023)}, // not the extension ".xli": never read
        {"my_set", LoadStringA(40023)},
        {"Base_Trains.xli", LoadStringA(40024)}, // passes the guard; the file exists
    };
    for (const Refusal& r : refusals) {
        SCOPED_TRACE(r.name);
        const std::size_t before = UiRecMessageBoxes().size();
        const std::string trainsBefore = scratch.read("game/base_trains.xli");
        UiRecType(dlg, 4006, r.name);
        UiRecClick(dlg, 1000);
        ASSERT_EQ(UiRecMessageBoxes().size(), before + 1);
        EXPECT_EQ(UiRecMessageBoxes().back().text, r.message);
        EXPECT_TRUE(UiIsWindow(dlg));
        EXPECT_EQ(itemCnt, 3);
        EXPECT_EQ(UiGetItemText(dlg, 4006), r.name);
        EXPECT_EQ(scratch.read("game/base_trains.xli"), trainsBefore);
    }
    EXPECT_FALSE(fs::exists(scratch.path + "escape.xli"));

    // A name with characters that Windows-1252 cannot hold is refused, as compose refuses it: no "??.xli".
    UiRecTypeUnicode(dlg, 4006, "\xE6\x97\xA5\xE6\x9C\xAC.xli");
    EXPECT_EQ(UiGetItemText(dlg, 4006), "??.xli");
    const std::size_t before = UiRecMessageBoxes().size();
    UiRecClick(dlg, 1000);
    ASSERT_EQ(UiRecMessageBoxes().size(), before + 1);
    EXPECT_EQ(UiRecMessageBoxes().back().text, LoadStringA(40023));
    EXPECT_TRUE(UiIsWindow(dlg));
    EXPECT_FALSE(fs::exists(scratch.path + "game/??.xli"));

    UiRecType(dlg, 4006, "my_set.xli");
    UiRecClick(dlg, 1000);
    EXPECT_FALSE(UiIsWindow(dlg));
    EXPECT_EQ(itemCnt, 0);
    EXPECT_EQ(hwndXLICreateDlg, 0u);
    const std::string written = scratch.read("game/my_set.xli");
    EXPECT_EQ(written.substr(0, written.find("\r\n")), std::to_string(gNewXLI[0].Header[0]));
    EXPECT_NE(written.find("\r\n3\r\nHOUSE_TYPE\t2001\t"), std::string::npos);
    EXPECT_NE(written.find("PWAGON_TYPE\t1003\t"), std::string::npos);
    EXPECT_EQ(written.find("CWAGON_TYPE"), std::string::npos);
}

TEST_F(XliDialogs, ClosingTheCreateDialogForgetsItsSelection) {
    UiHandle dlg = Open(kCmdXliCreate, kResXliCreateDialog);
    UiRecClick(dlg, 1009);
    UiRecClick(dlg, 1009);
    UiRecCloseBox(dlg);
    EXPECT_EQ(itemCnt, 0);
    dlg = Open(kCmdXliCreate, kResXliCreateDialog);
    EXPECT_TRUE(UiRecListLines(dlg, 1011).empty());
    UiRecSelect(dlg, kIdXFileList, 1);
    UiRecClick(dlg, 1009);
    UiRecType(dlg, 4006, "one.xli");
    UiRecClick(dlg, 1000);
    const std::string written = scratch.read("game/one.xli");
    EXPECT_NE(written.find("\r\n1\r\nSIGN_TYPE\t2002\t"), std::string::npos);
    EXPECT_EQ(written.find("HOUSE_TYPE"), std::string::npos);
}

TEST_F(XliDialogs, WriteIDsToFileWritesTheExportIntoTheGameDirectory) {
    UiRecMenuCommand(g_hMainWindow, kCmdWriteIds);
    EXPECT_TRUE(UiRecMessageBoxes().empty());
    const std::string vox = scratch.read("game/vek_id.vox");
    EXPECT_EQ(vox.substr(0, vox.find("\r\n") + 2), "[base_objects.xli]\r\n");
    EXPECT_NE(vox.find("2001=Demo_House\r\n"), std::string::npos);
    EXPECT_NE(vox.find("[vv_station_set.xli]\r\n"), std::string::npos);

    // A place that cannot take the file (here a folder of that name): the box with the path; nothing else
    // changes.
    fs::remove(game + "vek_id.vox");
    fs::create_directory(game + "vek_id.vox");
    UiRecMenuCommand(g_hMainWindow, kCmdWriteIds);
    ASSERT_EQ(UiRecMessageBoxes().size(), 1u);
    EXPECT_NE(UiRecMessageBoxes()[0].text.find("vek_id.vox"), std::string::npos);
    EXPECT_TRUE(fs::is_directory(game + "vek_id.vox"));
}

TEST_F(XliDialogs, EveryDialogWorksOnACatalogueWithoutRecords) {
    gAllXLI.clear();
    NumObjects = 0;
    const UiHandle info = Open(kCmdXliInfo, kResXliInfoDialog);
    ASSERT_NE(info, 0u);
    EXPECT_EQ(UiListCount(info, kIdXliList), 0);
    UiRecClick(info, kIdShowModel);
    EXPECT_EQ(szFileName, "VekVoxa.x");
    const UiHandle create = Open(kCmdXliCreate, kResXliCreateDialog);
    UiRecClick(create, 1009);
    UiRecClick(create, 1012);
    UiRecClick(create, 4022);
    EXPECT_EQ(itemCnt, 0);
    UiRecMenuCommand(g_hMainWindow, kCmdDuplicateIds);
    UiRecMenuCommand(g_hMainWindow, kCmdWriteIds);
    EXPECT_EQ(UiRecMessageBoxes().size(), 1u); // "No doublets found."
}

} // namespace

namespace {

// The mod check from the XLI menu: the folder browser chooses the mod; its findings in one window, or a box.
TEST_F(XliDialogs, ModCheckListsTheFindingsOrSaysNothingWouldCollide) {
    EXPECT_TRUE(UiGetMenuItemState(g_hMainWindow, kCmdCheckMod).enabled);
    const std::string mod = scratch.path + "mod";
    fs::create_directories(mod + "/scenes/textures");
    // A clean mod: a new ID on the game's tree, with its checksum for this name.
    const std::string entry = "PLANT_TYPE\t9003\ttree.x\t0.5\tTree\r\n\t-\r\n\t-\r\n\t0\r\n\t0\r\n\t" +
                              std::to_string(CalcNewModelChecksum("mine.xli", "tree.x", game)) + "\r\n";
    const std::string header = std::to_string(CalcXLIChecksumFromPath("mine.xli")) + "\r\n1\r\n";
    scratch.write("mod/mine.xli", header + entry);
    const std::string cwd = GetCurrentDir();
    UiRecSetFolderAnswer({mod}, mod);
    UiRecMenuCommand(g_hMainWindow, kCmdCheckMod);
    ASSERT_EQ(UiRecFolderBrowses().size(), 1u);
    EXPECT_EQ(UiRecFolderBrowses()[0].title, "Please select the mod folder:");
    ASSERT_EQ(UiRecMessageBoxes().size(), 1u);
    EXPECT_EQ(UiRecMessageBoxes()[0].text, "Nothing would collide: the mod fits into the Vek directory.");
    EXPECT_EQ(UiRecMessageBoxes()[0].caption, "Mod check");
    EXPECT_EQ(UiRecFindDialog(kResModCheckDialog), 0u);
    EXPECT_EQ(GetCurrentDir(), cwd);

    // An ID of the game and a texture of other bytes.
    std::string clash = entry;
    clash.replace(clash.find("9003"), 4, "2003");
    scratch.write("mod/mine.xli", header + clash);
    scratch.write("mod/scenes/textures/TREE.dds", "other bytes");
    UiRecSetFolderAnswer({mod}, mod);
    UiRecMenuCommand(g_hMainWindow, kCmdCheckMod);
    const UiHandle dlg = UiRecFindDialog(kResModCheckDialog);
    ASSERT_NE(dlg, 0u);
    EXPECT_TRUE(UiRecIsVisible(dlg));
    EXPECT_EQ(UiGetCaption(dlg), "Mod check");
    EXPECT_EQ(UiRecListLines(dlg, kIdModFindings),
              (std::vector<std::string>{
                  "ID taken by the game\tmine.xli\t1\tbase_objects.xli:3",
                  "replaces a game file\tscenes/textures/TREE.dds\t\tscenes/textures/tree.dds"}));
    EXPECT_EQ(UiRecTabStops(dlg, kIdModFindings), (std::vector<int>{118, 258, 296}));
    UiRecClick(dlg, kUiIdOk);
    EXPECT_FALSE(UiIsWindow(dlg));

    // The game directory itself is no mod: a box, no window.
    UiRecSetFolderAnswer({game}, game.substr(0, game.size() - 1));
    UiRecMenuCommand(g_hMainWindow, kCmdCheckMod);
    EXPECT_EQ(UiRecMessageBoxes().back().text,
              "The mod folder must not be the Vek directory, lie inside it or hold it!\n" +
                  game.substr(0, game.size() - 1));
    EXPECT_EQ(UiRecFindDialog(kResModCheckDialog), 0u);
}

// Create and pack: the file is created as Create creates it, then packed where the save chooser says.
TEST_F(XliDialogs, CreateAndPackWritesTheFileThenItsZip) {
    const UiHandle dlg = Open(kCmdXliCreate, kResXliCreateDialog);
    ASSERT_NE(dlg, 0u);
    UiRecSelect(dlg, kIdXliList, 1);
    UiRecSelect(dlg, kIdXFileList, 1);
    UiRecClick(dlg, kIdAdd); // the wagon
    UiRecType(dlg, kIdXliName, "my_set.xli");
    UiRecSetSaveFileAnswer(scratch.path + "packed"); // ".zip" is added
    UiRecClick(dlg, kIdCreateAndPack);
    EXPECT_FALSE(UiIsWindow(dlg));
    EXPECT_TRUE(fs::exists(game + "my_set.xli"));
    ASSERT_EQ(UiRecSaveFileRequests().size(), 1u);
    EXPECT_EQ(UiRecSaveFileRequests()[0].title, "Save the mod as .zip");
    EXPECT_EQ(UiRecSaveFileRequests()[0].initialName, "my_set.zip");
    EXPECT_EQ(UiRecSaveFileRequests()[0].patterns, std::vector<std::string>{"*.zip"});
    ASSERT_EQ(UiRecMessageBoxes().size(), 1u);
    EXPECT_EQ(UiRecMessageBoxes()[0].text, "Mod packed:\n" + scratch.path + "packed.zip");
    EXPECT_GT(fs::file_size(scratch.path + "packed.zip"), 0u);

    // A file whose models need a missing texture is created, and the pack refused with the list.
    const UiHandle again = Open(kCmdXliCreate, kResXliCreateDialog);
    UiRecClick(again, kIdAdd); // the house, whose roof texture the demo lacks
    UiRecType(again, kIdXliName, "houses.xli");
    UiRecSetSaveFileAnswer(scratch.path + "houses.zip");
    UiRecClick(again, kIdCreateAndPack);
    EXPECT_TRUE(fs::exists(game + "houses.xli"));
    EXPECT_FALSE(fs::exists(scratch.path + "houses.zip"));
    EXPECT_EQ(UiRecMessageBoxes().back().text,
              "These files of the mod are missing (nothing written):\n"
              "scenes/TEXTURES/ROOF.DDS (missing): houses.xli:1 (ID 2001, Demo_House)");
}

} // namespace
