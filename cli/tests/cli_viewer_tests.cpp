// vekvoxa-cli mesh-info and render as a user runs them: every model we ship renders without a message, the
// texture resolution shows in mesh-info, and failures and usage errors give their exit codes.
#include "cli_test_support.h"
#include "formats/image/image.h"
#include "formats/xfile/xfile.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <limits>
#include <sys/stat.h>
#include <unistd.h>
#include <string>

namespace {

// Result of one run; code stays -1 unless it is set from the run's exit code.
struct CliRun {
    int code = -1;
    std::string out, err;
};

// Forwards to RunCli and copies its exit code and both streams. The tests pass shell text such as
// "ulimit -v 200000; " as prefix so that a limit applies to the run.
CliRun Cli(const std::string& args, const std::string& prefix = "") {
    const RunResult r = RunCli(args, prefix);
    return CliRun{r.exitCode, r.out, r.err};
}

// Every model path below is relative to this source tree, so the tests read the shipped files.
const std::string kSource = VV_SOURCE_DIR;

TEST(CliRender, DrawsEverySampleModelAndTheDefaultModel) {
    const char* models[] = {"samples/game/scenes/xfiles/loco.x",  "samples/game/scenes/xfiles/wagon.x",
                            "samples/game/scenes/xfiles/house.x", "samples/game/scenes/xfiles/signal.x",
                            "samples/game/scenes/xfiles/tree.x",  "resources/scenes/xfiles/VekVoxa.x"};
    ScratchDir dir;
    const std::string png = dir.path + "model.png";
    for (const char* model : models) {
        SCOPED_TRACE(model);
        const CliRun r = Cli("render '" + kSource + "/" + model + "' -o '" + png + "' --size 160x120");
        // A host without a GPU exits 1 with this message; only that exact pair skips, so any other
        // failure still fails the test.
        if (r.code == 1 && r.err.find("no graphics device") != std::string::npos) VV_SKIP_WITHOUT_GL(r.err);
        ASSERT_EQ(r.code, 0) << r.err;
        EXPECT_EQ(r.err.find("X-file not found!"), std::string::npos) << r.err;
        EXPECT_EQ(r.err.find("Texture not found!"), std::string::npos) << r.err;
        Image image;
        std::string why;
        ASSERT_TRUE(LoadImageFile(png, image, why)) << why;
        // Converted to int so that the index arithmetic below stays in signed int.
        const int w = static_cast<int>(image.width), h = static_cast<int>(image.height);
        const std::uint8_t* pixels = image.rgba.data();
        EXPECT_EQ(w, 160);
        EXPECT_EQ(h, 120);
        // The model covers part of the upper half (the overlay takes the lower left); the corner is
        // background.
        int covered = 0;
        for (int y = 0; y < h / 2; ++y)
            for (int x = 0; x < w; ++x) {
                // Four bytes per pixel, row after row. For the 160-wide image, pixel x=3, y=2
                // starts at byte (2*160+3)*4 = 1292.
                const std::uint8_t* p = pixels + (y * w + x) * 4;
                // Alpha is ignored: a pixel counts as covered when any of red, green or blue
                // differs from the background colour.
                covered += (p[0] != 0xD4 || p[1] != 0xD0 || p[2] != 0xC8) ? 1 : 0;
            }
        // More than 100 of the 160*60 = 9600 upper-half pixels must be drawn, so a blank frame
        // fails.
        EXPECT_GT(covered, 100);
        // Red channel of the top-left pixel.
        EXPECT_EQ(pixels[0], 0xD4);
    }
}

TEST(CliRender, FileThatDoesNotLoadFallsBackToTheDefaultModel) {
    ScratchDir dir;
    const std::string bad = dir.path + "bad.x", png = dir.path + "bad.png";
    // The temporary stream is flushed and closed at the end of this statement, before the CLI
    // reads the file.
    std::ofstream(bad) << "not an x file";
    const CliRun r = Cli("render '" + bad + "' -o '" + png + "' --size 64x64");
    if (r.code == 1 && r.err.find("no graphics device") != std::string::npos) VV_SKIP_WITHOUT_GL(r.err);
    EXPECT_EQ(r.code, 0) << r.err;
    // The fallback still reports the bad file on stderr but does not change the exit code.
    EXPECT_NE(r.err.find("X-file not found!"), std::string::npos);
    EXPECT_TRUE(FileExists(png));
}

TEST(CliRender, APngThatCannotBeWrittenFailsAndLeavesTheOldFileWhole) {
    ScratchDir dir;
    const std::string model = "'" + kSource + "/samples/game/scenes/xfiles/loco.x'";
    dir.write("OUT.png", "the old picture");
    // Files may grow to 1 KiB only: the PNG does not fit, and its write fails with the system's reason.
    const CliRun r = Cli("render " + model + " -o '" + dir.path + "OUT.png' --size 160x120",
                         "trap '' XFSZ; ulimit -f 1; ");
    // trap '' XFSZ ignores SIGXFSZ, so the oversized write returns an error instead of the signal
    // killing the process; that lets the CLI print its reason and exit 1.
    if (r.code == 1 && r.err.find("no graphics device") != std::string::npos) VV_SKIP_WITHOUT_GL(r.err);
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.err.find("Error: " + dir.path + "OUT.png: File too large"), std::string::npos) << r.err;
    // The old bytes must survive the failed render, so the output may not be truncated before the
    // new PNG is complete.
    EXPECT_EQ(dir.read("OUT.png"), "the old picture");
    // A device is written into, never replaced by the picture.
    const CliRun full = Cli("render " + model + " -o /dev/full --size 16x16");
    // Writes to /dev/full always fail with ENOSPC, so the error must come from writing into the
    // device itself.
    EXPECT_EQ(full.code, 1);
    EXPECT_NE(full.err.find("Error: /dev/full: No space left on device"), std::string::npos) << full.err;
}

