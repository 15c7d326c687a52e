// The viewer's loading: the scale text, materials and textures with their messages,
// and the model switch with its fallback to the default model.
#include "viewer_test_support.h"

#include <clocale>
#include <sys/stat.h>

namespace {

using viewertest::BoxesX;
using viewertest::ScratchGame;
using viewertest::ViewerTest;

// In the C locale the conversion of "1,5" stops at the comma and gives 1.0, and "0.5" gives 0.5;
// under a German numeric locale atof would read "1,5" as 1.5 and "0.5" as 0, so these cases fail
// if the process locale leaks into GetScaleValue.
TEST(GetScaleValue, ReadsLikeAtofInTheCLocale) {
    struct Case {
        const char* text;
        double value;
    } cases[] = {
        {"0.5", 0.5}, {"1.0", 1.0}, {" \t2.25", 2.25}, {"1.5abc", 1.5}, {"1,5", 1.0},
        {"abc", 0.0}, {"", 0.0},    {"-3", -3.0},      {"+.5", 0.5},    {"1e1", 10.0},
    };
    // A German process locale (as a GUI toolkit sets it) must not turn the decimal point into a comma.
    const std::string before = std::setlocale(LC_NUMERIC, nullptr);
    // If de_DE.UTF-8 is not installed, setlocale returns null and leaves the locale as it was, so
    // the cases then check the C-locale reading only. The former name is copied into a std::string
    // first because the next setlocale call may overwrite the buffer it points to.
    std::setlocale(LC_NUMERIC, "de_DE.UTF-8");
    for (const Case& c : cases) {
        // Each failure is labelled with the text of its case.
        SCOPED_TRACE(c.text);
        EXPECT_DOUBLE_EQ(GetScaleValue(c.text), c.value);
    }
    // EXPECT, not ASSERT, is used in the loop, so this restore always runs and later tests do not
    // inherit the German locale.
    std::setlocale(LC_NUMERIC, before.c_str());
}

// Checks the values the globals are defined with; the test holds only while no earlier test in the
// process has left them changed.
TEST(ViewerGlobals, StartAsTheProgramStarts) {
    EXPECT_EQ(g_pDX9Device, nullptr);
    EXPECT_EQ(g_pFont, nullptr);
    EXPECT_EQ(g_pMesh, nullptr);
    EXPECT_EQ(g_dwNumMaterials, 0u);
    EXPECT_TRUE(g_pMeshMaterials.empty());
    EXPECT_TRUE(g_pMeshTextures.empty());
    EXPECT_EQ(gsvScale, "0.5");
    EXPECT_EQ(szFileName, "VekVoxa.x");
    EXPECT_EQ(szFile, "*.X");
    EXPECT_FLOAT_EQ(ZoomFactor, -10.0f);
    EXPECT_EQ(isVekDir, 0);
    EXPECT_TRUE(VekDir.empty());
}

// An empty subclass, so these tests share ViewerTest's setup under their own suite name.
class Loading : public ViewerTest {};

TEST_F(Loading, ThreeMaterialsReportTheMissingTextureAndTheUntexturedCount) {
    VV_NEED_DEVICE();
    ScratchGame game;
    // The file is A.dds while the material names a.bmp; texture 0 must still load, so the resolver
    // is expected to find it despite the letter case and the extension.
    game.Write("scenes/textures/A.dds", MakeDdsFromRgba(1, 1, {255, 0, 0, 255}));
    game.Write("scenes/xfiles/three.x", BoxesX({{"0.2;0.4;0.6;0.8;", "scenes\\textures\\a.bmp"},
                                                {"1.0;1.0;1.0;1.0;", "scenes\\textures\\missing.bmp"},
                                                {"0.5;0.5;0.5;1.0;", ""}}));
    // LoadMaterialFromBuffer resolves texture names from the current directory, so the X-file's
    // directory must be current before the load.
    ASSERT_TRUE(SetCurrentDir(game.XDir()));
    // Messages shown from here on are collected in recorder.messages, in the order they are shown.
    MessageRecorder recorder;
    ASSERT_EQ(LoadMeshFromX("three.x"), 1);
    // Between the two calls the material list is pending in g_DX9MtrlBuffer, one entry per
    // material of the file.
    EXPECT_TRUE(g_DX9MtrlBuffer.size() == 3);
    LoadMaterialFromBuffer();

    // Subset 0 loads its texture and shows nothing, subset 1 gives the missing-texture message,
    // and subset 2, which has an empty name, is only counted; the count message comes after all
    // per-subset messages.
    ASSERT_EQ(recorder.messages.size(), 2u);
    EXPECT_EQ(recorder.messages[0].caption, "Texture not found!");
    EXPECT_EQ(recorder.messages[0].text, "..\\TEXTURES\\MISSING.DDS");
    EXPECT_EQ(recorder.messages[0].icon, MsgIcon::Exclamation);
    EXPECT_EQ(recorder.messages[1].caption, "Material(s) without a texture found");
    // The count is followed by a space because LoadMaterialFromBuffer appends " " to
    // std::to_string of it.
    EXPECT_EQ(recorder.messages[1].text, "1 ");
    EXPECT_EQ(recorder.messages[1].icon, MsgIcon::Exclamation);

    ASSERT_EQ(g_dwNumMaterials, 3u);
    ASSERT_EQ(g_pMeshTextures.size(), 3u);
    EXPECT_NE(g_pMeshTextures[0], nullptr);
    EXPECT_EQ(g_pMeshTextures[1], nullptr);
    EXPECT_EQ(g_pMeshTextures[2], nullptr);
    // XTextureDir is overwritten for each subset that has a texture name, so subset 2, which has
    // none, leaves subset 1's path in place.
    EXPECT_EQ(XTextureDir, "..\\TEXTURES\\MISSING.DDS"); // the last one resolved
    EXPECT_TRUE(g_DX9MtrlBuffer.empty());
    EXPECT_EQ(GetMeshFaceCount(g_pMesh), 36u);
    EXPECT_EQ(GetMeshVertexCount(g_pMesh), 24u);
    // Ambient is the diffuse colour, whatever the file says.
    ASSERT_EQ(g_pMeshMaterials.size(), 3u);
    // ViewerMaterial copies the whole diffuse colour into ambient, alpha included, so
    // 0.2;0.4;0.6;0.8 reappears here.
    const GfxMaterial& m = g_pMeshMaterials[0];
    EXPECT_FLOAT_EQ(m.ambient.r, 0.2f);
    EXPECT_FLOAT_EQ(m.ambient.g, 0.4f);
    EXPECT_FLOAT_EQ(m.ambient.b, 0.6f);
    EXPECT_FLOAT_EQ(m.ambient.a, 0.8f);
    EXPECT_FLOAT_EQ(m.diffuse.a, 0.8f);

    ReleaseDX9Objects();
    EXPECT_EQ(g_pMesh, nullptr);
    EXPECT_TRUE(g_pMeshMaterials.empty());
    EXPECT_TRUE(g_pMeshTextures.empty());
    EXPECT_NE(g_pDX9Device, nullptr); // the device stays
}

// Needs no device: with a count of 0 the subset loop in LoadSubsets never runs, no texture is
// created, and withoutTexture stays 0, so the count message is not shown either.
TEST_F(Loading, ZeroMaterialsLoadWithoutAnyMessage) {
    MessageRecorder recorder;
    g_dwNumMaterials = 0;
    g_DX9MtrlBuffer.clear();
    LoadMaterialFromBuffer();
    EXPECT_TRUE(recorder.messages.empty());
    EXPECT_TRUE(g_pMeshMaterials.empty());
    EXPECT_TRUE(g_pMeshTextures.empty());
}

TEST(Clock, FixedValueStandsForTheSystemClock) {
    SetFixedClock(12345u);
    EXPECT_EQ(GetClockMs(), 12345u);
    SetFixedClock(std::nullopt);
    // After the fixed value is cleared, GetClockMs follows GetTickMs again; the 1000 ms margin
    // allows for time passing between the two reads.
    EXPECT_NEAR(static_cast<double>(GetClockMs()), static_cast<double>(GetTickMs()), 1000.0);
}

TEST_F(Loading, FileWithoutMaterialListGetsTheDefaultMaterial) {
    VV_NEED_DEVICE();
    ScratchGame game;
    game.Write("scenes/xfiles/plain.x", BoxesX({}));
    ASSERT_TRUE(SetCurrentDir(game.XDir()));
    MessageRecorder recorder;
    ASSERT_EQ(LoadMeshFromX("PLAIN.X"), 1); // names are found without regard to case
    LoadMaterialFromBuffer();
    // LoadMeshFromX sets g_dwNumMaterials from the size of the list the reader returns, so a count
    // of 1 for a file without a material list means the reader supplies one material of its own.
    ASSERT_EQ(g_dwNumMaterials, 1u);
    EXPECT_FLOAT_EQ(g_pMeshMaterials[0].ambient.r, 0.5f);
    EXPECT_FLOAT_EQ(g_pMeshMaterials[0].ambient.a, 0.0f); // untextured: drawn opaque all the same
    ASSERT_EQ(recorder.messages.size(), 1u);
    // That material has no texture name, so it is counted in the untextured message.
    EXPECT_EQ(recorder.messages[0].text, "1 ");
}

TEST_F(Loading, InvalidFileShowsXFileNotFoundAndTheDefaultModel) {
    ScratchGame game;
    game.Write("scenes/xfiles/broken.x",
               "xof 0303txt 0032\nMesh { 3; 0;0;0;, 1;0;0;, 0;1;0;; 1; 3;0,1,7;; }\n");
    MessageRecorder recorder;
    LoadModel("broken.x", "1.0", game.XDir());
    // The check comes after LoadModel because LoadModel itself creates the device from
    // g_pRenderWindow.
    if (!g_pDX9Device) VV_SKIP_WITHOUT_GL("the viewer made no device");

    ASSERT_GE(recorder.messages.size(), 1u);
    EXPECT_EQ(recorder.messages[0].caption, "X-file not found!");
    // The file is there: the reader's reason follows on the next line.
    EXPECT_EQ(recorder.messages[0].text, "X-file not found!\nline 2: face 0 uses vertex 7 of 3");
    EXPECT_EQ(recorder.messages[0].icon, MsgIcon::Stop);
    // A second "X-file not found!" would mean the fallback to the default model failed as well.
    for (std::size_t i = 1; i < recorder.messages.size(); ++i)
        EXPECT_NE(recorder.messages[i].caption, "X-file not found!") << "the default model did not load";
    // The fallback resets the name, the scale and szFile to the default model, and LoadModel
    // resets the zoom whichever model loads.
    EXPECT_EQ(szFileName, "VekVoxa.x");
    EXPECT_EQ(szFile, "VekVoxa.x");
    EXPECT_EQ(gsvScale, "0.5");
    EXPECT_FLOAT_EQ(ZoomFactor, -10.0f);
    EXPECT_NE(g_pMesh, nullptr);
    EXPECT_GE(g_dwNumMaterials, 2u);
    EXPECT_NE(g_pFont, nullptr);
    // LoadMeshIn made the default model's directory current. Both sides go through DiskPath so
    // that the directories are compared as found on disk rather than by their spelling.
    EXPECT_EQ(DiskPath(GetCurrentDir()), DiskPath(gVoxaDir + "/scenes/xfiles"));
    // The default model's textured material found its texture.
    bool textured = false;
    for (GfxTexture* t : g_pMeshTextures)
        textured = textured || t != nullptr;
    EXPECT_TRUE(textured);
}

TEST_F(Loading, SwitchSetsScaleNameZoomAndDirectory) {
    ScratchGame game;
    game.Write("scenes/textures/a.dds", MakeDdsFromRgba(1, 1, {255, 0, 0, 255}));
    game.Write("scenes/xfiles/one.x", BoxesX({{"1.0;1.0;1.0;1.0;", "scenes\\textures\\a.bmp"}}));
    // A value other than -10 makes the reset by the switch visible.
    ZoomFactor = 3.0f;
    MessageRecorder recorder;
    LoadModel("one.x", "0.25", game.XDir());
    if (!g_pDX9Device) VV_SKIP_WITHOUT_GL("the viewer made no device");
    EXPECT_TRUE(recorder.messages.empty());
    EXPECT_EQ(szFileName, "one.x");
    // The load succeeded, so the requested scale text is kept rather than reset to "0.5".
    EXPECT_EQ(gsvScale, "0.25");
    EXPECT_FLOAT_EQ(ZoomFactor, -10.0f);
    EXPECT_EQ(g_dwNumMaterials, 1u);
    EXPECT_NE(g_pMeshTextures[0], nullptr);
    EXPECT_EQ(DiskPath(GetCurrentDir()), DiskPath(game.XDir()));

    // A second switch replaces device, model and font.
    LoadModel("one.x", "0.5", game.XDir());
    EXPECT_EQ(g_dwNumMaterials, 1u);
    EXPECT_NE(g_pFont, nullptr);
    // Draws one frame with the replaced device, mesh and font together.
    RenderDX9();
}

TEST_F(Loading, MissingDirectoryIsAFailedLoadNotALookupElsewhere) {
    ScratchGame game;
    game.Write("scenes/xfiles/one.x", BoxesX({{"1.0;1.0;1.0;1.0;", ""}}));
    ASSERT_TRUE(SetCurrentDir(game.XDir())); // a file of that name lies in the current directory
    MessageRecorder recorder;
    // LoadMeshIn fails when the directory cannot be made current and does not try the name in the
    // current directory, even though one.x is there.
    LoadModel("one.x", "1.0", game.Root() + "/nowhere");
    if (!g_pDX9Device) VV_SKIP_WITHOUT_GL("the viewer made no device");
    ASSERT_FALSE(recorder.messages.empty());
    EXPECT_EQ(recorder.messages[0].caption, "X-file not found!");
    // Only the caption is shown, because LoadMeshIn reports a directory failure without a reason
    // line.
    EXPECT_EQ(recorder.messages[0].text, "X-file not found!");
    EXPECT_EQ(szFileName, "VekVoxa.x");
}

TEST_F(Loading, AnXFileThatIsThereButCannotBeReadSaysWhy) {
    ScratchGame game;
    game.Write("scenes/xfiles/one.x", BoxesX({{"1.0;1.0;1.0;1.0;", ""}}));
    // A named pipe exists but is not a regular file, so the reader gives a reason; gone.x does not
    // exist at all and gets the caption alone.
    ASSERT_EQ(::mkfifo((game.XDir() + "/pipe.x").c_str(), 0600), 0);
    struct Row {
        const char* name;
        const char* text;
    } rows[] = {
        {"pipe.x", "X-file not found!\nthe file cannot be read: not a regular file"},
        {"gone.x", "X-file not found!"}, // a missing file needs no reason
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        // A fresh recorder for each row, so each row sees only the messages of its own load.
        MessageRecorder recorder;
        LoadModel(r.name, "1.0", game.XDir());
        // GTEST_SKIP returns from the whole test body, not just from this row.
        if (!g_pDX9Device) GTEST_SKIP() << "no OpenGL device";
        ASSERT_FALSE(recorder.messages.empty());
        EXPECT_EQ(recorder.messages[0].caption, "X-file not found!");
        EXPECT_EQ(recorder.messages[0].text, r.text);
    }
}

TEST_F(Loading, WithoutDefaultModelTheViewerHoldsNoMesh) {
    ScratchGame game;
    // With no default model at this path, the fallback fails too: one message for missing.x and
    // one for the default model.
    gVoxaDir = game.Root() + "/nowhere";
    MessageRecorder recorder;
    LoadModel("missing.x", "1.0", game.XDir());
    if (!g_pDX9Device) VV_SKIP_WITHOUT_GL("the viewer made no device");
    ASSERT_EQ(recorder.messages.size(), 2u);
    EXPECT_EQ(recorder.messages[1].caption, "X-file not found!");
    EXPECT_EQ(g_pMesh, nullptr);
    EXPECT_EQ(g_dwNumMaterials, 0u);
    EXPECT_TRUE(g_pMeshMaterials.empty());
    // With no mesh and a material count of 0, LoadMaterialFromBuffer showed nothing, and the frame
    // has the overlay only.
    RenderDX9(); // the overlay alone
}

TEST_F(Loading, WithoutDeviceNothingIsDrawnAndNothingCrashes) {
    // InitialiseDX9 returns kViewerFail without a message for a null window, so the only messages
    // come from the two mesh loads, which fail for lack of a device.
    g_pRenderWindow = nullptr;
    MessageRecorder recorder;
    LoadModel("VekVoxa.x", "0.5", gVoxaDir + "/scenes/xfiles");
    EXPECT_EQ(g_pDX9Device, nullptr);
    EXPECT_EQ(g_pMesh, nullptr);
    ASSERT_EQ(recorder.messages.size(), 2u); // the model, then the default model: no device to load them on
    EXPECT_EQ(recorder.messages[0].caption, "X-file not found!");
    // Each of these must cope with a null device and a null mesh.
    RenderDX9();
    WriteXFileName();
    InitialiseWorldMatrix();
}

TEST_F(Loading, WithoutTheSystemsDriverTheSoftwareRasterizerDrawsWithoutAMessage) {
    SetHardwareDeviceDisabled(true);
    MessageRecorder recorder;
    const int result = InitialiseDX9(&window_);
    // The driver is re-enabled at once, before any early return, so later tests get the usual
    // device choice.
    SetHardwareDeviceDisabled(false);
    if (result != 1) {
        // The software rasterizer failed: a fault, unless the system has no OpenGL at all.
        const std::string message = recorder.messages.empty() ? "" : recorder.messages[0].text;
        // Releases the failed attempt's state before trying again with the system's driver
        // allowed.
        ReleaseViewer();
        MessageRecorder anyDevice;
        // Skips only when no device can be made at all; a device from the system's driver alone
        // means the software path failed.
        if (InitialiseDX9(&window_) != 1) VV_SKIP_WITHOUT_GL("no device at all: " + message);
        FAIL() << "the software rasterizer made no device while the system's driver does: " << message;
    }
    EXPECT_TRUE(recorder.messages.empty());
    EXPECT_EQ(GetDeviceKind(g_pDX9Device), GfxDeviceKind::Software);
    const std::string renderer = GetDeviceRenderer(g_pDX9Device);
    EXPECT_TRUE(renderer.find("llvmpipe") != std::string::npos ||
                renderer.find("softpipe") != std::string::npos)
        << renderer;
    // InitialiseDX9 sets a white global ambient on every device it creates.
    EXPECT_EQ(GetRenderState(g_pDX9Device, GfxState::Ambient), 0xFFFFFFFFu);
}

TEST_F(Loading, NoDeviceAtAllShowsTheFixedMessage) {
    // A client area of 0 by 0 is expected to make every device creation fail.
    GfxWindow empty;
    empty.clientWidth = 0;
    empty.clientHeight = 0;
    MessageRecorder recorder;
    EXPECT_EQ(InitialiseDX9(&empty), kViewerFail);
    EXPECT_EQ(g_pDX9Device, nullptr);
    ASSERT_EQ(recorder.messages.size(), 1u);
    EXPECT_EQ(recorder.messages[0].caption, "Initialise DirectX 9");
    EXPECT_EQ(recorder.messages[0].text,
              "Es konnte kein DirectX Device erstellt werden!\nFailed to create even the reference device!");
    EXPECT_EQ(recorder.messages[0].icon, MsgIcon::Stop);
}

} // namespace

