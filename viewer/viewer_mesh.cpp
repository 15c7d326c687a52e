// The viewer's mesh, materials and textures and the model switch.
#include "viewer.h"

#include "catalogue/catalogue.h"

#include "install/gamedir.h"
#include "platform/sys/sys.h"

GfxMesh* g_pMesh = nullptr;                 // the loaded mesh; see viewer.h
std::uint32_t g_dwNumMaterials = 0;         // materials = subsets; see viewer.h
std::vector<XMaterial> g_DX9MtrlBuffer;     // the pending material list; see viewer.h
std::vector<GfxMaterial> g_pMeshMaterials;  // per-subset materials; see viewer.h
std::vector<GfxTexture*> g_pMeshTextures;   // per-subset textures; see viewer.h
std::string XTextureDir;                    // the last resolved texture path; see viewer.h
std::string gsvScale = "0.5";               // the scale text; see viewer.h
std::string szFileName = kDefaultModelName; // the overlay's file name; see viewer.h
std::string szFile = "*.X";                 // the chooser's path; see viewer.h
float ZoomFactor = -10.0f;                  // the camera's X; see viewer.h
ShownModel gShownModel;                     // the shown model's files; see viewer.h
std::string gReloadProblem;                 // why a reload kept the picture; see viewer.h

namespace {

std::function<void()> gModelShownListener; // see SetModelShownListener

// Makes `dir` current and loads the mesh there. A directory that cannot be made current fails the load like a
// missing file: the name would otherwise be looked up in whatever directory happens to be current.
int LoadMeshIn(std::string_view dir, std::string_view name) {
    if (SetCurrentDir(dir)) return LoadMeshFromX(name);
    if (g_pMesh || !g_pMeshMaterials.empty() || !g_pMeshTextures.empty()) ReleaseDX9Objects();
    g_DX9MtrlBuffer.clear();
    const std::string text = LoadStringA(40017);
    ShowMessage(text, text, MsgIcon::Stop);
    return kViewerFail;
}

} // namespace

SubsetLoad LoadSubsets(GfxDevice* device, const std::vector<XMaterial>& buffer, std::uint32_t count) {
    SubsetLoad load;
    load.materials.assign(count, GfxMaterial{});
    load.textures.assign(count, nullptr);
    load.texturePaths.assign(count, std::string());
    load.failures.assign(count, std::string());
    for (std::uint32_t i = 0; i < count; ++i) {
        const XMaterial source = i < buffer.size() ? buffer[i] : XMaterial{};
        load.materials[i] = ViewerMaterial(source);
        if (source.textureFilename.empty()) {
            ++load.withoutTexture;
            continue;
        }
        load.texturePaths[i] = GetTexturePath(source.textureFilename);
        load.textures[i] = CreateTextureFromFile(device, load.texturePaths[i], load.failures[i]);
        if (load.textures[i])
            load.failures[i].clear();
        else if (load.failures[i].empty())
            load.failures[i] = "not loaded";
    }
    return load;
}

int LoadMeshFromX(std::string_view szXFile) {
    // Whatever loads now is the shown model, also when it fails to: its file is watched all the same.
    gShownModel = ShownModel{GetCurrentDir(), std::string(szXFile), {}, {}};
    gReloadProblem.clear();
    if (g_pMesh || !g_pMeshMaterials.empty() || !g_pMeshTextures.empty()) ReleaseDX9Objects();
    g_DX9MtrlBuffer.clear();
    g_dwNumMaterials = 0;
    XLoadError error;
    g_pMesh = CreateMeshFromX(g_pDX9Device, szXFile, g_DX9MtrlBuffer, error);
    if (!g_pMesh) {
        g_DX9MtrlBuffer.clear();
        // A file that is there but does not load says why on the line below the message.
        const std::string caption = LoadStringA(40017);
        std::string reason;
        if (error.missing || !Utf8ToAnsi(error.located ? error.describe() : error.reason, reason))
            reason.clear();
        ShowMessage(reason.empty() ? caption : caption + "\n" + reason, caption, MsgIcon::Stop);
        return kViewerFail;
    }
    g_dwNumMaterials = static_cast<std::uint32_t>(g_DX9MtrlBuffer.size());
    return 1;
}

void LoadMaterialFromBuffer() {
    const std::uint32_t count = g_dwNumMaterials;
    SubsetLoad load = LoadSubsets(g_pDX9Device, g_DX9MtrlBuffer, count);
    g_pMeshMaterials = std::move(load.materials);
    g_pMeshTextures = std::move(load.textures);
    for (std::uint32_t i = 0; i < count; ++i) {
        if (load.texturePaths[i].empty()) continue;
        XTextureDir = load.texturePaths[i];
        if (!g_pMeshTextures[i]) ShowMessage(XTextureDir, LoadStringA(40015), MsgIcon::Exclamation);
    }
    if (load.withoutTexture != 0)
        ShowMessage(std::to_string(load.withoutTexture) + " ", LoadStringA(40016), MsgIcon::Exclamation);
    gShownModel.texturePaths = std::move(load.texturePaths);
    gShownModel.textureFailures = std::move(load.failures);
    g_DX9MtrlBuffer.clear();
    g_DX9MtrlBuffer.shrink_to_fit();
    if (gModelShownListener) gModelShownListener();
}

void SetModelShownListener(std::function<void()> listener) {
    gModelShownListener = std::move(listener);
}

void ReleaseDX9Objects() {
    g_pMeshMaterials.clear();
    for (GfxTexture* t : g_pMeshTextures)
        ReleaseTexture(t);
    g_pMeshTextures.clear();
    ReleaseMesh(g_pMesh);
    g_pMesh = nullptr;
    g_dwNumMaterials = 0;
}

void LoadModel(std::string_view xFileName, std::string_view scale, std::string_view xDir) {
    if (g_pMesh || !g_pMeshMaterials.empty() || !g_pMeshTextures.empty()) ReleaseDX9Objects();
    if (g_pDX9Device) {
        ReleaseDevice(g_pDX9Device);
        g_pDX9Device = nullptr;
    }
    InitialiseDX9(g_pRenderWindow);
    gsvScale = scale;
    szFileName = xFileName;
    if (LoadMeshIn(xDir, xFileName) == kViewerFail) {
        gsvScale = "0.5";
        szFile = kDefaultModelName;
        szFileName = szFile;
        LoadMeshIn(gVoxaDir + "\\scenes\\xfiles", szFile);
    }
    LoadMaterialFromBuffer();
    ZoomFactor = -10.0f;
    if (g_pFont) {
        ReleaseFont(g_pFont);
        g_pFont = nullptr;
    }
    InitialiseFont();
}
