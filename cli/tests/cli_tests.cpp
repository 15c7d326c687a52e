// vekvoxa-cli as a user runs it: exit codes, messages, and the JSON of the list command.
#include "cli_test_support.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <sys/stat.h>
#include <unistd.h>

// Each row is one run, checked for its exact exit code and for stderr being either empty or
// starting with the given text. The rows cover usage errors (2), failures (1) and help (0).
TEST(Cli, ExitCodesAndErrors) {
    struct Row {
        std::string args;
        int exitCode;
        const char* errStart; // what stderr begins with, or nullptr for nothing
    } rows[] = {
        {"", 2, "usage: vekvoxa-cli"},
        {"--help", 0, nullptr},
        {"--version", 0, nullptr},
        {"frobnicate", 2, "vekvoxa-cli: unknown command 'frobnicate'"},
        {"list", 2, "vekvoxa-cli list: no DIR given"},
        {"list --help", 0, nullptr},
        {"list a b", 2, "vekvoxa-cli list: more than one DIR given"},
        {"list --bogus .", 2, "vekvoxa-cli list: unknown option '--bogus'"},
        {"list /no/such/dir", 1, "Error: '/no/such/dir' is not a directory"},
        {"list /etc/hostname", 1, "Error: '/etc/hostname' is not a directory"},
        {"checksum", 2, "vekvoxa-cli checksum: no NAME given"},
        {"checksum --help", 0, nullptr},
        {"checksum \"$(printf '\\377')\"", 1, "Error: "},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.args);
        const RunResult res = RunCli(r.args);
        EXPECT_EQ(res.exitCode, r.exitCode);
        // rfind(prefix, 0) == 0 tests whether stderr starts with the prefix. The checksum row
        // passes the single byte 0xFF, which is never valid UTF-8, and expects a plain Error.
        if (r.errStart)
            EXPECT_EQ(res.err.rfind(r.errStart, 0), 0u) << res.err;
        else
            EXPECT_EQ(res.err, "");
    }
}

TEST(Cli, VersionAndHelp) {
    const RunResult version = RunCli("--version");
    EXPECT_EQ(version.exitCode, 0);
    EXPECT_EQ(version.out, "Vek Voxa 1.0.0.7\n"); // as the window program's --version
    const RunResult help = RunCli("--help");
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_EQ(help.out.rfind("usage: vekvoxa-cli COMMAND", 0), 0u) << help.out;
    // The searched text is PrintUsage's "  %s\n" line for the export-ids synopsis.
    EXPECT_NE(help.out.find("\n  export-ids DIR"), std::string::npos) << help.out;
}

// Standard output on a full disk: every command that writes it fails with the system's reason.
TEST(Cli, OutputToAFullDiskFails) {
    ScratchDir dir;
    dir.write("a.xli", "1 1\nHOUSE_TYPE 1 a.x 1 Ay t t r r 5\n");
    const std::string d = "'" + dir.path + "'";
    // Every one of these writes stdout, from the catalogue commands to --help and --version; "-o
    // -" points export-ids at standard output.
    for (const std::string& args : std::vector<std::string>{
             "list " + d, "list " + d + " --json", "dups " + d + " --json", "export-ids " + d + " -o -",
             "checksum a.xli", "--help", "--version", "list --help"}) {
        SCOPED_TRACE(args);
        ScratchDir scratch;
        // /dev/full opens but fails every write with ENOSPC, and CheckStandardOutput's flush then
        // sees the error.
        const std::string cmd =
            "'" + std::string(VV_CLI) + "' " + args + " >/dev/full 2>'" + scratch.path + "err'";
        const int status = std::system(cmd.c_str());
        // The exit code is 1 even for --help and --version, which otherwise exit 0.
        EXPECT_EQ(WIFEXITED(status) ? WEXITSTATUS(status) : -1, 1);
        const std::string err = scratch.read("err");
        EXPECT_NE(err.find("Error: standard output: No space left on device\n"), std::string::npos) << err;
    }
}

TEST(Cli, ChecksumPrintsOneLinePerName) {
    const RunResult r = RunCli("checksum abc.xli base_objects.xli 'C:\\Games\\Vek\\base2.xli'");
    EXPECT_EQ(r.exitCode, 0);
    // Prints one line per name: the checksum, a tab, and the name exactly as given, backslashes
    // included.
    EXPECT_EQ(r.out, "888260\tabc.xli\n3095492\tbase_objects.xli\n1140931\tC:\\Games\\Vek\\base2.xli\n");
}

