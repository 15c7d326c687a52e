// Graphics objects from files: meshes through our .x reader, textures through the image decoders.
#include "gfx.h"

#include "formats/image/image.h"

// Reads the .x file, uploads its mesh, and hands the materials over only when both steps succeed.
// On any failure `materials` stays empty and `error` says why; failures of the device itself set
// the first two fields of `error` to zero.
GfxMesh* CreateMeshFromX(GfxDevice* device, std::string_view ansiPath, std::vector<XMaterial>& materials,
                         XLoadError& error) {
    // Cleared first, so that an early return never leaves materials from an earlier call.
    materials.clear();
    if (!device) {
        error = XLoadError{0, 0, "no graphics device"};
        return nullptr;
    }
    XMesh mesh;
    if (!LoadXFile(ansiPath, mesh, error)) return nullptr;
    GfxMesh* m = CreateMesh(device, mesh);
    if (!m) {
        error = XLoadError{0, 0, "the mesh cannot be put on the graphics device"};
        return nullptr;
    }
    // Moved out only after CreateMesh has read the mesh record.
    materials = std::move(mesh.materials);
    return m;
}

GfxTexture* CreateTextureFromFile(GfxDevice* device, std::string_view ansiPath, std::string& error) {
    if (!device) {
        error = "no graphics device";
        return nullptr;
    }
    Image image;
    // On failure LoadImageFile has already written `error`.
    if (!LoadImageFile(ansiPath, image, error)) return nullptr;
    GfxTexture* t = CreateTexture(device, image.width, image.height, image.rgba.data());
    if (!t) error = "the texture cannot be put on the graphics device";
    return t;
}