TEST(CliViewerCommands, FifosAndEndlessDevicesAreRefusedWithoutWaiting) {
    ScratchDir dir;
    // Opening a FIFO for reading blocks until a writer appears, so the command would hang if it
    // opened the path before checking its type.
    ASSERT_EQ(mkfifo((dir.path + "pipe.x").c_str(), 0600), 0);
    // /dev/zero never reaches end of file; the symlink is judged by its target, which is not a
    // regular file.
    ASSERT_EQ(symlink("/dev/zero", (dir.path + "zero.x").c_str()), 0);
    for (const char* name : {"pipe.x", "zero.x"}) {
        SCOPED_TRACE(name);
        const CliRun info = Cli("mesh-info '" + dir.path + name + "'");
        EXPECT_EQ(info.code, 1);
        // The whole stderr is compared, so even the byte offset 0 in the message is fixed.
        EXPECT_EQ(info.err, "Error: byte 0: the file cannot be read: not a regular file\n");
        // render falls back to the default model, as for any file that does not load.
        const CliRun render =
            Cli("render '" + dir.path + name + "' -o '" + dir.path + "out.png' --size 16x16");
        // Only the render half is skipped without a graphics device; the mesh-info check above has
        // already run.
        if (render.code == 1 && render.err.find("no graphics device") != std::string::npos) continue;
        EXPECT_EQ(render.code, 0) << render.err;
        EXPECT_NE(render.err.find("X-file not found!"), std::string::npos);
    }
    // A texture that is a FIFO is reported as one that does not load.
    ASSERT_EQ(mkfifo((dir.path + "PIPE.DDS").c_str(), 0600), 0);
    // The mesh names "pipe.bmp", yet the expected resolution is the FIFO PIPE.DDS, which differs
    // in case and extension.
    dir.write("tex.x", "xof 0303txt 0032\nMesh {\n3;\n0;0;0;,\n1;0;0;,\n0;1;0;;\n1;\n3;0,1,2;;\n"
                       "MeshMaterialList {\n1;\n1;\n0;;\nMaterial {\n1.0;1.0;1.0;1.0;;\n0.0;\n0.0;0.0;0.0;;\n"
                       "0.0;0.0;0.0;;\nTextureFilename {\n\"pipe.bmp\";\n}\n}\n}\n}\n");
    const CliRun tex = Cli("mesh-info '" + dir.path + "tex.x' --json");
    EXPECT_EQ(tex.code, 0) << tex.err;
    EXPECT_NE(tex.out.find("\"resolved\": \"PIPE.DDS\", \"loaded\": false, \"error\": "
                           "\"The file cannot be read: not a regular file.\""),
              std::string::npos)
        << tex.out;
}

