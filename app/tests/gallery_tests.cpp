// The gallery window through the main menu on the recording backend, on a copy of the demo game directory:
// the tiles and their texts, the search and the two choices with the count line, the pictures from the
// background work (drawn, then found in the cache), the failed tiles' notes, Enter, and the refill and close
// that command 1002 brings.
#include "app/tests/shell_test_support.h"
#include "catalogue/catalogue.h"
#include "gallery/gallery.h"
#include "install/gamedir.h"
#include "platform/ui/recording/ui_recording.h"
#include "testing/test_support.h"
#include "viewer/viewer.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace {

namespace fs = std::filesystem;

class Gallery : public ShellOnDemoGame {
  protected:
    void BeforeStart() override { SetGalleryCacheDir(scratch.path + "cache/"); }
    void TearDown() override {
        CloseGallery();
        ShellOnDemoGame::TearDown();
    }
    UiHandle Open() {
        UiRecMenuCommand(g_hMainWindow, kCmdGallery);
        return UiRecFindDialog(kResGalleryDialog);
    }
    // The pictures' work finished and its results received, as the event loop would receive them.
    static void Settle() {
        WaitForGalleryPictures();
        UiRecDeliverPosted();
    }
    static std::vector<std::string> Shown(UiHandle g) {
        std::vector<std::string> out;
        for (const UiRecTile& t : UiRecTiles(g, kIdGalleryTiles))
            if (!t.hidden) out.push_back(t.text);
        return out;
    }
    static int IndexOf(UiHandle g, const std::string& text) {
        const std::vector<UiRecTile> tiles = UiRecTiles(g, kIdGalleryTiles);
        for (std::size_t i = 0; i < tiles.size(); ++i)
            if (tiles[i].text == text) return static_cast<int>(i);
        return -1;
    }
    static bool HaveDevice() {
        GfxWindow w;
        w.clientWidth = w.clientHeight = 8;
        GfxDevice* d = CreateDevice(w);
        ReleaseDevice(d);
        return d != nullptr;
    }
};

TEST_F(Gallery, LastXliItemOpensOneResizableWindowThatASecondChoiceRaises) {
    EXPECT_TRUE(UiGetMenuItemState(g_hMainWindow, kCmdGallery).enabled);
    const UiHandle g = Open();
    ASSERT_NE(g, 0u);
    EXPECT_TRUE(UiRecIsVisible(g));
    EXPECT_EQ(UiGetCaption(g), "Gallery");
    EXPECT_EQ(UiRecTilePictureSize(g, kIdGalleryTiles), kGalleryPictureSize);
    EXPECT_EQ(Open(), g);
    EXPECT_EQ(hwndGallery, g);
    const UiDialogTemplate* t = UiGetResources().dialog(kResGalleryDialog);
    ASSERT_NE(t, nullptr);
    EXPECT_TRUE(t->resizable);
    // The close box ends it; the menu opens a new one.
    UiRecCloseBox(g);
    EXPECT_FALSE(UiIsWindow(g));
    const UiHandle again = Open();
    EXPECT_NE(again, g);
    EXPECT_TRUE(UiIsWindow(again));
}

