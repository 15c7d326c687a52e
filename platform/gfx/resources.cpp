// Meshes and textures in GPU memory, each remembering the context it was made in.
#include "gl_device.h"

// -------------------------------------------------------------------------------------------------------------------
// Meshes

GfxMesh* CreateMesh(GfxDevice* d, const GfxMeshData& mesh) {
    // Every GL call below goes into the device's context, so that context must be current. A
    // context that is gone yields null.
    if (!d || !MakeContextCurrent(d->contextSerial)) return nullptr;
    // The GPU reads what the indices and subsets name: check them against the arrays first.
    const std::uint64_t vertexCount = mesh.vertices.size(), indexCount = mesh.indices.size();
    // Counts and indices are stored as 32-bit values, and a partial triangle is refused. For
    // example, a square with one index popped has 5 indices, and 5 % 3 = 2.
    if (indexCount % 3 != 0 || vertexCount > 0xFFFFFFFFu || indexCount > 0xFFFFFFFFu) return nullptr;
    // Each index must name a vertex. With 4 vertices, an index of 4 refuses the mesh.
    for (std::uint32_t i : mesh.indices)
        if (i >= vertexCount) return nullptr;
    // The sum is 64-bit, so it cannot wrap. A subset {0, 3} over 6 indices needs 0 + 9 > 6 and is
    // refused.
    for (const GfxSubset& sub : mesh.subsets)
        if (std::uint64_t{sub.firstIndex} + 3 * std::uint64_t{sub.faceCount} > indexCount) return nullptr;
    // Drains errors left by earlier calls, so the check after the uploads sees only what these
    // calls raise.
    while (glGetError() != GL_NO_ERROR) {
    }
    auto* m = new GfxMesh;
    m->contextSerial = d->contextSerial;
    m->faceCount = static_cast<std::uint32_t>(indexCount / 3);
    m->vertexCount = static_cast<std::uint32_t>(vertexCount);
    m->subsets = mesh.subsets;

    // Five floats per vertex, position then uv; the normal is not uploaded.
    std::vector<float> interleaved;
    interleaved.reserve(mesh.vertices.size() * 5);
    for (const GfxVertex& v : mesh.vertices) {
        interleaved.insert(interleaved.end(),
                           {v.position[0], v.position[1], v.position[2], v.uv[0], v.uv[1]});
    }
    // The vertex array is bound before the element buffer so that it records that binding.
    // DrawSubsetBare binds only the vertex array.
    glGenVertexArrays(1, &m->vao);
    glBindVertexArray(m->vao);
    glGenBuffers(1, &m->vbo);
    glBindBuffer(GL_ARRAY_BUFFER, m->vbo);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(interleaved.size() * sizeof(float)),
                 interleaved.data(), GL_STATIC_DRAW);
    glGenBuffers(1, &m->ibo);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m->ibo);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER,
                 static_cast<GLsizeiptr>(mesh.indices.size() * sizeof(std::uint32_t)), mesh.indices.data(),
                 GL_STATIC_DRAW);
    // Attribute 0 is the position at byte 0 and attribute 1 the uv at byte 12, both with a stride
    // of 20 bytes.
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 5 * sizeof(float), nullptr);
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, 5 * sizeof(float),
                          reinterpret_cast<const void*>(3 * sizeof(float)));
    // Unbinding keeps later element-buffer binds from changing this mesh's vertex array.
    glBindVertexArray(0);
    // Only running out of memory refuses the mesh. ReleaseMesh deletes the names made so far.
    if (glGetError() == GL_OUT_OF_MEMORY) {
        ReleaseMesh(m);
        return nullptr;
    }
    return m;
}

void DrawSubsetBare(const GfxMesh* mesh, std::uint32_t subset) {
    // An unknown subset index or an empty subset draws nothing.
    if (!mesh || subset >= mesh->subsets.size()) return;
    const GfxSubset& s = mesh->subsets[subset];
    if (s.faceCount == 0) return;
    glBindVertexArray(mesh->vao);
    // The offset is in bytes into the index buffer: firstIndex 6 starts at byte 24.
    glDrawElements(
        GL_TRIANGLES, static_cast<GLsizei>(s.faceCount * 3), GL_UNSIGNED_INT,
        reinterpret_cast<const void*>(static_cast<std::uintptr_t>(s.firstIndex) * sizeof(std::uint32_t)));
}

std::uint32_t GetMeshFaceCount(const GfxMesh* m) {
    return m ? m->faceCount : 0;
}
std::uint32_t GetMeshVertexCount(const GfxMesh* m) {
    return m ? m->vertexCount : 0;
}
std::uint32_t GetMeshSubsetCount(const GfxMesh* m) {
    return m ? static_cast<std::uint32_t>(m->subsets.size()) : 0;
}

void ReleaseMesh(GfxMesh* m) {
    if (!m) return;
    // When the context is gone its names went with it, so only the record is freed.
    if (MakeContextCurrent(m->contextSerial)) {
        glDeleteVertexArrays(1, &m->vao);
        glDeleteBuffers(1, &m->vbo);
        glDeleteBuffers(1, &m->ibo);
    }
    delete m;
}

// -------------------------------------------------------------------------------------------------------------------
// Textures

GfxTexture* CreateTexture(GfxDevice* d, std::uint32_t width, std::uint32_t height, const std::uint8_t* rgba) {
    // Zero sizes or missing pixels give null, as does a context that is gone.
    if (!d || width == 0 || height == 0 || !rgba || !MakeContextCurrent(d->contextSerial)) return nullptr;
    GLint maxSize = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSize);
    // Sizes above the driver's limit are refused before any upload.
    if (width > static_cast<std::uint32_t>(maxSize) || height > static_cast<std::uint32_t>(maxSize))
        return nullptr;
    while (glGetError() != GL_NO_ERROR) {
    }
    auto* t = new GfxTexture;
    t->contextSerial = d->contextSerial;
    t->width = width;
    t->height = height;
    glGenTextures(1, &t->name);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, t->name);
    // The rows are read tightly packed, width * 4 bytes each.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    // The first row uploaded is GL's t = 0, which is where texture coordinate v = 0 samples: the image's top
    // row.
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, static_cast<GLsizei>(width), static_cast<GLsizei>(height), 0,
                 GL_RGBA, GL_UNSIGNED_BYTE, rgba);
    // Nearest texel and repeat wrapping in both directions.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
    // Only level 0 is uploaded; a maximum level of 0 keeps the texture complete without mip
    // levels.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
    glBindTexture(GL_TEXTURE_2D, 0);
    // Only out of memory gives null; ReleaseTexture frees the name.
    if (glGetError() == GL_OUT_OF_MEMORY) {
        ReleaseTexture(t);
        return nullptr;
    }
    return t;
}

void ReleaseTexture(GfxTexture* t) {
    if (!t) return;
    // If the context is gone, the texture's name went with it and only the record is freed.
    if (MakeContextCurrent(t->contextSerial)) glDeleteTextures(1, &t->name);
    delete t;
}