TEST(CliMeshInfo, RunningOutOfMemoryIsAFailureWithItsReason) {
    ScratchDir dir;
    dir.write("big.x", "xof 0303txt 0032\n");
    // 250 << 20 = 262144000 bytes. Extending the file with truncate leaves it sparse, so it takes
    // no disk space.
    ASSERT_EQ(truncate((dir.path + "big.x").c_str(), 250 << 20), 0); // sparse, below the cap
    // 200 MB of address space: the program runs, the file's bytes do not fit.
    const CliRun r = Cli("mesh-info '" + dir.path + "big.x'", "ulimit -v 200000; ");
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.err, "Error: byte 0: the file cannot be read: not enough memory to read the file\n");
}

TEST(CliMeshInfo, JsonHoldsNullForNaNAndInfiniteValues) {
    // A binary .x file (its floats are raw 32-bit values): a triangle with one material whose red is NaN,
    // whose power is infinite and whose emissive blue is minus infinity.
    std::string x = "xof 0303bin 0032";
    // Appends the value's raw bytes in host byte order; u32 and floats below do the same.
    const auto token = [&](std::uint16_t t) { x.append(reinterpret_cast<const char*>(&t), 2); };
    const auto u32 = [&](std::uint32_t v) { x.append(reinterpret_cast<const char*>(&v), 4); };
    // A name is written as the value 1, a 32-bit length and then the bytes, with no terminator.
    const auto name = [&](const std::string& n) {
        token(1);
        u32(static_cast<std::uint32_t>(n.size()));
        x += n;
    };
    // A list is written as the value 6, a 32-bit count and then each element; floats below use 7
    // in the same layout.
    const auto ints = [&](std::initializer_list<std::uint32_t> v) {
        token(6);
        u32(static_cast<std::uint32_t>(v.size()));
        for (std::uint32_t i : v)
            u32(i);
    };
    const auto floats = [&](std::initializer_list<float> v) {
        token(7);
        u32(static_cast<std::uint32_t>(v.size()));
        for (float f : v)
            x.append(reinterpret_cast<const char*>(&f), 4);
    };
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    name("Mesh");
    token(10);
    ints({3});
    // Three vertices of three coordinates each, nine floats in all.
    floats({0, 0, 0, 1, 0, 0, 0, 1, 0});
    // One face with three indices: 0, 1, 2.
    ints({1, 3, 0, 1, 2});
    name("MeshMaterialList");
    token(10);
    // One material, one face, and face 0 uses material 0.
    ints({1, 1, 0});
    name("Material");
    token(10);
    // Eleven floats, read in order as RGBA, power, specular RGB and emissive RGB. NaN sits in red,
    // inf in power and -inf in emissive blue.
    floats({nan, 1, 0.5f, 1, inf, 0, 0, 0, 0, 0, -inf});
    token(11);
    token(11);
    token(11);
    ScratchDir dir;
    dir.write("nan.x", x);
    const CliRun r = Cli("mesh-info '" + dir.path + "nan.x' --json");
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_TRUE(JsonChecker::Valid(r.out)) << r.out;
    // The ambient colour shows the same values as the diffuse, NaN included, so both print null in
    // the same place.
    EXPECT_NE(r.out.find("\"diffuse\": [null, 1, 0.5, 1], \"ambient\": [null, 1, 0.5, 1]"), std::string::npos)
        << r.out;
    // Emissive gains a fourth value of 1, and ±infinity becomes null just as NaN does, keeping the
    // output valid JSON.
    EXPECT_NE(r.out.find("\"emissive\": [0, 0, null, 1], \"power\": null"), std::string::npos) << r.out;
}