TEST_F(Gallery, TilesInCatalogueOrderFilteredBySearchClassAndFileWithTheCount) {
    const UiHandle g = Open();
    EXPECT_EQ(Shown(g), (std::vector<std::string>{"Demo_House (2001)", "Demo_Signal (2002)",
                                                  "Demo_Tree (2003)", "Demo_Lamp (2004)", "Demo_Loco (1001)",
                                                  "Demo_Wagon (1002)", "Demo_Coach (1003)", "Big_Loco (1001)",
                                                  "Big_House (2001)", "Small_Tree (3001)"}));
    EXPECT_EQ(UiGetItemText(g, kIdGalleryCount), "10 of 10 models shown");
    EXPECT_EQ(UiRecListLines(g, kIdGalleryClass),
              (std::vector<std::string>{"all classes", "vehicles", "objects"}));
    EXPECT_EQ(UiRecListLines(g, kIdGalleryFile),
              (std::vector<std::string>{"all XLI files", "base_objects.xli", "base_trains.xli",
                                        "vv_station_set.xli"}));

    int vehicles = 0;
    for (const xlimodels& r : gAllXLI)
        for (const xlimodel& m : r.Models)
            vehicles += m.isObject ? 0 : 1;
    ASSERT_GT(vehicles, 0);

    const struct {
        const char* search;
        int classChoice, fileChoice;
        std::vector<std::string> shown; // empty: only the count is checked
        int count;
    } cases[] = {
        {"loco", 0, 0, {"Demo_Loco (1001)", "Big_Loco (1001)"}, 2},       // part of the name, any case
        {"200", 0, 0, {}, 5},                                             // part of the ID
        {"WAGON.X", 0, 0, {"Demo_Wagon (1002)", "Demo_Coach (1003)"}, 2}, // the X-file's name
        {"", 1, 0, {}, vehicles},
        {"", 2, 0, {}, 10 - vehicles},
        {"", 0, 3, {"Big_Loco (1001)", "Big_House (2001)", "Small_Tree (3001)"}, 3},
        {"house", 0, 3, {"Big_House (2001)"}, 1},
        {"house", 1, 0, {}, 0},
        {"nothing like it", 0, 0, {}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.search) + " " + std::to_string(c.classChoice) + " " +
                     std::to_string(c.fileChoice));
        UiRecSelect(g, kIdGalleryClass, c.classChoice);
        UiRecSelect(g, kIdGalleryFile, c.fileChoice);
        UiRecType(g, kIdGallerySearch, c.search);
        if (!c.shown.empty()) {
            EXPECT_EQ(Shown(g), c.shown);
        }
        EXPECT_EQ(static_cast<int>(Shown(g).size()), c.count);
        EXPECT_EQ(UiGetItemText(g, kIdGalleryCount), std::to_string(c.count) + " of 10 models shown");
    }
}

TEST_F(Gallery, EnterOnATileShowsItsModelAtItsXliScale) {
    const UiHandle g = Open();
    const int lamp = IndexOf(g, "Demo_Lamp (2004)");
    ASSERT_GE(lamp, 0);
    UiRecActivate(g, kIdGalleryTiles, lamp);
    EXPECT_EQ(gsvScale, "0.250000");
    EXPECT_NE(g_pMesh, nullptr);
    EXPECT_EQ(fs::path(GetCurrentDir()).filename(), "xfiles");
    // A hidden tile cannot be activated.
    UiRecType(g, kIdGallerySearch, "tree");
    UiRecActivate(g, kIdGalleryTiles, IndexOf(g, "Demo_House (2001)"));
    EXPECT_EQ(gsvScale, "0.250000");
    UiRecActivate(g, kIdGalleryTiles, IndexOf(g, "Small_Tree (3001)"));
    EXPECT_EQ(gsvScale, "0.300000");
    EXPECT_TRUE(UiRecMessageBoxes().empty());
}

TEST_F(Gallery, PicturesArriveFromTheBackgroundAndASecondOpeningFindsThemKept) {
    if (!HaveDevice()) VV_SKIP_WITHOUT_GL("the pictures are drawn on a headless device");
    UiHandle g = Open();
    Settle();
    for (const UiRecTile& t : UiRecTiles(g, kIdGalleryTiles)) {
        SCOPED_TRACE(t.text);
        EXPECT_EQ(t.pictureWidth, kGalleryPictureSize);
        EXPECT_EQ(t.note, "");
    }
    std::size_t kept = 0;
    for (const auto& e : fs::directory_iterator(scratch.path + "cache"))
        kept += e.path().extension() == ".png" ? 1 : 0;
    EXPECT_EQ(kept, 5u); // one per distinct X-file

    // The second opening finds every picture in the cache (not drawn again: the folder does not change).
    const auto before = fs::last_write_time(scratch.path + "cache");
    UiRecCloseBox(g);
    g = Open();
    Settle();
    for (const UiRecTile& t : UiRecTiles(g, kIdGalleryTiles)) {
        EXPECT_EQ(t.pictureWidth, kGalleryPictureSize) << t.text;
    }
    EXPECT_EQ(fs::last_write_time(scratch.path + "cache"), before);
}

