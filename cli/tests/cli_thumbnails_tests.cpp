// vekvoxa-cli thumbnails and render --thumbnail as a user runs them: the pictures and their index on the demo
// game, the same pixels from both commands, models without a picture, bad input and usage errors.
#include "cli_test_support.h"
#include "formats/image/image.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sys/stat.h>

namespace {

// The sample game in the source tree. It ends with a slash so that file names append directly.
const std::string kSamples = std::string(VV_SOURCE_DIR) + "/samples/game/";

// A copy of the demo game directory to add to.
struct GameCopy : ScratchDir {
    // Copies the sample tree recursively into "game" inside the scratch folder, so tests can add
    // files without touching the sources.
    GameCopy() { std::filesystem::copy(kSamples, path + "game", std::filesystem::copy_options::recursive); }
    std::string game() const { return path + "game"; }
};

// True for a run that failed only because no graphics device was available, with render's "no
// graphics device" message.
bool NoDevice(const RunResult& r) {
    return r.exitCode == 1 && r.err.find("no graphics device") != std::string::npos;
}

// index.json read by Python's parser: "directory size count", then per model its fields joined by '|'
// (None for a field that is absent).
std::string IndexSummary(const std::string& json) {
    ScratchDir scratch;
    // Python loads the file as strict JSON. A parse error prints its traceback into the same out
    // file through 2>&1.
    const std::string cmd =
        "python3 -c 'import json, sys\n"
        "d = json.load(open(sys.argv[1], encoding=\"utf-8\"))\n"
        "print(d[\"directory\"], d[\"size\"], len(d[\"models\"]))\n"
        "keys = (\"xliFile\", \"entry\", \"ID\", \"name\", \"class\", \"xFile\", \"png\", \"error\")\n"
        "for m in d[\"models\"]: print(\"|\".join(str(m.get(k)) for k in keys))' '" +
        json + "' >" + scratch.path + "out 2>&1";
    const int status = std::system(cmd.c_str());
    // On a non-zero status the text starts with "python3 failed: ", so the comparison fails with
    // the reason in view.
    return (status == 0 ? "" : "python3 failed: ") + scratch.read("out");
}

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    // Reads the whole file as bytes. A missing file gives an empty string.
    return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(CliThumbnails, TheDemoGameGetsEveryPictureAndItsIndex) {
    ScratchDir dir;
    // The output folder is two levels below the scratch folder, and neither level exists yet.
    const std::string out = dir.path + "new/out"; // created with its parent
    const RunResult r = RunCli("thumbnails '" + kSamples + "' -o '" + out + "' --size 64 --jobs 2");
    if (NoDevice(r)) VV_SKIP_WITHOUT_GL(r.err);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_TRUE(r.out.empty());
    // stderr is no terminal here: one summary line, no progress.
    EXPECT_EQ(r.err.rfind("thumbnails: 10 of 10 models have a picture (5 pictures of 5 X-files) in ", 0), 0u)
        << r.err;
    // Exactly one newline and, on the next line, no carriage return: the summary appears once and
    // no progress line is rewritten.
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    EXPECT_EQ(r.err.find('\r'), std::string::npos);

    // Rows come in catalogue order, by .xli file and then entry. Models sharing an X-file share
    // its PNG (Signal and Lamp both get signal.png), which gives 5 pictures for 10 models. ID 1001
    // appears in two files and so has two rows.
    EXPECT_EQ(IndexSummary(out + "/index.json"),
              kSamples + " 64 10\n"
                         "base_objects.xli|1|2001|Demo_House|object|house.x|house.png|None\n"
                         "base_objects.xli|2|2002|Demo_Signal|object|signal.x|signal.png|None\n"
                         "base_objects.xli|3|2003|Demo_Tree|object|tree.x|tree.png|None\n"
                         "base_objects.xli|4|2004|Demo_Lamp|object|signal.x|signal.png|None\n"
                         "base_trains.xli|1|1001|Demo_Loco|vehicle|loco.x|loco.png|None\n"
                         "base_trains.xli|2|1002|Demo_Wagon|vehicle|wagon.x|wagon.png|None\n"
                         "base_trains.xli|3|1003|Demo_Coach|vehicle|wagon.x|wagon.png|None\n"
                         "vv_station_set.xli|1|1001|Big_Loco|vehicle|loco.x|loco.png|None\n"
                         "vv_station_set.xli|2|2001|Big_House|object|house.x|house.png|None\n"
                         "vv_station_set.xli|3|3001|Small_Tree|object|tree.x|tree.png|None\n");
    const std::string html = ReadFile(out + "/index.html");
    EXPECT_NE(html.find("<img src=\"loco.png\" alt=\"Big_Loco\""), std::string::npos);
    EXPECT_NE(html.find("Small_Tree"), std::string::npos);
    // No model failed, so no list item carries the failed class.
    EXPECT_EQ(html.find("class=\"failed\""), std::string::npos);

    // Each picture is what render --thumbnail draws of its X-file, byte for byte, with a transparent corner.
    for (const char* name : {"loco", "tree", "house"}) {
        SCOPED_TRACE(name);
        const std::string single = dir.path + name + ".png";
        const RunResult one = RunCli("render '" + kSamples + "scenes/xfiles/" + name + ".x' -o '" + single +
                                     "' --thumbnail --size 64");
        ASSERT_EQ(one.exitCode, 0) << one.err;
        EXPECT_EQ(one.err, "");
        const std::string batch = ReadFile(out + "/" + name + ".png");
        EXPECT_FALSE(batch.empty());
        // The batch picture and the single render must match byte for byte, not just look alike.
        EXPECT_TRUE(ReadFile(single) == batch);
        Image image;
        std::string why;
        ASSERT_TRUE(LoadImageFile(single, image, why)) << why;
        EXPECT_EQ(image.width, 64u);
        // rgba[3] is the first pixel's alpha, and 0 means that pixel is fully transparent.
        EXPECT_EQ(image.rgba[3], 0);
    }
}

TEST(CliThumbnails, ModelsWithoutAPictureGetTheirReasonAndTheRestIsWritten) {
    GameCopy copy;
    const std::string x = copy.game() + "/scenes/xfiles/";
    // A FIFO named like an X-file. Opening it for reading would block with no writer, which the
    // timeout below would turn into exit 124.
    ASSERT_EQ(mkfifo((x + "fifo.x").c_str(), 0600), 0);
    std::filesystem::create_directories(x + "folder.x");
    // Three vertices and zero faces: the file parses but has nothing to draw.
    copy.write("game/scenes/xfiles/flat.x",
               "xof 0303txt 0032\nMesh Empty {\n3;\n0;0;0;,\n1;0;0;,\n0;1;0;;\n0;;\n}\n");
    // The first vertex's x is "nan" in a one-triangle mesh.
    copy.write("game/scenes/xfiles/nan.x",
               "xof 0303txt 0032\nMesh N {\n3;\nnan;0;0;,\n1;0;0;,\n0;1;0;;\n1;\n3;0,1,2;;\n}\n");
    // A texture that is missing draws the model untextured, as the viewer does: the model has its picture.
    copy.write("game/scenes/xfiles/notex.x",
               "xof 0303txt 0032\nMesh T {\n3;\n0;0;0;,\n1;0;0;,\n0;1;0;;\n1;\n3;0,1,2;;\n"
               "MeshMaterialList {\n1;\n1;\n0;;\nMaterial {\n1.0;1.0;1.0;1.0;;\n0.0;\n0.0;0.0;0.0;;\n"
               "0.0;0.0;0.0;;\nTextureFilename {\n\"scenes\\\\textures\\\\gone.bmp\";\n}\n}\n}\n}\n");
    // The header lines are 0 and 7. Each entry has type, ID, X-file, scale 0.5 and name on one
    // line, followed by five tab-indented lines.
    std::string xli = "0\r\n7\r\n";
    // Each pair is an X-file and a display name. The sixth name holds HTML specials and a two-byte
    // UTF-8 letter to test escaping.
    const char* entries[][2] = {{"missing.x", "Gone"},    {"fifo.x", "Pipe"}, {"folder.x", "Folder"},
                                {"flat.x", "Flat"},       {"nan.x", "NaN"},   {"notex.x", "<b>&\xC3\xBC\"'"},
                                {"house.x", "Twin_House"}};
    // IDs count up from 9001, so entry n gets ID 9000 + n.
    int id = 9001;
    for (const auto& e : entries)
        xli += std::string("HOUSE_TYPE\t") + std::to_string(id++) + "\t" + e[0] + "\t0.5\t" + e[1] +
               "\r\n\t-\r\n\t-\r\n\t0\r\n\t0\r\n\t0\r\n";
    copy.write("game/zz_bad.xli", xli);
    // A folder where the house's picture should go: its write fails, with the reason.
    const std::string out = copy.path + "out";
    // A folder named house.png makes every write of that picture fail, Twin_House's among them,
    // because Twin_House uses house.x.
    std::filesystem::create_directories(out + "/house.png");

    const RunResult r = RunCli("thumbnails '" + copy.game() + "' -o '" + out + "'", "timeout 120 ");
    if (NoDevice(r)) VV_SKIP_WITHOUT_GL(r.err);
    // The exit code is 1 because some models failed, although the rest are written.
    ASSERT_EQ(r.exitCode, 1) << r.err; // not 124: nothing waited on the FIFO
    const std::string summary = IndexSummary(out + "/index.json");
    // Finds a row by its start after a newline, so the header line never matches. A missing row
    // gives "".
    const auto row = [&](const std::string& start) {
        const std::size_t at = summary.find("\n" + start);
        return at == std::string::npos ? std::string()
                                       : summary.substr(at + 1, summary.find('\n', at + 1) - at - 1);
    };
    EXPECT_EQ(row("zz_bad.xli|1|"),
              "zz_bad.xli|1|9001|Gone|object|missing.x|None|the file cannot be read: No "
              "such file or directory");
    EXPECT_EQ(row("zz_bad.xli|2|"),
              "zz_bad.xli|2|9002|Pipe|object|fifo.x|None|the file cannot be read: not a "
              "regular file");
    EXPECT_EQ(row("zz_bad.xli|3|"),
              "zz_bad.xli|3|9003|Folder|object|folder.x|None|the file cannot be read: Is "
              "a directory");
    EXPECT_EQ(row("zz_bad.xli|4|"), "zz_bad.xli|4|9004|Flat|object|flat.x|None|the mesh has no faces");
    EXPECT_EQ(row("zz_bad.xli|5|"),
              "zz_bad.xli|5|9005|NaN|object|nan.x|None|the mesh has positions that are not finite numbers");
    EXPECT_EQ(row("zz_bad.xli|6|"), "zz_bad.xli|6|9006|<b>&\xC3\xBC\"'|object|notex.x|notex.png|None");
    // The first 50 characters are "zz_bad.xli|" (11) + "7|" (2) + "9007|" (5) + "Twin_House|" (11)
    // + "object|" (7) + "house.x|" (8) + "None|" (5) + "/" (1) = 50, so the error must start with
    // an absolute path.
    EXPECT_EQ(row("zz_bad.xli|7|").substr(0, 50), "zz_bad.xli|7|9007|Twin_House|object|house.x|None|/");
    EXPECT_NE(row("zz_bad.xli|7|").find("/out/house.png: Is a directory"), std::string::npos) << summary;
    // The models of the other X-files have their pictures; nothing else is in the folder.
    EXPECT_NE(summary.find("|loco.x|loco.png|None"), std::string::npos) << summary;
    std::vector<std::string> files;
    for (const auto& e : std::filesystem::directory_iterator(out))
        files.push_back(e.path().filename().string());
    std::sort(files.begin(), files.end());
    // The folder holds the six pictures, the house.png folder and the two indexes, and no
    // temporary or partial file.
    EXPECT_EQ(files, (std::vector<std::string>{"house.png", "index.html", "index.json", "loco.png",
                                               "notex.png", "signal.png", "tree.png", "wagon.png"}));
    const std::string html = ReadFile(out + "/index.html");
    // In index.html the name is HTML-escaped: <, >, &, " and ' become entities, while the UTF-8
    // bytes pass through unchanged.
    EXPECT_NE(html.find("<div class=\"name\">&lt;b&gt;&amp;\xC3\xBC&quot;&#39;</div>"), std::string::npos);
    // A failed model's list item gets the failed class and an empty picture box.
    EXPECT_NE(html.find("<li class=\"failed\"><div class=\"none\"></div><div class=\"name\">Flat</div>"),
              std::string::npos);
    EXPECT_NE(html.find("flat.x: the mesh has no faces"), std::string::npos);
}

TEST(CliThumbnails, AFailedWriteLeavesNoPartOfAFile) {
    // trap '' XFSZ makes SIGXFSZ ignored, and it stays ignored in the CLI the shell starts. An
    // oversize write then fails with "File too large" instead of killing the process.
    ScratchDir dir;
    // Files may grow to 1 KiB only: the larger pictures and the index cannot be written, the smaller can.
    const RunResult r = RunCli("thumbnails '" + kSamples + "' -o '" + dir.path + "out' --size 32",
                               "trap '' XFSZ; ulimit -f 1; ");
    if (NoDevice(r)) VV_SKIP_WITHOUT_GL(r.err);
    EXPECT_EQ(r.exitCode, 1);
    // The index is one of the files that could not be written, and the error names it.
    EXPECT_NE(r.err.find("Error: " + dir.path + "out/index.json: File too large"), std::string::npos)
        << r.err;
    int whole = 0;
    // Every file left in the folder must load as a complete image, so no truncated PNG may remain.
    for (const auto& e : std::filesystem::directory_iterator(dir.path + "out")) {
        SCOPED_TRACE(e.path().string());
        Image image;
        std::string why;
        EXPECT_TRUE(LoadImageFile(e.path().string(), image, why)) << why;
        ++whole;
    }
    EXPECT_GT(whole, 0);
    // Some of the five pictures fit under the limit, but not all.
    EXPECT_LT(whole, 5);
}

TEST(CliThumbnails, AReadOnlyOutputFolderIsAnErrorWithItsReason) {
    ScratchDir dir;
    ASSERT_EQ(::chmod(dir.path.c_str(), 0755), 0);
    // The output folder is 0555: it can be read and searched but not written.
    ASSERT_EQ(::mkdir((dir.path + "out").c_str(), 0555), 0);
    std::string prefix;
    if (::geteuid() == 0) { // root writes into every folder: run as nobody
        if (std::system("setpriv --version >/dev/null 2>&1") != 0)
            GTEST_SKIP() << "running as root without setpriv";
        prefix = "setpriv --reuid=65534 --regid=65534 --clear-groups ";
    }
    const RunResult r = RunCli("thumbnails '" + kSamples + "' -o '" + dir.path + "out'", prefix);
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.err, "Error: '" + dir.path + "out' cannot be written: Permission denied\n");
    // The refusal leaves the folder as empty as it was.
    EXPECT_TRUE(std::filesystem::is_empty(dir.path + "out"));
}

