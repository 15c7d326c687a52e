// Thumbnails: the framing (any size and place of the model fills the picture, centred, on a transparent
// background), the failures that give no picture, textures that are missing, the file names, and the batch on
// worker processes.
#include "thumbnails/thumbnails.h"

#include "testing/test_support.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdio>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A text .x octahedron (corners at `centre` +- `radius` along each axis): its bounding sphere is the one
// through its corners, and seen along X its outline is a square on its corner, 92% of the sphere's.
std::string OctahedronX(const double centre[3], double radius, const std::string& texture = "",
                        const char* position = nullptr) {
    std::string x = "xof 0303txt 0032\nMesh Octahedron {\n6;\n";
    for (int i = 0; i < 6; ++i) {
        double p[3] = {centre[0], centre[1], centre[2]};
        p[i / 2] += (i % 2 ? -radius : radius);
        char buf[128];
        if (position && i == 0)
            std::snprintf(buf, sizeof buf, "%s;%.9g;%.9g;,\n", position, p[1], p[2]);
        else
            std::snprintf(buf, sizeof buf, "%.9g;%.9g;%.9g;%s\n", p[0], p[1], p[2], i == 5 ? ";" : ",");
        x += buf;
    }
    x += "8;\n3;0,2,4;,\n3;2,1,4;,\n3;1,3,4;,\n3;3,0,4;,\n3;2,0,5;,\n3;1,2,5;,\n3;3,1,5;,\n3;0,3,5;;\n";
    x += "MeshMaterialList {\n1;\n8;\n0,0,0,0,0,0,0,0;\nMaterial {\n0.8;0.4;0.2;1.0;;\n0.0;\n0.0;0.0;0.0;;\n"
         "0.0;0.0;0.0;;\n";
    if (!texture.empty()) x += "TextureFilename {\n\"" + texture + "\";\n}\n";
    return x + "}\n}\n}\n";
}

// The box around the pixels with alpha above 0.
struct Covered {
    int left = 1 << 30, top = 1 << 30, right = -1, bottom = -1;
};
Covered CoveredBox(const Image& image) {
    Covered c;
    for (int y = 0; y < static_cast<int>(image.height); ++y)
        for (int x = 0; x < static_cast<int>(image.width); ++x)
            if (image.rgba[(static_cast<std::size_t>(y) * image.width + static_cast<std::size_t>(x)) * 4 +
                           3]) {
                c.left = std::min(c.left, x);
                c.right = std::max(c.right, x);
                c.top = std::min(c.top, y);
                c.bottom = std::max(c.bottom, y);
            }
    return c;
}

class ThumbnailTest : public testing::Test {
  protected:
    void SetUp() override {
        std::filesystem::create_directories(dir_.path + "scenes/xfiles");
        std::filesystem::create_directories(dir_.path + "scenes/textures");
    }
    void TearDown() override { ReleaseDevice(device_); }
    // An offscreen device of the size, or false (the test then skips: the system has no OpenGL at all).
    bool NeedDevice(int width, int height) {
        GfxWindow target;
        target.clientWidth = width;
        target.clientHeight = height;
        device_ = CreateDevice(target);
        return device_ != nullptr;
    }
    std::string XDir() const { return dir_.path + "scenes/xfiles"; }
    std::string XPath(const std::string& name) const { return XDir() + "/" + name; }

    ScratchDir dir_;
    GfxDevice* device_ = nullptr;
};

#define VV_NEED_DEVICE(w, h)                                                                                 \
    do {                                                                                                     \
        if (!NeedDevice(w, h)) VV_SKIP_WITHOUT_GL("no offscreen device");                                    \
    } while (0)

