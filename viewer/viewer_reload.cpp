// The shown model read again from disk: a new picture only when every file of it reads.
#include "viewer.h"

#include "platform/sys/sys.h"

namespace {

// `path` as the overlay names it: relative paths from the model's folder as they are ("..\TEXTURES\A.DDS").
std::string Problem(const std::string& path, std::string_view utf8Why) {
    return LoadStringA(40150) + " " + path + ": " + Utf8ToAnsiForDisplay(utf8Why);
}

std::string XFileWhy(const XLoadError& error) {
    if (error.located) return error.describe();
    return error.reason.empty() ? std::string("not found") : error.reason;
}

void Release(SubsetLoad& load, GfxMesh* mesh) {
    for (GfxTexture* t : load.textures)
        ReleaseTexture(t);
    ReleaseMesh(mesh);
}

bool IsAbsolute(const std::string& path) {
    return !path.empty() && (path[0] == '/' || path[0] == '\\');
}

} // namespace

std::vector<std::string> ShownModelFiles() {
    std::vector<std::string> files;
    if (gShownModel.xFile.empty()) return files;
    const auto inFolder = [](const std::string& path) {
        return IsAbsolute(path) || gShownModel.dir.empty() ? path : gShownModel.dir + "/" + path;
    };
    files.push_back(inFolder(gShownModel.xFile));
    for (const std::string& texture : gShownModel.texturePaths) {
        if (!texture.empty()) files.push_back(inFolder(texture));
    }
    return files;
}

bool ReloadShownModel() {
    if (!g_pDX9Device || gShownModel.xFile.empty()) return false;
    const std::string saved = GetCurrentDir();
    // Relative names of the model belong to its folder; without that folder nothing can be read.
    if (gShownModel.dir.empty() || !SetCurrentDir(gShownModel.dir)) {
        gReloadProblem =
            Problem(gShownModel.dir.empty() ? gShownModel.xFile : gShownModel.dir, "folder not found");
        return false;
    }
    std::vector<XMaterial> materials;
    XLoadError error;
    GfxMesh* mesh = CreateMeshFromX(g_pDX9Device, gShownModel.xFile, materials, error);
    bool shown = false;
    if (!mesh) {
        gReloadProblem = Problem(gShownModel.xFile, XFileWhy(error));
    } else {
        const auto count = static_cast<std::uint32_t>(materials.size());
        SubsetLoad load = LoadSubsets(g_pDX9Device, materials, count);
        // A texture that fails now keeps the picture, unless the shown picture lacks it too: nothing is lost.
        std::string problem;
        for (std::uint32_t i = 0; i < count && problem.empty(); ++i) {
            if (load.failures[i].empty()) continue;
            bool failedBefore = false;
            for (std::size_t j = 0; j < gShownModel.texturePaths.size(); ++j) {
                if (gShownModel.texturePaths[j] == load.texturePaths[i] &&
                    !gShownModel.textureFailures[j].empty())
                    failedBefore = true;
            }
            if (!failedBefore) problem = Problem(load.texturePaths[i], load.failures[i]);
        }
        if (!problem.empty()) {
            Release(load, mesh);
            gReloadProblem = problem;
        } else {
            ReleaseDX9Objects();
            g_pMesh = mesh;
            g_dwNumMaterials = count;
            g_pMeshMaterials = std::move(load.materials);
            g_pMeshTextures = std::move(load.textures);
            gShownModel.texturePaths = std::move(load.texturePaths);
            gShownModel.textureFailures = std::move(load.failures);
            gReloadProblem.clear();
            shown = true;
        }
    }
    if (!saved.empty()) SetCurrentDir(saved);
    return shown;
}
