// The new catalogue: checksums, the name checks and the guard, the models found again, and Create.
#include "compose/compose.h"
#include "testing/test_support.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

xlimodel Model(const std::string& file, std::int32_t id, const std::string& xfile, bool isObject) {
    xlimodel m;
    m.xliFile = file;
    m.VekType = isObject ? "HOUSE_TYPE" : "ENGINE_TYPE";
    m.isObject = isObject;
    m.ID = id;
    m.XFile = xfile;
    m.Scale = 0.5f;
    m.DispName = file + "_" + std::to_string(id);
    m.Checksum = 1;
    if (isObject) {
        m.TexturePath1 = "t1";
        m.RGBValue1 = "200";
        m.RefModel = "stray"; // not the class's field: never copied
    } else {
        m.RefModel = "ref";
        m.MaxSpeed = 120;
    }
    return m;
}

Catalogue MakeCatalogue() {
    Catalogue c(2);
    c[0].xliFile = "first.xli";
    c[0].Models = {Model("first.xli", 500, "abc.x", false), Model("first.xli", 501, "abc.x", true)};
    c[1].xliFile = "second.xli";
    c[1].Models = {
        Model("second.xli", 500, "other.x", true)}; // shares ID 500 with the first file's first model
    for (xlimodels& r : c) {
        r.NumXLI = 2;
        r.NumModels = static_cast<std::int32_t>(r.Models.size());
    }
    return c;
}

lbXliItem Pick(const std::string& file, int position, int id) {
    lbXliItem item;
    item.xliFile = file;
    item.position = position;
    item.ID = id;
    return item;
}

// A game directory with scenes/xfiles/abc.x of 12345 bytes.
struct GameDir : ScratchDir {
    GameDir() {
        std::filesystem::create_directories(path + "scenes/xfiles");
        write("scenes/xfiles/abc.x", std::string(12345, 'x'));
    }
};

} // namespace

TEST(Assembly, ChecksumsOfTheWorkedExample) {
    GameDir game;
    EXPECT_EQ(CalcNewModelChecksum("abc.xli", "abc.x", game.path), 668215);
    EXPECT_EQ(CalcNewModelChecksum("abc.xli", "missing.x", game.path),
              452931 + CalcModelChecksum(CalcAsciiSum("missing.x") + 1) - 1 + 1337);
    std::filesystem::remove(game.path + "scenes/xfiles/abc.x");
    EXPECT_EQ(CalcNewModelChecksum("abc.xli", "abc.x", game.path), 665869);
    EXPECT_EQ(CalcNewModelChecksum("abc.xli", "", game.path), 452931 + 2 - 1 + 1337); // the directory itself
}

TEST(Assembly, NamesThatAreRefused) {
    GameDir game;
    const Catalogue c = MakeCatalogue();
    const lbXliItem picks[] = {Pick("first.xli", 0, 500)};
    struct Row {
        std::string name;
        const char* message; // nullptr: accepted
        MsgIcon icon;
    } rows[] = {
        {"", "Please enter a filename.\nVek recognises only filenames with the extension .xli",
         MsgIcon::None},
        {".", "Please enter a filename.\nVek recognises only filenames with the extension .xli",
         MsgIcon::None},
        {"..", "Please enter a filename.\nVek recognises only filenames with the extension .xli",
         MsgIcon::None},
        {"../up.xli", "Please enter a filename.\nVek recognises only filenames with the extension .xli",
         MsgIcon::None},
        {"sub\\a.xli", "Please enter a filename.\nVek recognises only filenames with the extension .xli",
         MsgIcon::None},
        {"\x81.xli", "Please enter a filename.\nVek recognises only filenames with the extension .xli",
         MsgIcon::None},
        {"base_objects.xli", "Protection scheme violation!", MsgIcon::Stop},
        {"base_trains.xli", "Protection scheme violation!", MsgIcon::Stop},
        {"base2.xli", "Protection scheme violation!", MsgIcon::Stop},
        // A name that does not end in exactly ".xli" is a file neither the game nor the loader reads.
        {"base2", "Please enter a filename.\nVek recognises only filenames with the extension .xli",
         MsgIcon::None},
        {"my_set", "Please enter a filename.\nVek recognises only filenames with the extension .xli",
         MsgIcon::None},
        {"PACOTE.XLI", "Please enter a filename.\nVek recognises only filenames with the extension .xli",
         MsgIcon::None},
        {"a.xli.bak", "Please enter a filename.\nVek recognises only filenames with the extension .xli",
         MsgIcon::None},
        {"xli", "Please enter a filename.\nVek recognises only filenames with the extension .xli",
         MsgIcon::None},
        {"2esab.xli", "Protection scheme violation!", MsgIcon::Stop}, // same characters, same sum
        {"C:base2.xli", "Protection scheme violation!", MsgIcon::Stop},
        {"BASE2.xli", nullptr, MsgIcon::None},
        {"old.models.xli", nullptr, MsgIcon::None},
        {"K\xF6ln.xli", nullptr, MsgIcon::None},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        MessageRecorder recorder;
        const Catalogue result = IniXLINewModelsStruct(c, picks, 1, r.name, game.path);
        if (!r.message) {
            ASSERT_EQ(result.size(), 1u);
            EXPECT_EQ(result[0].xliFile, r.name); // kept as typed, no extension added
            EXPECT_TRUE(recorder.messages.empty());
            continue;
        }
        EXPECT_TRUE(result.empty());
        ASSERT_EQ(recorder.messages.size(), 1u);
        EXPECT_EQ(recorder.messages[0].text, r.message);
        EXPECT_EQ(recorder.messages[0].caption, "");
        EXPECT_EQ(recorder.messages[0].icon, r.icon);
    }
}

