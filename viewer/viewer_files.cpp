// The viewer's objects from files: meshes through our .x reader, textures through the image decoders, and the
// viewer's rule for the materials of a mesh.
#include "viewer.h"

#include "formats/image/image.h"

#include <new>

namespace {

// Copies the four floats in order into GfxColor's brace-initialised members.
GfxColor ColorOf(const float c[4]) {
    return GfxColor{c[0], c[1], c[2], c[3]};
}

} // namespace

// The vertices are sized first so that each index can be written in place, and their position,
// normal and uv arrays are copied element by element. The indices are copied whole, and each
// subset keeps only its first index and face count.
GfxMeshData MeshDataOf(const XMesh& mesh) {
    GfxMeshData data;
    data.vertices.resize(mesh.vertices.size());
    for (std::size_t i = 0; i < mesh.vertices.size(); ++i) {
        const XVertex& x = mesh.vertices[i];
        GfxVertex& v = data.vertices[i];
        std::copy(std::begin(x.position), std::end(x.position), v.position);
        std::copy(std::begin(x.normal), std::end(x.normal), v.normal);
        std::copy(std::begin(x.uv), std::end(x.uv), v.uv);
    }
    data.indices = mesh.indices;
    data.subsets.reserve(mesh.subsets.size());
    for (const XSubset& s : mesh.subsets)
        data.subsets.push_back(GfxSubset{s.firstIndex, s.faceCount});
    return data;
}

// Only the diffuse alpha survives: specular and emissive get alpha 1, so a diffuse of
// 0.2;0.4;0.6;0.8 gives an ambient of 0.2;0.4;0.6;0.8 as well.
GfxMaterial ViewerMaterial(const XMaterial& source) {
    GfxMaterial m;
    m.diffuse = ColorOf(source.diffuse);
    m.ambient = m.diffuse; // no light is set: the ambient term alone colours the subset
    m.specular = GfxColor{source.specular[0], source.specular[1], source.specular[2], 1.0f};
    m.emissive = GfxColor{source.emissive[0], source.emissive[1], source.emissive[2], 1.0f};
    m.power = source.power;
    return m;
}

bool LoadTextureImage(std::string_view ansiPath, Image& image, std::string& error) {
    return LoadImageFile(ansiPath, image, error);
}

GfxMesh* CreateMeshFromX(GfxDevice* device, std::string_view ansiPath, std::vector<XMaterial>& materials,
                         XLoadError& error) {
    // The list is cleared first, so every failure path leaves it empty.
    materials.clear();
    if (!device) {
        error = XLoadError{0, 0, "no graphics device", false};
        return nullptr;
    }
    try {
        XMesh mesh;
        // LoadXFile fills `error` itself, including whether the file was missing.
        if (!LoadXFile(ansiPath, mesh, error)) return nullptr;
        GfxMesh* m = CreateMesh(device, MeshDataOf(mesh));
        if (!m) {
            error = XLoadError{0, 0, "the mesh cannot be put on the graphics device", false};
            return nullptr;
        }
        // The materials are handed over only once the mesh is on the device.
        materials = std::move(mesh.materials);
        return m;
    } catch (const std::bad_alloc&) {
        error = XLoadError{0, 0, "not enough memory for the mesh", false};
        return nullptr;
    }
}

GfxTexture* CreateTextureFromFile(GfxDevice* device, std::string_view ansiPath, std::string& error) {
    if (!device) {
        error = "no graphics device";
        return nullptr;
    }
    try {
        Image image;
        if (!LoadTextureImage(ansiPath, image, error)) return nullptr;
        GfxTexture* t = CreateTexture(device, image.width, image.height, image.rgba.data());
        // A null texture is returned along with the error; a created texture is returned with
        // `error` left as it was.
        if (!t) error = "the texture cannot be put on the graphics device";
        return t;
    } catch (const std::bad_alloc&) {
        error = "not enough memory for the texture";
        return nullptr;
    }
}