TEST(CliMeshInfo, ShowsTheResolvedTextureAndWhetherItLoaded) {
    const CliRun r = Cli("mesh-info '" + kSource + "/samples/game/scenes/xfiles/loco.x' --json");
    ASSERT_EQ(r.code, 0) << r.err;
    // The JSON escapes each backslash, so "\\\\" in this C++ string is one "\\" in the output,
    // which stands for one path separator.
    EXPECT_NE(r.out.find("\"texture\": \"scenes\\\\textures\\\\loco.bmp\", \"resolved\": "
                         "\"..\\\\TEXTURES\\\\LOCO.DDS\", \"loaded\": true"),
              std::string::npos)
        << r.out;
    const CliRun text = Cli("mesh-info '" + kSource + "/samples/game/scenes/xfiles/loco.x'");
    ASSERT_EQ(text.code, 0);
    // Text output prints the path unescaped and shows loaded as yes rather than true.
    EXPECT_NE(text.out.find("resolved ..\\TEXTURES\\LOCO.DDS\n  loaded   yes"), std::string::npos)
        << text.out;
}

TEST(CliMeshInfo, FileThatDoesNotLoadGivesTheReaderReason) {
    // The face refers to vertex 7, but only three vertices (0 to 2) exist.
    const std::string bytes = "xof 0303txt 0032\nMesh { 3; 0;0;0;, 1;0;0;, 0;1;0;; 1; 3;0,1,7;; }\n";
    ScratchDir dir;
    const std::string bad = dir.path + "bad.x";
    dir.write("bad.x", bytes);
    XMesh mesh;
    XLoadError error;
    // Loading the same bytes in-process gives the expected reason, so the CLI's stderr must equal
    // describe() exactly.
    ASSERT_FALSE(
        LoadXFileFromMemory(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(), mesh, error));
    const CliRun r = Cli("mesh-info '" + bad + "'");
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.err, "Error: " + error.describe() + "\n");
    // A failed load writes nothing to stdout.
    EXPECT_TRUE(r.out.empty());
}

TEST(CliViewerCommands, UsageErrorsExitWithTwoAndHelpWithZero) {
    struct Case {
        const char* args;
        int code;
    } cases[] = {
        {"mesh-info", 2},
        {"mesh-info a.x b.x", 2},
        {"mesh-info a.x --bogus", 2},
        {"mesh-info --help", 0},
        {"render", 2},
        {"render a.x", 2},
        {"render a.x -o", 2},
        {"render a.x -o out.png --size 0x10", 2},
        {"render a.x -o out.png --size 640", 2},
        {"render a.x -o out.png --time-ms -5", 2},
        {"render a.x -o out.png --zoom far", 2},
        {"render a.x -o out.png --zoom nan", 2},
        {"render a.x -o out.png --zoom inf", 2},
        {"render a.x -o out.png --zoom -infinity", 2},
        {"render a.x -o out.png --frobnicate", 2},
        {"render --help", 0},
    };
    // Bad arguments exit 2 and --help exits 0; the named files never need to exist.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        const CliRun r = Cli(c.args);
        EXPECT_EQ(r.code, c.code) << r.err;
        if (c.code == 0) {
            // Help goes to stdout, not stderr.
            EXPECT_NE(r.out.find("usage: vekvoxa-cli"), std::string::npos);
        }
    }
}

} // namespace

namespace {

// A copy of vekvoxa-cli in `binDir`, run there.
CliRun CliCopy(const std::string& binDir, const std::string& args) {
    // copy_file without options fails if the target exists, so each binDir must be new.
    std::filesystem::create_directories(binDir);
    std::filesystem::copy_file(VV_CLI, binDir + "/vekvoxa-cli");
    ScratchDir out;
    const std::string cmd =
        "LANGUAGE=en '" + binDir + "/vekvoxa-cli' " + args + " >" + out.path + "out 2>" + out.path + "err";
    const int status = std::system(cmd.c_str());
    // std::system returns a wait status; a run killed by a signal is reported as -1.
    return CliRun{WIFEXITED(status) ? WEXITSTATUS(status) : -1, out.read("out"), out.read("err")};
}

} // namespace