TEST_F(Gallery, TileWithoutPictureSaysWhyAndACacheThatCannotBeWrittenIsNoError) {
    if (!HaveDevice()) VV_SKIP_WITHOUT_GL("the pictures are drawn on a headless device");
    // The cache's folder cannot be made (a file stands where its parent would be).
    std::ofstream(scratch.path + "file") << "x";
    SetGalleryCacheDir(scratch.path + "file/cache/");
    xlimodel missing = gAllXLI[0].Models[0];
    missing.DispName = "Lost";
    missing.ID = 9001;
    missing.XFile = "lost.x";
    xlimodel none = missing;
    none.DispName = "Nameless";
    none.ID = 9002;
    none.XFile.clear();
    gAllXLI[0].Models.push_back(missing);
    gAllXLI[0].Models.push_back(none);
    const UiHandle g = Open();
    Settle();
    const std::vector<UiRecTile> tiles = UiRecTiles(g, kIdGalleryTiles);
    ASSERT_EQ(tiles.size(), 12u);
    for (const UiRecTile& t : tiles) {
        SCOPED_TRACE(t.text);
        if (t.text == "Lost (9001)" || t.text == "Nameless (9002)") {
            EXPECT_EQ(t.pictureWidth, 0);
            EXPECT_EQ(t.note.rfind("No picture: ", 0), 0u);
            EXPECT_GT(t.note.size(), 14u);
        } else {
            EXPECT_EQ(t.pictureWidth, kGalleryPictureSize);
            EXPECT_EQ(t.note, "");
        }
    }
    EXPECT_EQ(UiGetItemText(g, kIdGalleryCount), "12 of 12 models shown");
    EXPECT_TRUE(UiRecMessageBoxes().empty());
}

TEST_F(Gallery, EmptyCatalogueGivesAnEmptyGallery) {
    for (xlimodels& r : gAllXLI)
        r.Models.clear();
    const UiHandle g = Open();
    ASSERT_NE(g, 0u);
    EXPECT_TRUE(UiRecTiles(g, kIdGalleryTiles).empty());
    EXPECT_EQ(UiGetItemText(g, kIdGalleryCount), "0 of 0 models shown");
    UiRecType(g, kIdGallerySearch, "x");
    EXPECT_EQ(UiGetItemText(g, kIdGalleryCount), "0 of 0 models shown");
    Settle();
}

TEST_F(Gallery, GameDirectoryChangesAndCatalogueReloadsRefillOrCloseTheGallery) {
    const UiHandle g = Open();
    UiRecType(g, kIdGallerySearch, "demo");
    EXPECT_EQ(UiGetItemText(g, kIdGalleryCount), "7 of 10 models shown");

    // Accepted (the same directory with one file less): the new catalogue, the search kept.
    fs::remove(game + "vv_station_set.xli");
    UiRecSetFolderAnswer({game}, game.substr(0, game.size() - 1));
    UiRecMenuCommand(g_hMainWindow, kCmdGameDirectory);
    ASSERT_TRUE(UiIsWindow(g));
    EXPECT_EQ(UiRecTiles(g, kIdGalleryTiles).size(), 7u);
    EXPECT_EQ(UiRecListLines(g, kIdGalleryFile),
              (std::vector<std::string>{"all XLI files", "base_objects.xli", "base_trains.xli"}));
    EXPECT_EQ(UiGetItemText(g, kIdGalleryCount), "7 of 7 models shown");
    Settle();

    // An XLI file that comes back on disk: the catalogue is read again and the gallery with it.
    fs::copy_file(std::string(VV_SOURCE_DIR) + "/samples/game/vv_station_set.xli",
                  game + "vv_station_set.xli");
    ReloadCatalogue();
    EXPECT_EQ(UiRecTiles(g, kIdGalleryTiles).size(), 10u);
    EXPECT_EQ(UiGetItemText(g, kIdGalleryCount), "7 of 10 models shown");
    Settle();

    // Rejected: the gallery goes and its item is greyed.
    UiRecSetFolderAnswer({scratch.path}, scratch.path.substr(0, scratch.path.size() - 1));
    UiRecMenuCommand(g_hMainWindow, kCmdGameDirectory);
    EXPECT_FALSE(UiIsWindow(g));
    EXPECT_FALSE(UiGetMenuItemState(g_hMainWindow, kCmdGallery).enabled);
}

TEST_F(Gallery, ClosingTheGalleryOrTheProgramStopsThePictures) {
    UiHandle g = Open();
    UiRecCloseBox(g); // at once: the work stops, and what it had posted is dropped
    EXPECT_FALSE(UiIsWindow(g));
    UiRecDeliverPosted();
    g = Open();
    UiRecCloseBox(g_hMainWindow);
    EXPECT_FALSE(UiIsWindow(g));
    UiRecDeliverPosted();
    EXPECT_EQ(MainLoop, 0u);
}

} // namespace