// The models we ship (the default model and the demo game's) show without any message: every material has its
// texture.
TEST_F(Loading, ShippedModelsLoadWithoutAnyMessage) {
    // The demo game's models are read from the source tree, so this test depends on VV_SOURCE_DIR.
    const std::string demo = std::string(VV_SOURCE_DIR) + "/samples/game/";
    struct Model {
        std::string dir, file;
    };
    const Model models[] = {{gVoxaDir + "/scenes/xfiles", kDefaultModelName},
                            {demo + "scenes/xfiles", "loco.x"},
                            {demo + "scenes/xfiles", "wagon.x"},
                            {demo + "scenes/xfiles", "house.x"},
                            {demo + "scenes/xfiles", "signal.x"},
                            {demo + "scenes/xfiles", "tree.x"}};
    for (const Model& m : models) {
        SCOPED_TRACE(m.file);
        MessageRecorder recorder;
        LoadModel(m.file, "0.5", m.dir);
        // The fallback sets szFileName to the default name, so this check cannot detect a fallback
        // for the default model itself; for that model the empty message list is the check that
        // counts.
        EXPECT_EQ(szFileName, m.file); // no fallback
        // The streamed text is evaluated only when the expectation fails, so front() is called
        // only on a non-empty list.
        EXPECT_TRUE(recorder.messages.empty()) << recorder.messages.front().text;
        // Every material of a shipped model names a texture that must load.
        for (GfxTexture* t : g_pMeshTextures)
            EXPECT_NE(t, nullptr);
    }
}