// mesh-info and render under names outside ASCII that Windows-1252 holds: the X-file, its textures, the PNG
// and the game directory of the overlay.
TEST(CliViewerCommands, PathsOutsideAscii) {
    ScratchDir dir;
    for (const std::string name : kNamesOutsideAscii) {
        SCOPED_TRACE(name);
        // Each name becomes a folder holding a full copy of the sample game, so the X-file, its
        // textures, the PNG and --game-dir all carry that name.
        const std::string game = dir.path + name + "/Vek/";
        std::filesystem::create_directories(dir.path + name);
        std::filesystem::copy(kSource + "/samples/game", game, std::filesystem::copy_options::recursive);
        const std::string xFile = "'" + game + "scenes/xfiles/signal.x'";
        const CliRun info = Cli("mesh-info " + xFile);
        EXPECT_EQ(info.code, 0) << info.err;
        EXPECT_EQ(info.err, "");
        const CliRun r =
            Cli("render " + xFile + " -o '" + game + "signal.png' --size 64x64 --game-dir '" + game + "'");
        if (r.code == 1 && r.err.find("no graphics device") != std::string::npos) GTEST_SKIP() << r.err;
        EXPECT_EQ(r.code, 0) << r.err;
        EXPECT_EQ(r.err, "");
        EXPECT_TRUE(std::filesystem::exists(game + "signal.png"));
    }
    // This folder is never created; mesh-info must reject the path for its characters before it
    // looks for the file.
    const std::string cjk = dir.path + "\xE5\x90\x8D/signal.x";
    const CliRun info = Cli("mesh-info '" + cjk + "'", "LANGUAGE=en ");
    EXPECT_EQ(info.code, 1);
    EXPECT_EQ(info.err, "Error: '" + cjk +
                            "' holds characters outside Windows-1252, which Vek Voxa's paths cannot hold\n");
}

// The program's own files (the default model) are found beside the program in the build tree and in
// <prefix>/share/vekvoxa when installed; a program folder that Windows-1252 cannot hold is refused.
TEST(CliRender, FindsTheDefaultModelWhereverTheProgramIsInstalled) {
    ScratchDir dir;
    const std::string prefix = dir.path + "usr";
    // Only the scenes are placed here, beside <prefix>/bin, which holds the copy of the program.
    std::filesystem::create_directories(prefix + "/share/vekvoxa");
    std::filesystem::copy(kSource + "/resources/scenes", prefix + "/share/vekvoxa/scenes",
                          std::filesystem::copy_options::recursive);
    // A file that does not load falls back to the default model, which must be found.
    dir.write("bad.x", "not an x file");
    const std::string args = "render '" + dir.path + "bad.x' -o '" + dir.path + "out.png' --size 32x32";
    const CliRun installed = CliCopy(prefix + "/bin", args);
    if (installed.code == 1 && installed.err.find("no graphics device") != std::string::npos)
        GTEST_SKIP() << installed.err;
    EXPECT_EQ(installed.code, 0) << installed.err;
    // One message, bad.x's: the default model was found.
    int messages = 0;
    // Counts matches that start a line, so the text never counts as a message when it appears
    // inside another line. ++at moves past each match.
    for (std::size_t at = 0; (at = installed.err.find("X-file not found!:", at)) != std::string::npos; ++at)
        messages += at == 0 || installed.err[at - 1] == '\n';
    // A second message would mean the default model was not found either.
    EXPECT_EQ(messages, 1) << installed.err;

    const std::string cjk = dir.path + "\xE5\x90\x8D";
    // The program folder's own name is refused, so even a render that would fall back exits 1.
    const CliRun refused = CliCopy(cjk, args);
    EXPECT_EQ(refused.code, 1);
    EXPECT_EQ(refused.err,
              "Error: '" + cjk +
                  "' holds characters outside Windows-1252, which Vek Voxa's paths cannot hold\n");
}