TEST(Cli, ListJsonFollowsTheContract) {
    ScratchDir dir;
    // One good file (with an 8-bit display name and a tiny scale), one that fails in its first token, and one
    // whose second entry is cut short.
    dir.write("a.xli", "888260 1\r\nENGINE_TYPE 1 a.x 1E-05 K\xC3\xB6ln r 0,5 2 3 4\r\n");
    dir.write("b.xli", "HOUSE_TYPE 2 b.x\r\n");
    dir.write("c.xli", "5 2\nHOUSE_TYPE 3 c.x 1 C \"q\" t2 r1 r2 9\nPLANT_TYPE 4 d.x\n");
    // With --json both the catalogue and the reading messages go to stdout, so stderr stays empty.
    const RunResult r = RunCli("list " + dir.path + " --json");
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.err, "");
    // NumObjects 4 is the sum of NumModels (1 + 1 + 2). a.xli's "0,5" comes back as 0.5 and 1E-05
    // as 1e-05. b.xli's failed first token leaves both Header values null. c.xli's short entry
    // gets empty strings and zeros.
    const std::string expected =
        "{\n  \"directory\": \"" + dir.path +
        "\",\n  \"NumObjects\": 4,\n  \"catalogue\": [\n"
        "    {\"xliFile\": \"a.xli\", \"NumXLI\": 3, \"Header\": [888260, 1], \"NumModels\": 1, \"stored\": "
        "1, "
        "\"Models\": [\n"
        "      {\"xliFile\": \"a.xli\", \"VekType\": \"ENGINE_TYPE\", \"isObject\": false, \"ID\": 1, "
        "\"XFile\": "
        "\"a.x\", \"Scale\": 1e-05, \"DispName\": \"K\xC3\xB6ln\", \"RefModel\": \"r\", \"NotUsed\": 0.5, "
        "\"MaxSpeed\": 2, \"MaxWagons\": 3, \"Checksum\": 4}\n"
        "    ]},\n"
        "    {\"xliFile\": \"b.xli\", \"NumXLI\": 3, \"Header\": [null, null], \"NumModels\": 1, \"stored\": "
        "0, \"Models\": []},\n" // counted, but no entry reached: none held
        "    {\"xliFile\": \"c.xli\", \"NumXLI\": 3, \"Header\": [5, 2], \"NumModels\": 2, \"stored\": 1, "
        "\"Models\": [\n"
        "      {\"xliFile\": \"c.xli\", \"VekType\": \"HOUSE_TYPE\", \"isObject\": true, \"ID\": 3, "
        "\"XFile\": "
        "\"c.x\", \"Scale\": 1, \"DispName\": \"c.x\", \"TexturePath1\": \"\\\"q\\\"\", \"TexturePath2\": "
        "\"t2\", "
        "\"RGBValue1\": \"r1\", \"RGBValue2\": \"r2\", \"Checksum\": 9},\n"
        "      {\"xliFile\": \"c.xli\", \"VekType\": \"PLANT_TYPE\", \"isObject\": true, \"ID\": 4, "
        "\"XFile\": "
        "\"d.x\", \"Scale\": 0, \"DispName\": \"\", \"TexturePath1\": \"\", \"TexturePath2\": \"\", "
        "\"RGBValue1\": "
        "\"\", \"RGBValue2\": \"\", \"Checksum\": 0}\n"
        "    ]}\n"
        "  ],\n  \"messages\": [\n"
        "    {\"caption\": \"Problem reading file!\", \"text\": \"\", \"icon\": \"exclamation\"}\n"
        "  ]\n}\n";
    // Comparing the whole text also checks key order, indentation and line breaks.
    EXPECT_EQ(r.out, expected);

    // Without --json the same message goes to stderr.
    const RunResult table = RunCli("list " + dir.path);
    EXPECT_EQ(table.exitCode, 0);
    // The message is written as "caption: text", and its text is empty here.
    EXPECT_EQ(table.err, "Problem reading file!: \n");
    EXPECT_NE(table.out.find("3 XLI file(s), NumObjects 4"), std::string::npos);
}

