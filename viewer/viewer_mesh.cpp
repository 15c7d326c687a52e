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

namespace {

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

int LoadMeshFromX(std::string_view szXFile) {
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
    g_pMeshMaterials.assign(count, GfxMaterial{});
    g_pMeshTextures.assign(count, nullptr);
    int withoutTexture = 0;
    for (std::uint32_t i = 0; i < count; ++i) {
        const XMaterial source = i < g_DX9MtrlBuffer.size() ? g_DX9MtrlBuffer[i] : XMaterial{};
        g_pMeshMaterials[i] = ViewerMaterial(source);
        if (source.textureFilename.empty()) {
            ++withoutTexture;
            continue;
        }
        XTextureDir = GetTexturePath(source.textureFilename);
        std::string why;
        g_pMeshTextures[i] = CreateTextureFromFile(g_pDX9Device, XTextureDir, why);
        if (!g_pMeshTextures[i]) ShowMessage(XTextureDir, LoadStringA(40015), MsgIcon::Exclamation);
    }
    if (withoutTexture != 0)
        ShowMessage(std::to_string(withoutTexture) + " ", LoadStringA(40016), MsgIcon::Exclamation);
    g_DX9MtrlBuffer.clear();
    g_DX9MtrlBuffer.shrink_to_fit();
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
