// vekvoxa-cli's XLI commands as a user runs them: dups, export-ids, compose, check.
#include "cli/tests/cli_test_support.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <sys/stat.h>

namespace {

// The CLI with English messages.
RunResult RunCliEn(const std::string& args) {
    return RunCli(args, "LANGUAGE=en ");
}

// The trailing '/' matters: paths are built by plain concatenation, as in kSamples +
// "scenes/xfiles/wagon.x", and appear that way in expected output.
const std::string kSamples = std::string(VV_SOURCE_DIR) + "/samples/game/";

// A copy of the demo game directory to write into.
struct GameCopy : ScratchDir {
    // Tests that write into a game directory (the default export-ids output, compose) use this
    // recursive copy, so the shared samples stay unchanged; `path` is likewise concatenated with
    // bare file names, so it must end in a separator.
    GameCopy() { std::filesystem::copy(kSamples, path, std::filesystem::copy_options::recursive); }
    // Bare file names, sorted so that two listings compare equal whatever order the directory
    // iterator yields; ComposeRefusals compares one taken before and one taken after to show that
    // nothing was written.
    std::vector<std::string> files() const {
        std::vector<std::string> names;
        for (const auto& e : std::filesystem::directory_iterator(path))
            names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
};

// One bracketed section per XLI file with ID=DispName lines and a separator line, all
// CRLF-terminated. IDs 1001 and 2001 each occur in two files; those are the duplicates that the
// dups and check tests count.
const std::string kSampleExport =
    "[base_objects.xli]\r\n2001=Demo_House\r\n2002=Demo_Signal\r\n2003=Demo_Tree\r\n"
    "2004=Demo_Lamp\r\n===================\r\n"
    "[base_trains.xli]\r\n1001=Demo_Loco\r\n1002=Demo_Wagon\r\n1003=Demo_Coach\r\n"
    "===================\r\n"
    "[vv_station_set.xli]\r\n1001=Big_Loco\r\n2001=Big_House\r\n3001=Small_Tree\r\n"
    "===================\r\n";

} // namespace

// Each row is a usage error: exit code 2 and a stderr that starts with the given text, so any
// usage text after it does not matter.
TEST(CliXli, UsageErrors) {
    struct Row {
        std::string args;
        const char* errStart;
    } rows[] = {
        {"dups", "vekvoxa-cli dups: no DIR given"},
        {"dups a b", "vekvoxa-cli dups: more than one DIR given"},
        {"dups --bogus .", "vekvoxa-cli dups: unknown option '--bogus'"},
        {"export-ids", "vekvoxa-cli export-ids: no DIR given"},
        {"export-ids . -o", "vekvoxa-cli export-ids: -o needs a FILE"},
        {"compose", "vekvoxa-cli compose: no DIR given"},
        {"compose .", "vekvoxa-cli compose: no NAME given"},
        {"compose . a.xli --x", "vekvoxa-cli compose: unknown option '--x'"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.args);
        const RunResult res = RunCliEn(r.args);
        EXPECT_EQ(res.exitCode, 2);
        // rfind with start position 0 can only match at index 0, which makes this a prefix test.
        EXPECT_EQ(res.err.rfind(r.errStart, 0), 0u) << res.err;
    }
    // --help is not an error for any of the three subcommands: each exits 0.
    for (const char* help : {"dups --help", "export-ids --help", "compose --help"}) {
        SCOPED_TRACE(help);
        EXPECT_EQ(RunCliEn(help).exitCode, 0);
    }
    // A missing directory is a different kind of error from a usage mistake: here the whole stderr
    // is compared, and the exit code is not checked.
    EXPECT_EQ(RunCliEn("dups /no/such/dir").err, "Error: '/no/such/dir' is not a directory\n");
}

TEST(CliXli, DupsOnTheSamples) {
    // With --json only fragments are checked. NumDupObjects counts models, not IDs: 1001
    // (base_trains, vv_station_set) plus 2001 (base_objects, vv_station_set) gives 2 IDs and 4
    // models. Within the first group, base_trains.xli is listed before vv_station_set.xli.
    const RunResult r = RunCliEn("dups " + kSamples + " --json");
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_NE(
        r.out.find("\"NumDupObjects\": 4,\n  \"groups\": [\n    {\"xliFile\": \"ID 1001\", \"NumXLI\": 2, "
                   "\"NumModels\": 2, \"Models\": [\n      {\"xliFile\": \"base_trains.xli\""),
        std::string::npos)
        << r.out;
    EXPECT_NE(r.out.find("\"ID 2001\""), std::string::npos);
    EXPECT_NE(r.out.find("\"DispName\": \"Big_House\""), std::string::npos);
    // The messages array is empty when duplicates were found, and it closes the JSON object.
    EXPECT_NE(r.out.find("],\n  \"messages\": []\n}\n"), std::string::npos);

    // Without --json the same result is printed as a table, whose summary line gives both counts:
    // 2 IDs, 4 models.
    const RunResult table = RunCliEn("dups " + kSamples);
    EXPECT_EQ(table.exitCode, 0);
    EXPECT_NE(table.out.find("2 duplicated ID(s), NumDupObjects 4"), std::string::npos) << table.out;
}

TEST(CliXli, DupsWithoutDuplicatesShowsTheMessage) {
    ScratchDir dir;
    // Two files whose single models have the distinct IDs 1 and 2, so there is nothing to group.
    dir.write("a.xli", "888260 1\r\nENGINE_TYPE 1 a.x 1 A r 0 2 3 4\r\n");
    dir.write("b.xli", "5 1\r\nENGINE_TYPE 2 b.x 1 B r 0 2 3 4\r\n");
    const RunResult r = RunCliEn("dups " + dir.path + " --json");
    EXPECT_EQ(r.exitCode, 0);
    // The whole output is compared: empty groups, and the "no doublets" box as a message object
    // with an empty caption and icon "none".
    EXPECT_EQ(r.out, "{\n  \"directory\": \"" + dir.path +
                         "\",\n  \"NumDupObjects\": 0,\n  \"groups\": [],\n"
                         "  \"messages\": [\n    {\"caption\": \"\", \"text\": \"No doublets found.\", "
                         "\"icon\": \"none\"}\n"
                         "  ]\n}\n");
    // In table mode that message goes to stderr, and the exit code is still 0.
    const RunResult table = RunCliEn("dups " + dir.path);
    EXPECT_EQ(table.exitCode, 0);
    EXPECT_EQ(table.err, "No doublets found.\n"); // a box without caption: its text alone
}

TEST(CliXli, ExportIds) {
    // "-o -" sends the export to stdout instead of a file.
    const RunResult toStdout = RunCliEn("export-ids " + kSamples + " -o -");
    EXPECT_EQ(toStdout.exitCode, 0);
    EXPECT_EQ(toStdout.out, kSampleExport);

    GameCopy game;
    // Without -o the export is written into the game directory as vek_id.vox.
    EXPECT_EQ(RunCliEn("export-ids " + game.path).exitCode, 0);
    EXPECT_EQ(game.read("vek_id.vox"), kSampleExport);

    // Because game.path ends in '/', this names a file in the subdirectory "missing", which does
    // not exist. The result is exit code 1 and three lines on stderr: the message box text with
    // the path, the OS error text, and the CLI's own error line.
    const RunResult failed = RunCliEn("export-ids " + game.path + " -o " + game.path + "missing/ids.vox");
    EXPECT_EQ(failed.exitCode, 1);
    EXPECT_EQ(failed.err, "Problem writing file!: " + game.path +
                              "missing/ids.vox\nNo such file or directory\n"
                              "Error: the ID export was not written\n");

    // A character device or a FIFO is written into, not replaced; a regular file is replaced whole.
    const RunResult toNull = RunCliEn("export-ids " + game.path + " -o /dev/null");
    EXPECT_EQ(toNull.exitCode, 0) << toNull.err;
    EXPECT_EQ(toNull.err, "");
    // The FIFO is made by the test so it can check later that the export kept it as a FIFO.
    ASSERT_EQ(::mkfifo((game.path + "ids.fifo").c_str(), 0644), 0);
    // The CLI writes into the FIFO in the background while cat reads it in the foreground; timeout
    // 20 stops the read if no writer ever comes. Because `wait $!` is the shell's last command,
    // system() returns the background CLI's exit status.
    const std::string toFifo = "'" + std::string(VV_CLI) + "' export-ids " + game.path + " -o " + game.path +
                               "ids.fifo & timeout 20 cat " + game.path + "ids.fifo >" + game.path +
                               "got.txt; wait $!";
    const int status = std::system(toFifo.c_str());
    // system() returns a wait status; WIFEXITED/WEXITSTATUS turn it into the exit code of that
    // last `wait`.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(game.read("got.txt"), kSampleExport);
    struct stat st {};
    // After the export, ids.fifo must still be a FIFO: it was written into, not replaced by a
    // regular file.
    ASSERT_EQ(::stat((game.path + "ids.fifo").c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
    // The old content is much longer than the export, so if the file were overwritten in place
    // without truncation its tail would survive and the equality below would fail.
    game.write("ids.txt", "old and longer than the export will be, by far, really much longer......");
    EXPECT_EQ(RunCliEn("export-ids " + game.path + " -o " + game.path + "ids.txt").exitCode, 0);
    EXPECT_EQ(game.read("ids.txt"), kSampleExport);
}

TEST(CliXli, ComposeWritesWhatCreateWrites) {
    GameCopy game;
    // base_trains.xli:1 is Demo_Loco; vv_station_set.xli:1 is Big_Loco, which shares ID 1001 with it; 2001 by
    // ID is the first model with that ID, Demo_House.
    const RunResult r =
        RunCliEn("compose " + game.path + " new.xli vv_station_set.xli:1 2001 base_trains.xli:1");
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.err, "");
    const std::string written = game.read("new.xli");
    // The file starts with the name-checksum line and then the model count 3, one for each of the
    // three picks; the checksum value itself is only compared.
    EXPECT_EQ(written.substr(0, 10), "938012\r\n3\r");
    const std::size_t big = written.find("Big_Loco"), house = written.find("Demo_House"),
                      demo = written.find("\tDemo_Loco\r");
    EXPECT_LT(big, house);
    EXPECT_LT(house, demo);
    // Without this check the EXPECT_LT above would also pass when demo is npos, the largest
    // size_t.
    EXPECT_NE(demo, std::string::npos);
    EXPECT_NE(written.find("\t1018431\r\n"), std::string::npos); // Demo_House's checksum in new.xli
}

TEST(CliXli, ComposeRefusals) {
    GameCopy game;
    const std::vector<std::string> before = game.files();
    std::string many;
    // 1025 copies of ID 1001: one more than kMaxNewXLIItems (1024), which triggers the full-list
    // refusal.
    for (int i = 0; i < 1025; ++i)
        many += " 1001";
    // Rows: a name that already exists; a name whose checksum is a guarded one (protection message
    // rather than the name message); an empty name; a name with '/'; an upper-case extension; no
    // extension; a non-ASCII name; an unknown ID; an unknown file; a position past the file's 3
    // models; and too many models.
    struct Row {
        std::string args;
        std::string err;
    } rows[] = {
        {"vv_station_set.xli 1001",
         "File already exists!\nPlease use another name.\nError: 'vv_station_set.xli' "
         "exists; nothing written\n"},
        {"2esab.xli 1001",
         "Protection scheme violation!\nError: '2esab.xli' cannot be a new XLI file's name; "
         "nothing written\n"},
        {"'' 1001",
         "Please enter a filename.\nVek recognises only filenames with the extension .xli\nError: '' "
         "cannot be a new XLI file's name; nothing written\n"},
        {"../up.xli 1001", "Please enter a filename.\nVek recognises only filenames with the extension .xli\n"
                           "Error: '../up.xli' cannot be a new XLI file's name; nothing written\n"},
        {"PACOTE.XLI 1001",
         "Please enter a filename.\nVek recognises only filenames with the extension .xli\n"
         "Error: 'PACOTE.XLI' cannot be a new XLI file's name; nothing written\n"},
        {"my_set 1001", "Please enter a filename.\nVek recognises only filenames with the extension .xli\n"
                        "Error: 'my_set' cannot be a new XLI file's name; nothing written\n"},
        {"'\xE6\x97\xA5.xli' 1001",
         "Please enter a filename.\nVek recognises only filenames with the extension .xli\n"
         "Error: '\xE6\x97\xA5.xli' cannot be a new XLI file's name; nothing written\n"},
        {"n.xli 999", "Error: no model has the ID 999; nothing written\n"},
        {"n.xli nope.xli:1", "Error: no XLI file 'nope.xli' in the catalogue; nothing written\n"},
        {"n.xli base_trains.xli:4",
         "Error: 'base_trains.xli:4': base_trains.xli has 3 model(s); N counts from 1; "
         "nothing written\n"},
        {"n.xli" + many,
         "The list is full (at most 1024 models).\nError: more than 1024 models; nothing written\n"},
    };
    // Every refusal gives exit 1, the exact stderr and nothing on stdout.
    for (const Row& row : rows) {
        // The first 40 characters are enough to tell the rows apart, and keep the 1025-ID row from
        // flooding the trace.
        SCOPED_TRACE(row.args.substr(0, 40));
        const RunResult r = RunCliEn("compose " + game.path + " " + row.args);
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_EQ(r.err, row.err);
        EXPECT_EQ(r.out, "");
    }
    // The listing is unchanged, so no refusal left any file behind, not even a partial one.
    EXPECT_EQ(game.files(), before);
}

TEST(CliXli, CheckFindsWhatIsWrong) {
    // Each duplicate is reported from both sides, so 2 shared IDs give 4 findings. Any finding
    // makes the exit code 1.
    const RunResult samples = RunCliEn("check " + kSamples);
    EXPECT_EQ(samples.exitCode, 1);
    EXPECT_EQ(samples.out, "base_objects.xli:1: duplicate-id: the ID 2001 is also in vv_station_set.xli:2\n"
                           "base_trains.xli:1: duplicate-id: the ID 1001 is also in vv_station_set.xli:1\n"
                           "vv_station_set.xli:1: duplicate-id: the ID 1001 is also in base_trains.xli:1\n"
                           "vv_station_set.xli:2: duplicate-id: the ID 2001 is also in base_objects.xli:1\n"
                           "4 finding(s)\n");

    ScratchDir dir;
    // Only wagon.x is copied and no textures, so its two texture references cannot resolve.
    std::filesystem::create_directories(dir.path + "scenes/xfiles");
    std::filesystem::copy(kSamples + "scenes/xfiles/wagon.x", dir.path + "scenes/xfiles/wagon.x");
    // wagon.x names scenes\textures\wagon.bmp and white.bmp, which are not there; entry 2 has an 8-bit
    // display name saved as Windows-1252 and a missing X-file; entry 3 is cut short; the header is wrong
    // twice.
    dir.write("bad.xli",
              "5\r\n4\r\nENGINE_TYPE 5 wagon.x 1 Wagon r 0 1 2 3\r\nHOUSE_TYPE 6 none.x 1 K\xF6ln a b c d "
              "4\r\nHOUSE_TYPE 7 x.x\r\n");
    // A file holding a valid empty header under a name with a character that Windows-1252 lacks;
    // it gives the single unlisted-file finding at the end.
    dir.write("w\xC4\x80.xli", "889607\r\n0\r\n");
    const RunResult r = RunCliEn("check " + dir.path + " --json");
    EXPECT_EQ(r.exitCode, 1);
    // Findings without an entry (entry null) come first, then findings by entry number. The header
    // says 4 entries, three are written and the third is cut short, so 2 are found. Each "\\\\" in
    // the source is "\\" in the JSON, which decodes to one backslash.
    EXPECT_EQ(r.out, "{\n  \"directory\": \"" + dir.path +
                         "\",\n  \"findings\": [\n"
                         "    {\"file\": \"bad.xli\", \"entry\": null, \"kind\": \"header-count\", "
                         "\"reason\": \"the header counts 4 "
                         "entries, 2 were found\"},\n"
                         "    {\"file\": \"bad.xli\", \"entry\": null, \"kind\": \"name-checksum\", "
                         "\"reason\": \"the header holds 5, "
                         "the name gives 889607\"},\n"
                         "    {\"file\": \"bad.xli\", \"entry\": 1, \"kind\": \"entry-checksum\", "
                         "\"reason\": \"the entry holds 3, "
                         "this file's name and the X-file's size give 954169\"},\n"
                         "    {\"file\": \"bad.xli\", \"entry\": 1, \"kind\": \"missing-texture\", "
                         "\"reason\": \"wagon.x names the "
                         "texture scenes\\\\textures\\\\wagon.bmp, which resolves to "
                         "..\\\\TEXTURES\\\\WAGON.DDS (not found)\"},\n"
                         "    {\"file\": \"bad.xli\", \"entry\": 1, \"kind\": \"missing-texture\", "
                         "\"reason\": \"wagon.x names the "
                         "texture scenes\\\\textures\\\\white.bmp, which resolves to "
                         "..\\\\TEXTURES\\\\WHITE.DDS (not found)\"},\n"
                         "    {\"file\": \"bad.xli\", \"entry\": 2, \"kind\": \"emptied-field\", \"reason\": "
                         "\"DispName was read as "
                         "empty: its text holds a character above U+00FF, or bytes that are not UTF-8\"},\n"
                         "    {\"file\": \"bad.xli\", \"entry\": 2, \"kind\": \"entry-checksum\", "
                         "\"reason\": \"the entry holds 4, "
                         "this file's name and the X-file's size give 813220\"},\n"
                         "    {\"file\": \"bad.xli\", \"entry\": 2, \"kind\": \"missing-xfile\", \"reason\": "
                         "\"scenes/xfiles/none.x "
                         "does not exist\"},\n"
                         "    {\"file\": \"bad.xli\", \"entry\": 3, \"kind\": \"lost-entry\", \"reason\": "
                         "\"counted by its type word "
                         "but not read (an incomplete entry, or a type word the reader does not see)\"},\n"
                         "    {\"file\": \"w\xC4\x80.xli\", \"entry\": null, \"kind\": \"unlisted-file\", "
                         "\"reason\": \"its name "
                         "cannot be written in Windows-1252, so the catalogue leaves it out\"}\n"
                         "  ],\n  \"messages\": []\n}\n");

    ScratchDir clean;
    // A header followed by a count of 0 and no entries is a clean file: no findings and exit code
    // 0.
    clean.write("abc.xli", "888260\r\n0\r\n");
    const RunResult ok = RunCliEn("check " + clean.path);
    EXPECT_EQ(ok.exitCode, 0);
    EXPECT_EQ(ok.out, "0 finding(s)\n");
}

TEST(CliXli, CheckNamesFilesThatAreNeverReadAndKeepsItsJsonValid) {
    ScratchDir dir;
    // Five files and three findings: abc.xli is read normally, and readme does not start with the
    // two header numbers, so neither is reported.
    dir.write("abc.xli", "888260\r\n0\r\n");
    dir.write("PACOTE.XLI", "888260\r\n0\r\n");
    dir.write("my_set", "599960\r\n0\r\n"); // what a name without '.xli' gets from compose
    dir.write("readme", "Vek 1\r\n");
    dir.write("\xFF.xli", "1\r\n0\r\n"); // a name that is not UTF-8 at all
    const std::string never = ", so neither Vek nor Vek Voxa ever reads it";
    const RunResult text = RunCliEn("check " + dir.path);
    EXPECT_EQ(text.exitCode, 1);
    EXPECT_EQ(text.out,
              "\xFF.xli: unlisted-file: its name cannot be written in Windows-1252, so the catalogue "
              "leaves it out\n"
              "my_set: no-extension: it starts with the two header numbers of an XLI file but has no "
              "extension '.xli'" +
                  never +
                  "\nPACOTE.XLI: extension-case: its extension is not exactly '.xli' (letter case "
                  "counts)" +
                  never + "\n3 finding(s)\n");
    const RunResult json = RunCliEn("check " + dir.path + " --json");
    EXPECT_EQ(json.exitCode, 1);
    // The raw 0xFF byte in the name must not reach the JSON as-is, or the output would not be
    // valid; the file field expected below differs from the name on disk.
    EXPECT_TRUE(JsonChecker::Valid(json.out)) << json.out;
    EXPECT_NE(json.out.find("{\"file\": \"\xEF\xBF\xBD.xli\", \"entry\": null, \"kind\": \"unlisted-file\""),
              std::string::npos)
        << json.out;
    EXPECT_NE(json.out.find("{\"file\": \"PACOTE.XLI\", \"entry\": null, \"kind\": \"extension-case\", "
                            "\"reason\": \"its extension is not exactly '.xli' (letter case counts)" +
                            never + "\"}"),
              std::string::npos)
        << json.out;
}

// A game directory and the files written under names outside ASCII that Windows-1252 holds; one with a CJK
// letter is refused with the message in the interface language.
TEST(CliXli, PathsOutsideAsciiWorkAndOnesWindows1252CannotHoldAreRefused) {
    ScratchDir dir;
    // Each name gets its own game directory under "<name>/Vek/", which is then listed, exported
    // and composed into.
    for (const std::string name : kNamesOutsideAscii) {
        SCOPED_TRACE(name);
        const std::string game = dir.path + name + "/Vek/";
        std::filesystem::create_directories(dir.path + name);
        std::filesystem::copy(kSamples, game, std::filesystem::copy_options::recursive);
        // The single quotes keep the shell from splitting or expanding paths that hold these
        // characters.
        const RunResult list = RunCliEn("list '" + game + "'");
        EXPECT_EQ(list.exitCode, 0) << list.err;
        // 10 is the sum of the models in the three sample files: 4 + 3 + 3, as in kSampleExport.
        EXPECT_NE(list.out.find("3 XLI file(s), NumObjects 10"), std::string::npos) << list.out;
        const RunResult ids = RunCliEn("export-ids '" + game + "' -o '" + dir.path + name + "/ids.vox'");
        EXPECT_EQ(ids.exitCode, 0) << ids.err;
        EXPECT_EQ(dir.read(name + "/ids.vox"), kSampleExport);
        // compose with a bare ID picks the first model with that ID, and new.xli must appear
        // inside the copied directory.
        EXPECT_EQ(RunCliEn("compose '" + game + "' new.xli 2001").exitCode, 0);
        EXPECT_TRUE(std::filesystem::exists(game + "new.xli"));
    }

    // A directory name that the refusals below say Windows-1252 cannot hold.
    const std::string cjk = dir.path + "\xE5\x90\x8D/";
    std::filesystem::copy(kSamples, cjk, std::filesystem::copy_options::recursive);
    // Only the end of the message is kept per language; each expected stderr is "Error: '"
    // followed by the path and this text.
    const struct {
        const char* language;
        std::string text;
    } refusals[] = {
        {"en", "' holds characters outside Windows-1252, which Vek Voxa's paths cannot hold\n"},
        {"de", "' enth\xC3\xA4lt Zeichen au\xC3\x9F"
               "erhalb von Windows-1252, die Pfade in Vek Voxa nicht "
               "enthalten k\xC3\xB6nnen\n"},
        {"pt",
         "' cont\xC3\xA9m caracteres fora do Windows-1252, que os caminhos do Vek Voxa n\xC3\xA3o podem "
         "conter\n"},
    };
    for (const auto& r : refusals) {
        SCOPED_TRACE(r.language);
        // RunCli is called directly here so that LANGUAGE can vary per row.
        const RunResult list = RunCli("list '" + cjk + "'", std::string("LANGUAGE=") + r.language + " ");
        EXPECT_EQ(list.exitCode, 1);
        EXPECT_EQ(list.err, "Error: '" + cjk + r.text);
        EXPECT_EQ(list.out, "");
    }
    // The samples can be read, but the output path cannot be held in Windows-1252, so the export
    // is refused before any write and no file is created.
    const RunResult ids = RunCliEn("export-ids '" + kSamples + "' -o '" + cjk + "ids.vox'");
    EXPECT_EQ(ids.exitCode, 1);
    EXPECT_EQ(ids.err, "Error: '" + cjk + "ids.vox" + refusals[0].text);
    EXPECT_FALSE(std::filesystem::exists(cjk + "ids.vox"));
}