TEST_F(ThumbnailTest, AModelOfAnySizeAnywhereFillsThePictureCentred) {
    VV_NEED_DEVICE(96, 96);
    const double atOrigin[3] = {0, 0, 0}, far[3] = {1000, -500, 300}, near[3] = {0.001, 0.002, -0.001};
    dir_.write("scenes/xfiles/unit.x", OctahedronX(atOrigin, 1.0));
    dir_.write("scenes/xfiles/far.x", OctahedronX(far, 50.0));
    dir_.write("scenes/xfiles/tiny.x", OctahedronX(near, 0.001));
    Covered first;
    for (const char* name : {"unit.x", "far.x", "tiny.x"}) {
        SCOPED_TRACE(name);
        const Thumbnail t = DrawThumbnail(device_, XDir(), name);
        ASSERT_EQ(t.error, "");
        ASSERT_EQ(t.picture.width, 96u);
        ASSERT_EQ(t.picture.height, 96u);
        // The background is transparent; the model is opaque.
        EXPECT_EQ(t.picture.rgba[3], 0);
        EXPECT_EQ(t.picture.rgba[(96 * 96 - 1) * 4 + 3], 0);
        EXPECT_EQ(t.picture.rgba[(48 * 96 + 48) * 4 + 3], 255);
        // The outline reaches to within a few pixels of every edge (92% of the sphere's), centred.
        const Covered c = CoveredBox(t.picture);
        EXPECT_LE(c.left, 6);
        EXPECT_LE(c.top, 6);
        EXPECT_GE(c.right, 89);
        EXPECT_GE(c.bottom, 89);
        EXPECT_LE(std::abs((c.left + c.right) - 95), 2);
        EXPECT_LE(std::abs((c.top + c.bottom) - 95), 2);
        if (first.right < 0) first = c;
        EXPECT_LE(std::abs(c.left - first.left) + std::abs(c.right - first.right), 2);
    }
}

TEST_F(ThumbnailTest, AWidePictureFramesTheSphereInItsHeight) {
    VV_NEED_DEVICE(160, 80);
    const double far[3] = {-20, 30, 40};
    dir_.write("scenes/xfiles/oct.x", OctahedronX(far, 3.0));
    const Thumbnail t = DrawThumbnail(device_, XDir(), "oct.x");
    ASSERT_EQ(t.error, "");
    const Covered c = CoveredBox(t.picture);
    EXPECT_LE(c.top, 5);
    EXPECT_GE(c.bottom, 74);
    // Not stretched: as wide as high, in the middle.
    EXPECT_LE(std::abs((c.right - c.left) - (c.bottom - c.top)), 2);
    EXPECT_LE(std::abs((c.left + c.right) - 159), 2);
}

TEST_F(ThumbnailTest, TexturesResolveAsTheViewerResolvesThem) {
    VV_NEED_DEVICE(32, 32);
    const double origin[3] = {0, 0, 0};
    const std::vector<std::uint8_t> blue = {0, 0, 255, 255, 0, 0, 255, 255, 0, 0, 255, 255, 0, 0, 255, 255};
    dir_.write("scenes/textures/blue.dds", MakeDdsFromRgba(2, 2, blue));
    std::filesystem::create_directories(XDir() + "/sub");
    dir_.write("scenes/xfiles/sub/oct.x", OctahedronX(origin, 1.0, "scenes\\textures\\blue.bmp"));
    dir_.write("scenes/xfiles/gone.x", OctahedronX(origin, 1.0, "scenes\\textures\\gone.bmp"));
    const struct {
        std::string dir, name;
        const char* missing; // the resolved texture that does not load, or null
        std::uint8_t rgb[3];
    } cases[] = {
        // From the directory the model switch makes current (scenes/xfiles for a catalogue model), whatever
        // folder the name holds: ..\TEXTURES\BLUE.DDS is scenes/textures/blue.dds.
        {XDir(), "sub/oct.x", nullptr, {0, 0, 51}},
        {XDir(), "sub\\oct.x", nullptr, {0, 0, 51}},
        {XDir() + "/sub", "oct.x", "..\\TEXTURES\\BLUE.DDS", {204, 102, 51}},
        // The texel modulated by the material's colour (0.8, 0.4, 0.2); a missing texture leaves the subset
        // in
        // that colour (ambient = diffuse under white light), opaque.
        {XDir(), "gone.x", "..\\TEXTURES\\GONE.DDS", {204, 102, 51}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.dir + " " + c.name);
        const Thumbnail t = DrawThumbnail(device_, c.dir, c.name);
        ASSERT_EQ(t.error, "");
        if (c.missing) {
            ASSERT_EQ(t.missingTextures.size(), 1u);
            EXPECT_NE(t.missingTextures[0].find(c.missing), std::string::npos) << t.missingTextures[0];
        } else {
            EXPECT_TRUE(t.missingTextures.empty());
        }
        const std::uint8_t* centre = &t.picture.rgba[(16 * 32 + 16) * 4];
        EXPECT_NEAR(centre[0], c.rgb[0], 1);
        EXPECT_NEAR(centre[1], c.rgb[1], 1);
        EXPECT_NEAR(centre[2], c.rgb[2], 1);
        EXPECT_EQ(centre[3], 255);
    }
}

