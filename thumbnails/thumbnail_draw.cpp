// One thumbnail: the X-file's mesh and textures on the device, framed on its bounding sphere, read back.
#include "thumbnails.h"

#include "catalogue/catalogue.h"
#include "formats/xfile/xfile.h"
#include "platform/sys/sys.h"
#include "viewer/viewer.h"

#include <cmath>
#include <new>

namespace {

// Half the viewer's field of view (45 degrees), which the sphere fills across the picture's shorter side.
constexpr float kHalfFov = 0.3926991f;

std::string ReasonOf(const XLoadError& e) {
    return e.line == 0 && e.offset == 0 ? e.reason : e.describe();
}

// The mesh and textures of one drawing, given back to the device at the end.
struct Loaded {
    GfxMesh* mesh = nullptr;
    std::vector<GfxMaterial> materials;
    std::vector<GfxTexture*> textures;
    ~Loaded() {
        for (GfxTexture* t : textures)
            ReleaseTexture(t);
        ReleaseMesh(mesh);
    }
};

// The viewer's frame (RenderDX9) without the overlay and the turn: the same states, material and texture per
// subset, with the world moved to the sphere's centre and the camera where the sphere fills the picture.
void DrawFramed(GfxDevice* d, const Loaded& m, const float centre[3], float radius) {
    const int width = GetTargetWidth(d), height = GetTargetHeight(d);
    const float aspect = static_cast<float>(width) / static_cast<float>(height);
    // The field of view across the shorter side is the viewer's; the vertical one follows from it.
    const float fovY = aspect >= 1.0f ? 2.0f * kHalfFov : 2.0f * std::atan(std::tan(kHalfFov) / aspect);
    const float distance = radius / std::sin(kHalfFov);

    ClearTarget(d, 0x00000000u, 1.0f);
    BeginScene(d);
    SetRenderState(d, GfxState::Ambient, 0xFFFFFFFFu);
    SetModelDrawStates(d);
    GfxMatrix world; // a translation (row vectors: the last row)
    world.m[12] = -centre[0];
    world.m[13] = -centre[1];
    world.m[14] = -centre[2];
    SetWorldTransform(d, world);
    // The viewer's camera looks along +X with Z up.
    const float eye[3] = {-distance, 0.0f, 0.0f}, at[3] = {0.0f, 0.0f, 0.0f}, up[3] = {0.0f, 0.0f, 1.0f};
    SetViewTransform(d, MatrixLookAtRH(eye, at, up));
    SetProjectionTransform(
        d, MatrixPerspectiveFovRH(fovY, aspect, (distance - radius) * 0.5f, (distance + radius) * 1.5f));
    for (std::size_t i = 0; i < m.materials.size(); ++i) {
        SetMaterial(d, m.materials[i]);
        SetTexture(d, m.textures[i]);
        DrawSubset(d, m.mesh, static_cast<std::uint32_t>(i));
    }
    SetTexture(d, nullptr);
    EndScene(d);
    SetRenderState(d, GfxState::AlphaBlendEnable, 0);
    SetRenderState(d, GfxState::AlphaTestEnable, 0);
    Present(d);
}

} // namespace

bool GetBoundingSphere(const std::vector<GfxVertex>& vertices, const std::vector<std::uint32_t>& indices,
                       float centre[3], float& radius) {
    float low[3] = {INFINITY, INFINITY, INFINITY}, high[3] = {-INFINITY, -INFINITY, -INFINITY};
    for (std::uint32_t i : indices) {
        if (i >= vertices.size()) return false;
        for (int k = 0; k < 3; ++k) {
            const float v = vertices[i].position[k];
            if (!std::isfinite(v)) return false;
            low[k] = std::min(low[k], v);
            high[k] = std::max(high[k], v);
        }
    }
    if (indices.empty()) return false;
    double far2 = 0;
    for (int k = 0; k < 3; ++k)
        centre[k] = static_cast<float>((static_cast<double>(low[k]) + high[k]) / 2);
    for (std::uint32_t i : indices) {
        double d2 = 0;
        for (int k = 0; k < 3; ++k) {
            const double d = static_cast<double>(vertices[i].position[k]) - centre[k];
            d2 += d * d;
        }
        far2 = std::max(far2, d2);
    }
    radius = static_cast<float>(std::sqrt(far2));
    return true;
}

std::string GetPathIn(std::string_view ansiDir, std::string_view ansiName) {
    if (!ansiName.empty() && ansiName[0] == '/') return std::string(ansiName);
    std::string path(ansiDir);
    if (!path.empty() && path.back() != '/' && path.back() != '\\') path += '/';
    return path += ansiName;
}

Thumbnail DrawThumbnail(GfxDevice* device, std::string_view ansiXDir, std::string_view ansiXFileName) {
    Thumbnail t;
    if (!device) {
        t.error = "no graphics device";
        return t;
    }
    try {
        XMesh x;
        XLoadError loadError;
        if (!LoadXFile(GetPathIn(ansiXDir, ansiXFileName), x, loadError)) {
            t.error = ReasonOf(loadError);
            return t;
        }
        GfxMeshData data = MeshDataOf(x);
        x.vertices.clear();
        x.vertices.shrink_to_fit();
        if (data.indices.empty()) {
            t.error = "the mesh has no faces";
            return t;
        }
        float centre[3] = {0, 0, 0}, radius = 0;
        if (!GetBoundingSphere(data.vertices, data.indices, centre, radius)) {
            t.error = "the mesh has positions that are not finite numbers";
            return t;
        }
        // A sphere of no size, or one too large for the depth range of 32-bit floats, cannot be framed.
        if (!(radius > 1e-20f) || !(radius < 1e30f)) {
            t.error = radius > 0 ? "the mesh is too large to be framed"
                                 : "the mesh has no extent (every "
                                   "vertex at one point)";
            return t;
        }
        Loaded m;
        m.mesh = CreateMesh(device, data);
        if (!m.mesh) {
            t.error = "the mesh cannot be put on the graphics device";
            return t;
        }
        data = GfxMeshData{};
        // As the viewer: one material per subset, each texture name resolved from the directory that the
        // model switch makes current.
        const std::size_t count = std::min<std::size_t>(x.materials.size(), GetMeshSubsetCount(m.mesh));
        m.materials.reserve(count);
        m.textures.assign(count, nullptr);
        for (std::size_t i = 0; i < count; ++i) {
            const XMaterial& source = x.materials[i];
            m.materials.push_back(ViewerMaterial(source));
            if (source.textureFilename.empty()) continue;
            const std::string path = GetTextureFileIn(ansiXDir, source.textureFilename);
            t.texturePaths.push_back(path);
            std::string why;
            m.textures[i] = CreateTextureFromFile(device, path, why);
            if (!m.textures[i]) t.missingTextures.push_back(path);
        }
        DrawFramed(device, m, centre, radius);
        t.picture.rgba = ReadTargetPixels(device);
        if (t.picture.rgba.empty()) {
            t.error = "the picture could not be read back from the graphics device";
            return t;
        }
        t.picture.width = static_cast<std::uint32_t>(GetTargetWidth(device));
        t.picture.height = static_cast<std::uint32_t>(GetTargetHeight(device));
    } catch (const std::bad_alloc&) {
        t = Thumbnail{};
        t.error = "not enough memory for the model";
    }
    return t;
}