TEST(CliThumbnails, AnEmptyCatalogueGivesAnEmptyIndex) {
    ScratchDir dir;
    std::filesystem::create_directories(dir.path + "game");
    // Header lines and no entries: a catalogue of nothing.
    dir.write("game/empty.xli", "0\r\n0\r\n");
    const RunResult r = RunCli("thumbnails '" + dir.path + "game' -o '" + dir.path + "out'");
    // There is no device check here, because with no models nothing is drawn and the run must
    // still succeed.
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.err.rfind("thumbnails: 0 of 0 models have a picture", 0), 0u) << r.err;
    // The index records the default size, 128, and zero models.
    EXPECT_EQ(IndexSummary(dir.path + "out/index.json"), dir.path + "game 128 0\n");
}

// Each case checks its exact exit code and that stderr contains the given text. The empty message
// matches any stderr, so the --help case checks only its exit code.
TEST(CliThumbnails, BadArgumentsAndOutputFolders) {
    ScratchDir dir;
    dir.write("file", "not a folder");
    const std::string game = "'" + kSamples + "'";
    const std::string loco = "'" + kSamples + "scenes/xfiles/loco.x'";
    const struct {
        std::string args;
        int code;
        const char* message;
    } cases[] = {
        {"thumbnails", 2, "no DIR given"},
        {"thumbnails " + game, 2, "no output folder given"},
        {"thumbnails " + game + " -o", 2, "-o needs a value"},
        {"thumbnails " + game + " -o x --size 0", 2, "16 to 1024, not '0'"},
        {"thumbnails " + game + " -o x --size 15", 2, "16 to 1024, not '15'"},
        {"thumbnails " + game + " -o x --size 1025", 2, "16 to 1024, not '1025'"},
        {"thumbnails " + game + " -o x --size big", 2, "16 to 1024, not 'big'"},
        {"thumbnails " + game + " -o x --size 64x64", 2, "16 to 1024, not '64x64'"},
        {"thumbnails " + game + " -o x --jobs 0", 2, "--jobs wants"},
        {"thumbnails " + game + " -o x --frob", 2, "unknown option '--frob'"},
        {"thumbnails " + game + " " + game + " -o x", 2, "more than one DIR"},
        {"thumbnails " + game + " -o '" + dir.path + "file'", 1, "exists and is not a directory"},
        {"thumbnails '" + dir.path + "nope' -o '" + dir.path + "out'", 1, "is not a directory"},
        {"thumbnails --help", 0, ""},
        {"render " + loco + " -o x.png --thumbnail --size 15", 2, "16 to 1024, not '15'"},
        {"render " + loco + " -o x.png --thumbnail --size 1025", 2, "16 to 1024, not '1025'"},
        {"render " + loco + " -o x.png --thumbnail --size 0x10", 2, "WIDTHxHEIGHT"},
        {"render '" + dir.path + "nope.x' -o '" + dir.path + "nope.png' --thumbnail", 1,
         "nope.x: the file cannot be read: No such file or directory"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args);
        const RunResult r = RunCli(c.args);
        if (NoDevice(r)) VV_SKIP_WITHOUT_GL(r.err);
        EXPECT_EQ(r.exitCode, c.code) << r.err;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    }
    // Nothing was made for the refusals.
    EXPECT_FALSE(std::filesystem::exists(dir.path + "out"));
    EXPECT_FALSE(std::filesystem::exists(dir.path + "nope.png"));
    EXPECT_EQ(ReadFile(dir.path + "file"), "not a folder");
    // A wide thumbnail keeps WxH; without --size it is 128 x 128, as in thumbnails.
    const struct {
        const char* size;
        std::uint32_t width, height;
    } sizes[] = {{"--size 96x48", 96, 48}, {"", 128, 128}};
    // "--size 96x48" keeps both sides. With no --size the picture is 128 by 128.
    for (const auto& c : sizes) {
        SCOPED_TRACE(c.size);
        const RunResult r =
            RunCli("render " + loco + " -o '" + dir.path + "sized.png' --thumbnail " + c.size);
        if (NoDevice(r)) VV_SKIP_WITHOUT_GL(r.err);
        ASSERT_EQ(r.exitCode, 0) << r.err;
        Image image;
        std::string why;
        ASSERT_TRUE(LoadImageFile(dir.path + "sized.png", image, why)) << why;
        EXPECT_EQ(image.width, c.width);
        EXPECT_EQ(image.height, c.height);
    }
}

} // namespace