TEST_F(ThumbnailTest, FilesThatGiveNoPicture) {
    VV_NEED_DEVICE(32, 32);
    const double origin[3] = {0, 0, 0};
    dir_.write("scenes/xfiles/nan.x", OctahedronX(origin, 1.0, "", "nan"));
    dir_.write("scenes/xfiles/flat.x",
               "xof 0303txt 0032\nMesh Empty {\n3;\n0;0;0;,\n1;0;0;,\n0;1;0;;\n0;;\n}\n");
    dir_.write("scenes/xfiles/point.x",
               "xof 0303txt 0032\nMesh P {\n3;\n1;1;1;,\n1;1;1;,\n1;1;1;;\n1;\n3;0,1,2;;\n}\n");
    dir_.write("scenes/xfiles/text.x", "not a mesh at all, just some words\n");
    std::filesystem::create_directories(dir_.path + "scenes/xfiles/folder.x");
    ASSERT_EQ(mkfifo(XPath("fifo.x").c_str(), 0600), 0);
    const struct {
        const char* name;
        const char* error; // a part of the reason
    } cases[] = {
        {"nan.x", "not finite numbers"}, {"flat.x", "no faces"},
        {"point.x", "no extent"},        {"text.x", "does not start with \"xof \""},
        {"missing.x", "cannot be read"}, {"folder.x", "cannot be read"},
        {"fifo.x", "cannot be read"}, // opened without blocking and refused
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Thumbnail t = DrawThumbnail(device_, XDir(), c.name);
        EXPECT_NE(t.error.find(c.error), std::string::npos) << t.error;
        EXPECT_TRUE(t.picture.rgba.empty());
    }
}

TEST(ThumbnailFileName, OneSafeNamePerXFile) {
    std::set<std::string> taken;
    const struct {
        const char* xFile;
        const char* png;
    } cases[] = {
        {"House.X", "house.png"},
        {"house.x", "house-2.png"}, // a collision gets a number
        {"HOUSE.x", "house-3.png"},
        {"..\\..\\evil.x", "evil.png"}, // only the last component
        {"sub/dir/evil.x", "evil-2.png"},
        {".x", "_x.png"}, // never a hidden file
        {"a b+c.x", "a_b_c.png"},
        {"\xE4rger.x", "_rger.png"}, // Windows-1252 letters become '_'
        {"", "model.png"},
        {"house-2.x", "house-2-2.png"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.xFile);
        EXPECT_EQ(GetThumbnailFileName(c.xFile, taken), c.png);
    }
}

TEST_F(ThumbnailTest, TheBatchWritesEveryPictureWholeAndReportsEachFailure) {
    {
        GfxWindow probe;
        probe.clientWidth = probe.clientHeight = 16;
        GfxDevice* d = CreateDevice(probe);
        if (!d) VV_SKIP_WITHOUT_GL("no offscreen device");
        ReleaseDevice(d);
    }
    const double origin[3] = {0, 0, 0};
    std::vector<ThumbnailJob> jobs;
    const std::string out = dir_.path + "out/";
    std::filesystem::create_directories(out + "blocked.png"); // a folder where a picture should go
    for (int i = 0; i < 7; ++i) {
        const std::string name = "m" + std::to_string(i) + ".x";
        dir_.write("scenes/xfiles/" + name, OctahedronX(origin, 1.0 + i));
        jobs.push_back({XDir(), name, out + "m" + std::to_string(i) + ".png"});
    }
    jobs.push_back({XDir(), "missing.x", out + "missing.png"});
    jobs.push_back({XDir(), "m0.x", out + "blocked.png"});
    std::vector<int> calls(jobs.size(), 0);
    const std::vector<ThumbnailOutcome> outcomes =
        DrawThumbnails(jobs, 24, 24, 3, [&](std::size_t job) { ++calls.at(job); });
    ASSERT_EQ(outcomes.size(), jobs.size());
    for (std::size_t i = 0; i < jobs.size(); ++i) {
        SCOPED_TRACE(jobs[i].ansiPng);
        EXPECT_EQ(calls[i], 1);
        const bool good = i < 7;
        EXPECT_EQ(outcomes[i].written, good) << outcomes[i].error;
        EXPECT_EQ(outcomes[i].error.empty(), good);
        if (good) {
            Image image;
            std::string why;
            ASSERT_TRUE(LoadImageFile(jobs[i].ansiPng, image, why)) << why;
            EXPECT_EQ(image.width, 24u);
        }
    }
    EXPECT_NE(outcomes[7].error.find("cannot be read"), std::string::npos) << outcomes[7].error;
    EXPECT_NE(outcomes[8].error.find("blocked.png"), std::string::npos) << outcomes[8].error;
    EXPECT_FALSE(std::filesystem::exists(out + "missing.png"));
    // Nothing else in the folder: no temporary file is left behind.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(out), {}), 8);
}

