// The shared rules of a game directory: the texture rule of its X-files, and the validator of its XLI files.
#include "catalogue/validator.h"

#include "testing/test_support.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

TEST(GetTexturePath, RewritesTheGamesNamesToItsDdsFiles) {
    struct Case {
        const char* name;
        const char* path;
    } cases[] = {
        {"scenes\\textures\\wagon_01.bmp", "..\\TEXTURES\\WAGON_01.DDS"},
        {"C:\\Games\\Scenes\\Tex\\Roof.Bmp",
         "..\\TEX\\ROOF.DDS"}, // marker in any case; drive and dirs dropped
        {"scenes\\textures\\a.bmp.bmp", "..\\TEXTURES\\A.DDS.DDS"}, // every ".BMP"
        {"scenes\\textures\\a.BMPX", "..\\TEXTURES\\A.DDSX"},
        {"scenes\\textures\\a.dds", "..\\TEXTURES\\A.DDS"},
        {"scenes\\textures\\a.tga", "..\\TEXTURES\\A.TGA"},
        {"old_scenes\\scenes\\t.bmp", "..\\SCENES\\T.DDS"},               // the first occurrence counts
        {"scenes\\textures\\x.bmp \t", "..\\TEXTURES\\X.DDS"},            // white space at the end stripped
        {"scenes\\\\textures\\\\x.bmp", "..\\\\TEXTURES\\\\X.DDS"},       // doubled separators stay doubled
        {"scenes\\textures\\\xe4pfel.bmp", "..\\TEXTURES\\\xc4PFEL.DDS"}, // Windows-1252 letters upper-cased
        // Without the marker: the name as written, upper-cased, ".BMP" replaced, relative to the X-file.
        {"roof.bmp", "ROOF.DDS"},
        {"tex\\roof.bmp", "TEX\\ROOF.DDS"},
        {"scenes/textures/roof.bmp", "SCENES/TEXTURES/ROOF.DDS"},
        {"scenesX\\roof.bmp", "SCENESX\\ROOF.DDS"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(GetTexturePath(c.name), c.path);
    }
    // No length limit: a long name is resolved whole.
    const std::string longName = "scenes\\" + std::string(400, 'a') + ".bmp";
    EXPECT_EQ(GetTexturePath(longName), "..\\" + std::string(400, 'A') + ".DDS");
}

// A triangle whose one material names the texture `texture`, as a text .x file.
std::string TexturedTriangle(const std::string& texture) {
    return "xof 0303txt 0032\nMesh {\n3;\n0;0;0;,\n1;0;0;,\n0;1;0;;\n1;\n3;0,1,2;;\nMeshMaterialList "
           "{\n1;\n1;\n0;;\n"
           "Material {\n1.0;1.0;1.0;1.0;;\n0.0;\n0.0;0.0;0.0;;\n0.0;0.0;0.0;;\nTextureFilename {\n\"" +
           texture + "\";\n}\n}\n}\n}\n";
}

struct Game {
    ScratchDir dir;
    Catalogue catalogue;
    std::vector<std::int32_t> stored;
    // Loads the directory as the loader does (which makes it current), then validates it from elsewhere: the
    // validator resolves every path from the game directory and leaves the current directory alone.
    std::vector<XliFinding> Validate() {
        MessageRecorder quiet;
        std::int32_t numObjects = 0;
        catalogue = IniXLIModelsStruct(dir.path, numObjects, &stored);
        std::filesystem::current_path("/");
        std::vector<XliFinding> findings = ValidateCatalogue(dir.path, catalogue, stored);
        EXPECT_EQ(std::filesystem::current_path(), "/");
        return findings;
    }
};

std::vector<std::string> Lines(const std::vector<XliFinding>& findings) {
    std::vector<std::string> lines;
    for (const XliFinding& f : findings)
        lines.push_back(f.file + ":" + std::to_string(f.entry) + " " + GetXliFindingKindName(f.kind) + " " +
                        f.reason);
    return lines;
}

TEST(ValidateCatalogue, JudgesEntriesTheirXFilesAndTextures) {
    Game game;
    std::filesystem::create_directories(game.dir.path + "Scenes/XFiles");
    std::filesystem::create_directories(game.dir.path + "Scenes/Textures");
    game.dir.write("Scenes/XFiles/found.x", TexturedTriangle("scenes\\textures\\roof.bmp"));
    game.dir.write("Scenes/XFiles/gone.x", TexturedTriangle("scenes\\textures\\gone.bmp"));
    game.dir.write("Scenes/Textures/Roof.dds", "any");
    game.dir.write("Scenes/XFiles/broken.x", "xof 0303txt 0032\nMesh {\n");
    const std::int32_t found = CalcNewModelChecksum("a.xli", "found.x", game.dir.path);
    const std::int32_t gone = CalcNewModelChecksum("a.xli", "gone.x", game.dir.path);
    // Entry 3 turns into an object at its display name, so its field 5 is TexturePath1, read as empty:
    // "K\xC5\x81" holds U+0141. Its line holds two type words and is counted twice: the second count is a
    // lost entry.
    game.dir.write("a.xli", std::to_string(CalcXLIChecksumFromPath("a.xli")) +
                                "\r\n3\r\nENGINE_TYPE 7 found.x 1 Found r 0 1 2 " + std::to_string(found) +
                                "\r\nENGINE_TYPE 8 gone.x 1 Gone r 0 1 2 " + std::to_string(gone) +
                                "\r\nENGINE_TYPE 7 broken.x 1 HOUSE_TYPE K\xC5\x81 b c d 5\r\n");
    const std::vector<XliFinding> findings = game.Validate();
    const std::vector<std::string> want = {
        "a.xli:1 duplicate-id the ID 7 is also in a.xli:3",
        "a.xli:2 missing-texture gone.x names the texture scenes\\textures\\gone.bmp, which resolves to "
        "..\\TEXTURES\\GONE.DDS (not found)",
        "a.xli:3 emptied-field TexturePath1 was read as empty: its text holds a character above U+00FF, or "
        "bytes that are not UTF-8",
        "a.xli:3 entry-checksum the entry holds 5, this file's name and the X-file's size give " +
            std::to_string(CalcNewModelChecksum("a.xli", "broken.x", game.dir.path)),
        "a.xli:3 bad-xfile broken.x: line 3: unexpected end of file where an integer was expected",
        "a.xli:3 duplicate-id the ID 7 is also in a.xli:1",
        "a.xli:4 lost-entry counted by its type word but not read (an incomplete entry, or a type word the "
        "reader does not see)",
    };
    EXPECT_EQ(Lines(findings), want);
}

TEST(ValidateCatalogue, NamesFilesThatLookLikeModelListsButAreNeverRead) {
    Game game;
    game.dir.write("abc.xli", "888260\r\n0\r\n");
    game.dir.write("PACOTE.XLI", "1\r\n0\r\n");
    game.dir.write("Set.Xli", "");                                        // the extension alone says it
    game.dir.write("my_set", "\xEF\xBB\xBF 599960\t\r\n-3\nENGINE_TYPE"); // two header lines, no extension
    game.dir.write("notes", "a list\r\n0\r\n");                           // no header numbers
    game.dir.write("one_line", "5\r\n");                                  // one number only
    game.dir.write("my_set.bak", "1\r\n0\r\n");    // another extension: kept on purpose
    game.dir.write("w\xC4\x80.XLI", "1\r\n0\r\n"); // a name outside Windows-1252, other case
    game.dir.write("w\xC4\x80.xli", "1\r\n0\r\n");
    std::filesystem::create_directory(game.dir.path + "folder.XLI"); // not a file
    const std::string never = ", so neither Vek nor Vek Voxa ever reads it";
    const std::vector<std::string> want = {
        "w\xC4\x80.XLI:0 extension-case its extension is not exactly '.xli' (letter case counts)" + never,
        "w\xC4\x80.xli:0 unlisted-file its name cannot be written in Windows-1252, so the catalogue leaves "
        "it "
        "out",
        "my_set:0 no-extension it starts with the two header numbers of an XLI file but has no extension "
        "'.xli'" +
            never,
        "PACOTE.XLI:0 extension-case its extension is not exactly '.xli' (letter case counts)" + never,
        "Set.Xli:0 extension-case its extension is not exactly '.xli' (letter case counts)" + never,
    };
    EXPECT_EQ(Lines(game.Validate()), want);
}

} // namespace