TEST(Assembly, ModelsAreFoundByFilePositionAndIdThenById) {
    GameDir game;
    const Catalogue c = MakeCatalogue();
    MessageRecorder recorder;
    const lbXliItem picks[] = {
        Pick("second.xli", 0, 500), // exactly this one, although first.xli holds ID 500 earlier
        Pick("first.xli", 1, 501),  Pick("first.xli", 1, 501), // twice: twice, with equal checksums
        Pick("gone.xli", 3, 500),  // its file is gone: the first model with ID 500
        Pick("first.xli", 0, 777), // nothing with ID 777: left out
    };
    const Catalogue n = IniXLINewModelsStruct(c, picks, 5, "abc.xli", game.path);
    ASSERT_EQ(n.size(), 1u);
    const xlimodels& r = n[0];
    EXPECT_EQ(r.NumXLI, 1);
    EXPECT_EQ(r.Header[0], 888260);
    EXPECT_EQ(r.Header[1], 4);
    ASSERT_EQ(r.NumModels, 4);
    ASSERT_EQ(r.Models.size(), 4u);
    EXPECT_EQ(r.Models[0].xliFile, "second.xli"); // the source's file name, not the new one
    EXPECT_EQ(r.Models[0].XFile, "other.x");
    EXPECT_EQ(r.Models[1].Checksum, 668215);
    EXPECT_EQ(r.Models[2].Checksum, 668215);
    EXPECT_EQ(r.Models[1].RefModel, ""); // an object's vehicle field is not copied
    EXPECT_EQ(r.Models[1].RGBValue1, "200");
    EXPECT_EQ(r.Models[3].xliFile, "first.xli");
    EXPECT_EQ(r.Models[3].MaxSpeed, 120);
    ASSERT_EQ(recorder.messages.size(), 1u);
    EXPECT_EQ(recorder.messages[0].text, "1 model(s) could no longer be found and were left out.");
    EXPECT_EQ(recorder.messages[0].caption, "");
    EXPECT_EQ(recorder.messages[0].icon, MsgIcon::Exclamation);

    // An empty selection gives a record without models.
    const Catalogue none = IniXLINewModelsStruct(c, picks, 0, "abc.xli", game.path);
    ASSERT_EQ(none.size(), 1u);
    EXPECT_EQ(none[0].NumModels, 0);
    EXPECT_EQ(none[0].Header[1], 0);
}

TEST(Assembly, CreateWritesOnlyANewFile) {
    GameDir game;
    const Catalogue c = MakeCatalogue();
    const lbXliItem picks[] = {Pick("first.xli", 1, 501)};
    MessageRecorder recorder;
    EXPECT_EQ(CreateNewXli(c, picks, 1, "abc.xli", game.path), CreateResult::Written);
    EXPECT_TRUE(recorder.messages.empty());
    const std::string written = game.read("abc.xli");
    EXPECT_EQ(written, FormatXliFile(gNewXLI[0]));
    EXPECT_NE(written.find("\t668215\r\n"), std::string::npos);

    // The same name again (in other letters' case too): 40024, the file stays.
    EXPECT_EQ(CreateNewXli(c, picks, 0, "ABC.xli", game.path), CreateResult::Existed);
    EXPECT_EQ(game.read("abc.xli"), written);
    EXPECT_EQ(recorder.messages.back().text, "File already exists!\nPlease use another name.");

    // A refused name writes nothing and leaves gNewXLI empty.
    EXPECT_EQ(CreateNewXli(c, picks, 1, "base2.xli", game.path), CreateResult::Refused);
    EXPECT_TRUE(gNewXLI.empty());
    EXPECT_FALSE(FileExists(game.path + "base2.xli"));

    // A game directory that is gone: the write fails and says why.
    EXPECT_EQ(CreateNewXli(c, picks, 1, "new.xli", game.path + "gone/"), CreateResult::Failed);
    EXPECT_EQ(recorder.messages.back().caption, "Problem writing file!");
}