TEST_F(ThumbnailTest, AWorkerThatDiesFailsOnlyTheJobItHeld) {
    {
        GfxWindow probe;
        probe.clientWidth = probe.clientHeight = 16;
        GfxDevice* d = CreateDevice(probe);
        if (!d) VV_SKIP_WITHOUT_GL("no offscreen device");
        ReleaseDevice(d);
    }
    const double origin[3] = {0, 0, 0};
    dir_.write("scenes/xfiles/oct.x", OctahedronX(origin, 1.0));
    std::vector<ThumbnailJob> jobs;
    for (int i = 0; i < 24; ++i)
        jobs.push_back({XDir(), "oct.x", dir_.path + "p" + std::to_string(i) + ".png"});
    // At the first finished job every worker is killed, whatever it holds.
    std::vector<int> calls(jobs.size(), 0);
    int killed = 0;
    const auto done = [&](std::size_t job) {
        ++calls.at(job);
        if (killed != 0) return;
        std::ifstream children("/proc/self/task/" + std::to_string(gettid()) + "/children");
        for (pid_t pid; children >> pid; ++killed)
            kill(pid, SIGKILL);
    };
    const std::vector<ThumbnailOutcome> outcomes = DrawThumbnails(jobs, 16, 16, 2, done);
    if (killed == 0) GTEST_SKIP() << "the kernel does not list a process's children";
    int failed = 0;
    for (std::size_t i = 0; i < jobs.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(calls[i], 1);
        if (outcomes[i].written) {
            EXPECT_TRUE(std::filesystem::exists(jobs[i].ansiPng));
        } else {
            ++failed;
            EXPECT_EQ(outcomes[i].error, "the drawing process ended on signal Killed");
        }
    }
    // The jobs the dead workers held fail; the ones nobody held yet are drawn by new workers.
    EXPECT_LE(failed, killed);
    EXPECT_GE(static_cast<int>(jobs.size()) - failed, 20);
}

TEST(ThumbnailBatch, NoJobsStartNoWorker) {
    EXPECT_TRUE(DrawThumbnails({}, 16, 16, 4).empty());
}

TEST(BoundingSphere, FacesDecideTheSphere) {
    std::vector<GfxVertex> v(4);
    const float p[4][3] = {{1, 2, 3}, {3, 2, 3}, {1, 6, 3}, {100, 100, 100}}; // the last is used by no face
    for (int i = 0; i < 4; ++i)
        std::copy(p[i], p[i] + 3, v[static_cast<std::size_t>(i)].position);
    float c[3], r = 0;
    ASSERT_TRUE(GetBoundingSphere(v, {0, 1, 2}, c, r));
    EXPECT_FLOAT_EQ(c[0], 2);
    EXPECT_FLOAT_EQ(c[1], 4);
    EXPECT_FLOAT_EQ(c[2], 3);
    EXPECT_FLOAT_EQ(r, std::sqrt(5.0f));
    EXPECT_FALSE(GetBoundingSphere(v, {}, c, r));
    EXPECT_FALSE(GetBoundingSphere(v, {0, 1, 7}, c, r));
    v[1].position[2] = std::nanf("");
    EXPECT_FALSE(GetBoundingSphere(v, {0, 1, 2}, c, r));
}

} // namespace
