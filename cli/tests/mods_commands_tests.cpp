// vekvoxa-cli's mod commands as a user runs them: check --with and pack, on the demo game directory and a mod
// made from it.
#include "cli/tests/cli_test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <sys/stat.h>

namespace fs = std::filesystem;

namespace {

RunResult RunCliEn(const std::string& args) {
    return RunCli(args, "LANGUAGE=en ");
}

const std::string kSamples = std::string(VV_SOURCE_DIR) + "/samples/game/";

// A scratch folder holding a copy of the demo game directory ("game/") and room for mods and packs.
struct Workspace : ScratchDir {
    std::string game = path + "game/";
    Workspace() { fs::copy(kSamples, game, fs::copy_options::recursive); }

    // Every regular file below `dir` by relative path, with its bytes.
    static std::vector<std::pair<std::string, std::string>> Tree(const std::string& dir) {
        std::vector<std::pair<std::string, std::string>> files;
        for (const auto& e : fs::recursive_directory_iterator(dir)) {
            if (!e.is_regular_file()) continue;
            std::ifstream in(e.path(), std::ios::binary);
            files.emplace_back(e.path().lexically_relative(dir).string(),
                               std::string(std::istreambuf_iterator<char>(in), {}));
        }
        std::sort(files.begin(), files.end());
        return files;
    }
    std::string Read(const std::string& file) const {
        std::ifstream in(file, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    void Write(const std::string& file, const std::string& bytes) const {
        std::ofstream(file, std::ios::binary) << bytes;
    }
    void Replace(const std::string& file, const std::string& from, const std::string& to) const {
        std::string s = Read(file);
        const std::size_t at = s.find(from);
        ASSERT_NE(at, std::string::npos) << from;
        s.replace(at, from.size(), to);
        Write(file, s);
    }

    // A mod made as a modder makes one: compose a file of the game's tree (2003) and wagon (1002), pack it
    // into a folder, take the file out of the game, and give its models IDs of their own.
    std::string MakeCleanMod() const {
        const std::string mod = path + "mod";
        EXPECT_EQ(RunCliEn("compose " + game + " my_mod.xli 2003 1002").exitCode, 0);
        const RunResult packed = RunCliEn("pack " + game + " my_mod.xli -o " + mod);
        EXPECT_EQ(packed.exitCode, 0) << packed.err;
        fs::remove(game + "my_mod.xli");
        Replace(mod + "/my_mod.xli", "\t2003\t", "\t9003\t");
        Replace(mod + "/my_mod.xli", "\t1002\t", "\t9002\t");
        return mod;
    }
};

TEST(CliMods, CheckWithFindsAPlantedIdClashAndOverwriteAndNothingOnACleanMod) {
    Workspace w;
    const std::string mod = w.MakeCleanMod();
    // The mod holds byte-identical copies of the game's X-files and textures: no finding.
    const RunResult clean = RunCliEn("check " + w.game + " --with " + mod);
    EXPECT_EQ(clean.exitCode, 0) << clean.out << clean.err;
    EXPECT_EQ(clean.out, "0 finding(s)\n");

    // An ID the game uses, and a texture of other bytes in a folder spelled in other letters.
    w.Replace(mod + "/my_mod.xli", "\t9003\t", "\t2003\t");
    fs::rename(mod + "/scenes/textures", mod + "/scenes/Textures");
    w.Write(mod + "/scenes/Textures/tree.dds", "not the game's tree");
    const RunResult text = RunCliEn("check " + w.game + " --with " + mod);
    EXPECT_EQ(text.exitCode, 1);
    EXPECT_EQ(text.out, "my_mod.xli:1: id-taken: the ID 2003 is taken by the game's base_objects.xli:3\n"
                        "scenes/Textures/tree.dds: file-overwrite: it would replace the game's "
                        "scenes/textures/tree.dds with other bytes\n"
                        "2 finding(s)\n");
    const RunResult json = RunCliEn("check " + w.game + " --with " + mod + " --json");
    EXPECT_EQ(json.exitCode, 1);
    EXPECT_TRUE(JsonChecker::Valid(json.out)) << json.out;
    EXPECT_NE(json.out.find("\"mod\": \"" + mod + "\""), std::string::npos) << json.out;
    EXPECT_NE(json.out.find("\"kind\": \"id-taken\", \"reason\": \"the ID 2003 is taken by the game's "
                            "base_objects.xli:3\", \"game\": [\"base_objects.xli:3\"]}"),
              std::string::npos)
        << json.out;
    EXPECT_NE(json.out.find("\"game\": \"scenes/textures/tree.dds\"}"), std::string::npos) << json.out;
}

// A mod XLI file that replaces a game file: its models are gone (an ID of the replaced file is free again),
// and a name with a base file's checksum is reported with that file.
TEST(CliMods, CheckWithReportsReplacedXliFilesAndBaseChecksums) {
    Workspace w;
    const std::string mod = w.MakeCleanMod();
    fs::copy(w.game + "base_trains.xli", mod + "/base_trains.xli");
    const RunResult same = RunCliEn("check " + w.game + " --with " + mod);
    EXPECT_EQ(same.out,
              "base_trains.xli: base-checksum: its name checksum 2813095 is the one of the game's "
              "base file base_trains.xli, which new files must not carry\n"
              "base_trains.xli:1: id-taken: the ID 1001 is taken by the game's vv_station_set.xli:1\n"
              "2 finding(s)\n");
    w.Replace(mod + "/base_trains.xli", "Demo_Coach", "Demo_Coach2");
    const RunResult json = RunCliEn("check " + w.game + " --with " + mod + " --json");
    EXPECT_EQ(json.exitCode, 1);
    EXPECT_NE(json.out.find("{\"file\": \"base_trains.xli\", \"entry\": null, \"kind\": \"xli-overwrite\", "
                            "\"reason\": \"it would replace the game's base_trains.xli with other bytes, and "
                            "the models of that file would be gone\", \"game\": \"base_trains.xli\"}"),
              std::string::npos)
        << json.out;
    // 1001 stays taken by vv_station_set.xli; the replaced file's own 1002 and 1003 are not.
    EXPECT_NE(json.out.find("\"game\": [\"vv_station_set.xli:1\"]"), std::string::npos) << json.out;
    EXPECT_EQ(json.out.find("base_trains.xli:2"), std::string::npos) << json.out;
}

TEST(CliMods, CheckWithRefusesFoldersThatCannotBeAMod) {
    Workspace w;
    fs::create_directories(w.path + "empty");
    fs::create_directories(w.path + "plain");
    w.Write(w.path + "plain/readme.txt", "no model list here");
    w.Write(w.path + "plain/PACOTE.XLI", "1\r\n0\r\n");
    const struct {
        std::string mod;
        int code;
        std::string err;
    } rows[] = {
        {w.game, 2, "the mod folder '" + w.game + "' is the game directory itself"},
        {w.game + "scenes", 2, "the mod folder '" + w.game + "scenes' lies inside the game directory"},
        {w.path, 2, "the mod folder '" + w.path + "' holds the game directory"},
        {w.path + "none", 1, "Error: '" + w.path + "none' does not exist\n"},
        {w.game + "base_trains.xli", 1, "Error: '" + w.game + "base_trains.xli' is not a folder\n"},
        {w.path + "empty", 1, "Error: the mod folder '" + w.path + "empty' is empty\n"},
        {w.path + "plain", 1,
         "Error: the mod folder '" + w.path + "plain' holds no XLI file (a file ending in exactly '.xli')\n"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.mod);
        const RunResult r = RunCliEn("check " + w.game + " --with " + row.mod);
        EXPECT_EQ(r.exitCode, row.code);
        if (row.code == 2)
            EXPECT_EQ(r.err, "vekvoxa-cli check: " + row.err + "\n(see 'vekvoxa-cli check --help')\n");
        else
            EXPECT_EQ(r.err, row.err);
        EXPECT_EQ(r.out, "");
    }
    EXPECT_EQ(RunCliEn("check " + w.game + " --with").exitCode, 2);
}

TEST(CliMods, PackWritesAZipThatUnpacksToTheSameBytesAndAFolder) {
    Workspace w;
    ASSERT_EQ(RunCliEn("compose " + w.game + " my_mod.xli 2003 1002").exitCode, 0);
    // An X-file in other letters than the entry names it is packed as it is spelled on disk.
    fs::rename(w.game + "scenes/xfiles/wagon.x", w.game + "scenes/xfiles/Wagon.x");
    const RunResult zip = RunCliEn("pack " + w.game + " my_mod.xli -o " + w.path + "my_mod.zip");
    ASSERT_EQ(zip.exitCode, 0) << zip.err;
    EXPECT_EQ(zip.out, w.path + "my_mod.zip: 6 file(s)\n");

    const std::vector<std::string> expected = {"my_mod.xli",
                                               "scenes/textures/tree.dds",
                                               "scenes/textures/wagon.dds",
                                               "scenes/textures/white.dds",
                                               "scenes/xfiles/Wagon.x",
                                               "scenes/xfiles/tree.x"};
    std::vector<std::pair<std::string, std::string>> game;
    for (const std::string& rel : expected)
        game.emplace_back(rel, w.Read(w.game + rel));
    std::sort(game.begin(), game.end());

    if (std::system("command -v unzip >/dev/null 2>&1") != 0) GTEST_SKIP() << "unzip is not installed";
    // Entries in path order (bytes), and their times within the zip format's two seconds.
    const std::string listing = w.path + "listing";
    ASSERT_EQ(std::system(("unzip -Z1 " + w.path + "my_mod.zip >" + listing).c_str()), 0);
    std::string names;
    for (const std::string& rel : std::vector<std::string>{
             "my_mod.xli", "scenes/textures/tree.dds", "scenes/textures/wagon.dds",
             "scenes/textures/white.dds", "scenes/xfiles/Wagon.x", "scenes/xfiles/tree.x"})
        names += rel + "\n";
    EXPECT_EQ(w.Read(listing), names);
    const std::string unpacked = w.path + "unpacked";
    ASSERT_EQ(std::system(("unzip -q " + w.path + "my_mod.zip -d " + unpacked).c_str()), 0);
    EXPECT_EQ(Workspace::Tree(unpacked), game);
    const auto age = fs::last_write_time(unpacked + "/scenes/xfiles/tree.x") -
                     fs::last_write_time(w.game + "scenes/xfiles/tree.x");
    EXPECT_LE(std::chrono::abs(std::chrono::duration_cast<std::chrono::seconds>(age)).count(), 2);

    const RunResult folder = RunCliEn("pack " + w.game + " my_mod.xli -o " + w.path + "folder");
    ASSERT_EQ(folder.exitCode, 0) << folder.err;
    EXPECT_EQ(Workspace::Tree(w.path + "folder"), game);
    EXPECT_EQ(fs::last_write_time(w.path + "folder/scenes/xfiles/tree.x"),
              fs::last_write_time(w.game + "scenes/xfiles/tree.x"));
}

TEST(CliMods, PackRefusesBadInputAndWritesNothing) {
    Workspace w;
    // An object whose texture climbs out of the directory, and an X-file whose texture does.
    w.Write(w.game + "scenes/xfiles/climb.x",
            "xof 0303txt 0032\nMesh {\n 3;\n 0.0;0.0;0.0;,\n 1.0;0.0;0.0;,\n 0.0;1.0;0.0;;\n 1;\n 3;0,1,2;;\n"
            " MeshMaterialList {\n  1;\n  1;\n  0;;\n  Material {\n   1.0;1.0;1.0;1.0;;\n   0.0;\n"
            "   0.0;0.0;0.0;;\n   0.0;0.0;0.0;;\n   TextureFilename { \"..\\\\..\\\\..\\\\secret.dds\"; }\n"
            "  }\n }\n}\n");
    w.Write(w.game + "climbing.xli",
            "1\r\n2\r\nHOUSE_TYPE\t7001\tclimb.x\t1\tClimber\r\n\t..\\..\\..\\etc\\passwd"
            "\r\n\t-\r\n\t0\r\n\t0\r\n\t1\r\nMISC_TYPE\t7002\tgone.x\t1\tGone\r\n\t-\r\n"
            "\t-\r\n\t0\r\n\t0\r\n\t1\r\n");
    fs::create_directories(w.path + "exists");
    const std::string out = " -o " + w.path + "out.zip";
    const struct {
        std::string args;
        int code;
        std::string err;
    } rows[] = {
        {"base_objects.xli" + out, 1,
         "Error: scenes/TEXTURES/ROOF.DDS: missing, needed by base_objects.xli:1 (ID 2001, Demo_House)\n"
         "Error: 1 needed file(s) cannot be packed; nothing written\n"},
        {"climbing.xli" + out, 1,
         "Error: scenes/xfiles/../../../ETC/PASSWD: outside the game directory, needed by climbing.xli:1 (ID "
         "7001, Climber)\n"
         "Error: scenes/xfiles/..//..//..//SECRET.DDS: outside the game directory, needed by climbing.xli:1 "
         "(ID 7001, Climber), texture of scenes/xfiles/climb.x\n"
         "Error: scenes/xfiles/gone.x: missing, needed by climbing.xli:2 (ID 7002, Gone)\n"
         "Error: 3 needed file(s) cannot be packed; nothing written\n"},
        {"none.xli" + out, 1, "Error: 'none.xli' is not an XLI file of the game directory\n"},
        {"base_trains.XLI" + out, 1,
         "Error: 'base_trains.XLI' is not an XLI file name (a name in the game directory ending in exactly "
         "'.xli')\n"},
        {"scenes/x.xli" + out, 1,
         "Error: 'scenes/x.xli' is not an XLI file name (a name in the game directory ending in exactly "
         "'.xli')\n"},
        {"base_trains.xli -o " + w.path + "exists", 1, "Error: '" + w.path + "exists' exists already\n"},
        {"base_trains.xli -o " + w.path + "no/such/out.zip", 1,
         "Error: cannot write in '" + w.path + "no/such': No such file or directory\n"},
        {"base_trains.xli", 2, "vekvoxa-cli pack: no -o OUT given\n(see 'vekvoxa-cli pack --help')\n"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.args);
        const RunResult r = RunCliEn("pack " + w.game + " " + row.args);
        EXPECT_EQ(r.exitCode, row.code);
        EXPECT_EQ(r.err, row.err);
        EXPECT_EQ(r.out, "");
    }
    // A disk that fills up (here: a file size limit) while the archive or the folder is written.
    for (const std::string name : {"full.zip", "full"}) {
        SCOPED_TRACE(name);
        const RunResult r = RunCli("pack " + w.game + " base_trains.xli -o " + w.path + name,
                                   "trap '' XFSZ; ulimit -f 4; LANGUAGE=en ");
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_EQ(r.err.rfind("Error: cannot write '" + w.path + name + "': ", 0), 0u) << r.err;
        EXPECT_NE(r.err.find("File too large"), std::string::npos) << r.err;
    }
    // Nothing written beside the game: the scratch folder holds the game and the folder that existed.
    std::vector<std::string> left;
    for (const auto& e : fs::directory_iterator(w.path))
        left.push_back(e.path().filename().string());
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{"exists", "game"}));
    EXPECT_TRUE(fs::is_empty(w.path + "exists"));
}

} // namespace