TEST(Cli, ListJsonOfManyModelsWithEscapesAtEveryOffset) {
    // 8-bit names with a quote, a backslash, a control character and Latin-1 letters at every offset within
    // eight bytes, in more models than fit the output's first megabyte.
    const auto json = [](const std::string& bytes) {
        // Builds the JSON string the CLI is expected to write for a name given as single bytes.
        std::string out = "\"";
        for (const char ch : bytes) {
            const auto c = static_cast<unsigned char>(ch);
            if (c == '"' || c == '\\') {
                out += '\\';
                out += ch;
            } else if (c < 0x20) {
                char buf[8];
                std::snprintf(buf, sizeof buf, "\\u%04x", c);
                out += buf;
            } else if (c >= 0x80) {
                // A byte from 0x80 up becomes two UTF-8 bytes: 0xF6 gives 0xC0|3 = 0xC3 and
                // 0x80|0x36 = 0xB6. 0x7F stays a single byte.
                out += static_cast<char>(0xC0 | (c >> 6));
                out += static_cast<char>(0x80 | (c & 0x3F));
            } else {
                out += ch;
            }
        }
        return out + "\"";
    };
    const std::string specials[] = {"\"", "\\", "\x01", "\xF6", "\xFF", "\x7F"};
    constexpr int kModels = 6000;
    std::string file = "1 " + std::to_string(kModels) + "\r\n";
    std::string models;
    for (int k = 0; k < kModels; ++k) {
        // k % 9 takes 0 to 8 letters of the prefix, moving the special byte to offsets 0 to 8, and
        // k % 6 picks which special. For k = 10 the name is "N", byte 0xFF, then
        // "_10_longer_than_a_word".
        const std::string name = std::string("Name_of_model_").substr(0, static_cast<std::size_t>(k % 9)) +
                                 specials[k % 6] + "_" + std::to_string(k) + "_longer_than_a_word";
        // The file holds each name in UTF-8, while the expected JSON is built from the single-byte
        // name.
        file += "HOUSE_TYPE " + std::to_string(k + 1) + " m.x 1 " + AnsiToUtf8(name) + " t t r r 5\r\n";
        models += std::string(k ? ",\n      " : "\n      ") +
                  "{\"xliFile\": \"a.xli\", \"VekType\": \"HOUSE_TYPE\", \"isObject\": true, \"ID\": " +
                  std::to_string(k + 1) + ", \"XFile\": \"m.x\", \"Scale\": 1, \"DispName\": " + json(name) +
                  ", \"TexturePath1\": \"t\", \"TexturePath2\": \"t\", \"RGBValue1\": \"r\", \"RGBValue2\": "
                  "\"r\", \"Checksum\": 5}";
    }
    ScratchDir dir;
    dir.write("a.xli", file);
    const RunResult r = RunCli("list " + dir.path + " --json");
    EXPECT_EQ(r.exitCode, 0);
    const std::string expected = "{\n  \"directory\": \"" + dir.path +
                                 "\",\n  \"NumObjects\": 6000,\n  \"catalogue\": [\n"
                                 "    {\"xliFile\": \"a.xli\", \"NumXLI\": 1, \"Header\": [1, 6000], "
                                 "\"NumModels\": 6000, \"stored\": 6000, \"Models\": [" +
                                 models + "\n    ]}\n  ],\n  \"messages\": []\n}\n";
    // Confirms that the expected text really is larger than 1 MiB.
    ASSERT_GT(expected.size(), std::size_t{1} << 20);
    // Comparing sizes first gives a short message, and the plain boolean below keeps gtest from
    // printing two megabyte strings on a mismatch.
    EXPECT_EQ(r.out.size(), expected.size());
    EXPECT_TRUE(r.out == expected);
}

// An empty folder still gives the full object, with an empty catalogue and no messages.
TEST(Cli, ListOfAnEmptyDirectory) {
    ScratchDir dir;
    const RunResult r = RunCli("list " + dir.path + " --json");
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.out, "{\n  \"directory\": \"" + dir.path +
                         "\",\n  \"NumObjects\": 0,\n  \"catalogue\": [],\n"
                         "  \"messages\": []\n}\n");
}

TEST(Cli, ListOfADirectoryThatCannotBeSearchedFails) {
    ScratchDir dir;
    ASSERT_EQ(::mkdir((dir.path + "game").c_str(), 0755), 0);
    dir.write("game/a.xli", "1 1\nHOUSE_TYPE 1 a.x 1 Ay t t r r 5\n");
    // Readable but not searchable: the names can be listed, the files cannot be reached.
    ASSERT_EQ(::chmod((dir.path + "game").c_str(), 0644), 0);
    // The scratch folder gets 0755 so that user 65534 can enter it when the test runs as root.
    ASSERT_EQ(::chmod(dir.path.c_str(), 0755), 0);
    std::string prefix;
    if (::geteuid() == 0) { // root searches every directory: run as nobody
        if (std::system("setpriv --version >/dev/null 2>&1") != 0)
            GTEST_SKIP() << "running as root without setpriv";
        // setpriv runs the CLI as uid and gid 65534 with no extra groups. Without setpriv, a root
        // run is skipped.
        prefix = "setpriv --reuid=65534 --regid=65534 --clear-groups ";
    }
    const RunResult r = RunCli("list '" + dir.path + "game'", prefix);
    ::chmod((dir.path + "game").c_str(), 0755);
    // The search bit was restored right after the run, before these checks.
    EXPECT_EQ(r.exitCode, 1);
    // The message names the directory in full, and nothing goes to stdout.
    EXPECT_EQ(r.err, "Error: cannot read the directory '" + dir.path + "game'\n");
    EXPECT_EQ(r.out, "");
}
