// The device: its target (an offscreen framebuffer, copied to a window in Present), its states and
// transforms, and the shader that stands for the fixed-function pipeline.
#include "gl_device.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// ---------------------------------------------------------------------------------------------------------------
// The fixed-function shader: ambient-only lighting (emissive + material ambient x global ambient), stage 0
// modulating the texture's colour and taking its alpha, and the alpha test. Without a texture, stage 0 reads
// as opaque white (as most hardware of the original platform did): the subset is opaque in the lit colour.

const char* kSceneVertex = R"(#version 330 core
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec2 aUv;
// The world x view x projection product for row vectors, given row by row: as a GLSL matrix it is the transpose,
// so M * v computes v * WVP.
uniform mat4 uWvp;
out vec2 vUv;
void main() {
    vec4 p = uWvp * vec4(aPosition, 1.0);
    p.z = 2.0 * p.z - p.w; // depth [0, 1] of the original platform -> [-1, 1]
    gl_Position = p;
    vUv = aUv;
}
)";

// Stage 0 with a texture: the texel's colour modulated by the lit colour, the texel's alpha, the alpha test.
const char* kSceneFragment = R"(#version 330 core
in vec2 vUv;
uniform vec4 uColor;      // the lit colour
uniform sampler2D uTex;
uniform vec2 uAlphaPass;  // the alpha test: 8-bit alpha values from x to y pass ...
uniform int uAlphaInvert; // ... or, when set, all others
out vec4 fragColor;
void main() {
    vec4 t = texture(uTex, vUv);
    vec4 c = vec4(uColor.rgb * t.rgb, t.a);
    float a = floor(c.a * 255.0 + 0.5);
    if ((a >= uAlphaPass.x && a <= uAlphaPass.y) == (uAlphaInvert != 0)) discard;
    fragColor = c;
}
)";

// Stage 0 without a texture: the lit colour, opaque, the same for every fragment, so the alpha
// test is decided once per draw on the CPU.
const char* kFlatVertex = R"(#version 330 core
layout(location = 0) in vec3 aPosition;
uniform mat4 uWvp;
void main() {
    vec4 p = uWvp * vec4(aPosition, 1.0);
    p.z = 2.0 * p.z - p.w;
    gl_Position = p;
}
)";
const char* kFlatFragment = R"(#version 330 core
uniform vec4 uColor;
out vec4 fragColor;
void main() { fragColor = uColor; }
)";

// Compiles and links the program, then looks up its five uniforms; returns false with `why` set by
// CompileProgram when either stage fails. The flat program declares no uTex, uAlphaPass or
// uAlphaInvert, so GL gives their locations as -1, and DrawSubset sets those only for the textured
// program.
bool CreateSceneProgram(GfxSceneProgram& p, const char* vertex, const char* fragment, std::string& why) {
    p.program = CompileProgram(vertex, fragment, why);
    if (!p.program) return false;
    p.wvp = glGetUniformLocation(p.program, "uWvp");
    p.color = glGetUniformLocation(p.program, "uColor");
    p.tex = glGetUniformLocation(p.program, "uTex");
    p.alphaPass = glGetUniformLocation(p.program, "uAlphaPass");
    p.alphaInvert = glGetUniformLocation(p.program, "uAlphaInvert");
    return true;
}

// Builds the render target at the device's fixed size: an RGBA8 colour renderbuffer and a 24-bit
// depth renderbuffer on one framebuffer, which stays bound on return. The names are stored in the
// device before the completeness check, so on failure CreateDevice can still delete them through
// DeleteDeviceObjects.
bool CreateOffscreenTarget(GfxDevice* d, std::string& why) {
    glGenFramebuffers(1, &d->fbo);
    glGenRenderbuffers(1, &d->colorRb);
    glGenRenderbuffers(1, &d->depthRb);
    glBindRenderbuffer(GL_RENDERBUFFER, d->colorRb);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, d->width, d->height);
    glBindRenderbuffer(GL_RENDERBUFFER, d->depthRb);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, d->width, d->height);
    glBindFramebuffer(GL_FRAMEBUFFER, d->fbo);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, d->colorRb);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, d->depthRb);
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
        why = "the offscreen framebuffer is incomplete";
        return false;
    }
    return true;
}

// Each name is deleted only when nonzero, so this works on a device whose creation stopped part
// way and on one whose text program was never made. It issues GL calls in whatever context is
// current, so ReleaseDevice calls it only after MakeContextCurrent succeeds.
void DeleteDeviceObjects(GfxDevice* d) {
    if (d->scene.program) glDeleteProgram(d->scene.program);
    if (d->flat.program) glDeleteProgram(d->flat.program);
    if (d->text.program) glDeleteProgram(d->text.program);
    if (d->text.vao) glDeleteVertexArrays(1, &d->text.vao);
    if (d->text.vbo) glDeleteBuffers(1, &d->text.vbo);
    if (d->fbo) glDeleteFramebuffers(1, &d->fbo);
    if (d->colorRb) glDeleteRenderbuffers(1, &d->colorRb);
    if (d->depthRb) glDeleteRenderbuffers(1, &d->depthRb);
}

// Maps the device's blend constants one to one onto GL factors. Any other value falls back to
// GL_ONE, so an unknown source factor takes the source as it is.
GLenum BlendFactor(std::uint32_t b) {
    switch (b) {
    case kBlendZero:
        return GL_ZERO;
    case kBlendOne:
        return GL_ONE;
    case kBlendSrcColor:
        return GL_SRC_COLOR;
    case kBlendInvSrcColor:
        return GL_ONE_MINUS_SRC_COLOR;
    case kBlendSrcAlpha:
        return GL_SRC_ALPHA;
    case kBlendInvSrcAlpha:
        return GL_ONE_MINUS_SRC_ALPHA;
    case kBlendDestAlpha:
        return GL_DST_ALPHA;
    case kBlendInvDestAlpha:
        return GL_ONE_MINUS_DST_ALPHA;
    case kBlendDestColor:
        return GL_DST_COLOR;
    case kBlendInvDestColor:
        return GL_ONE_MINUS_DST_COLOR;
    default:
        return GL_ONE;
    }
}

// The alpha test as a range of passing 8-bit alpha values (or everything outside it, for not-equal).
void AlphaPassRange(std::uint32_t func, std::uint32_t ref, float& lo, float& hi, int& invert) {
    // The reference is converted to float so that r - 1 and r + 1 cannot wrap: with reference 0
    // and less, hi becomes -1 and no alpha passes.
    const auto r = static_cast<float>(ref);
    // The defaults 0..255, not inverted, pass every alpha; this is the result for the always
    // function and for any unknown one.
    lo = 0;
    hi = 255;
    invert = 0;
    switch (func) {
    case kCmpNever:
        // An empty range, with lo above hi, makes every alpha fail.
        lo = 1;
        hi = 0;
        break;
    case kCmpLess:
        hi = r - 1;
        break;
    case kCmpEqual:
        lo = hi = r;
        break;
    case kCmpLessEqual:
        hi = r;
        break;
    case kCmpGreater:
        lo = r + 1;
        break;
    // Not-equal uses the one-value range of equal, inverted. Example with reference 128: equal
    // keeps only 128, not-equal keeps 0..127 and 129..255.
    case kCmpNotEqual:
        lo = hi = r;
        invert = 1;
        break;
    case kCmpGreaterEqual:
        lo = r;
        break;
    default:
        break; // always
    }
}

// Extracts one 8-bit channel of a packed ARGB value as 0..1: shift 16 is red, 8 green, 0 blue and
// 24 alpha. 0x80FF0000 at shift 24 gives 128/255 ≈ 0.502.
float Channel(std::uint32_t argb, int shift) {
    return static_cast<float>((argb >> shift) & 0xFFu) / 255.0f;
}
float Clamp01(float v) {
    return std::clamp(v, 0.0f, 1.0f);
}

// The pipeline states that live in GL, from the device's record (set again before every draw: a window's
// context is shared with the UI toolkit, which may change them between frames).
void ApplyGlStates(const GfxDevice* d) {
    const GfxStates& s = d->states;
    // With depth on, the test is always less-or-equal with depth writes. With depth off, a
    // disabled depth test also stops depth writes in GL, so the mask is left alone.
    if (s.zEnable) {
        glEnable(GL_DEPTH_TEST);
        glDepthFunc(GL_LEQUAL);
        glDepthMask(GL_TRUE);
    } else {
        glDisable(GL_DEPTH_TEST);
    }
    // Screen orientation is the same as on the original platform (y up in normalised coordinates), so its
    // clockwise is GL's clockwise.
    if (s.cullMode == 2 || s.cullMode == 3) {
        // Value 2 culls clockwise triangles, because counter-clockwise ones are front faces; value
        // 3 culls counter-clockwise ones. Every other value draws both sides.
        glEnable(GL_CULL_FACE);
        glCullFace(GL_BACK);
        glFrontFace(s.cullMode == 3 ? GL_CW : GL_CCW);
    } else {
        glDisable(GL_CULL_FACE);
    }
    if (s.alphaBlendEnable) {
        glEnable(GL_BLEND);
        glBlendFunc(BlendFactor(s.srcBlend), BlendFactor(s.destBlend));
    } else {
        glDisable(GL_BLEND);
    }
    // The device records no scissor, stencil or colour-write state, so these are pinned off and
    // fully on for every draw.
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_STENCIL_TEST);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
}

} // namespace

// Makes the device's context current and directs drawing to the offscreen framebuffer, with a
// viewport covering all of it. Returns false for a null device or a context that cannot be made
// current, and every drawing entry point stops then. For a window device the context's state is
// saved first, but only while no saved state is held, so later binds keep the state from before
// the first one. EndScene and Present restore it.
bool BindTarget(GfxDevice* d) {
    if (!d || !MakeContextCurrent(d->contextSerial)) return false;
    if (d->window && !d->savedState.saved) SaveGlState(d->savedState);
    glBindFramebuffer(GL_FRAMEBUFFER, d->fbo);
    glViewport(0, 0, d->width, d->height);
    return true;
}

// Compiles both stages and links them. Returns the program name, or 0 with `log` holding the first
// failure; info logs longer than the 2047-character buffer are cut. The shader objects are deleted
// right after linking, and the program keeps them attached until it is deleted itself.
GLuint CompileProgram(const char* vertexSource, const char* fragmentSource, std::string& log) {
    auto compile = [&](GLenum type, const char* src) -> GLuint {
        GLuint s = glCreateShader(type);
        glShaderSource(s, 1, &src, nullptr);
        glCompileShader(s);
        GLint ok = 0;
        glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
        if (!ok) {
            char buf[2048] = {};
            glGetShaderInfoLog(s, sizeof buf, nullptr, buf);
            log = std::string("shader does not compile: ") + buf;
            glDeleteShader(s);
            return 0;
        }
        return s;
    };
    GLuint vs = compile(GL_VERTEX_SHADER, vertexSource);
    if (!vs) return 0;
    GLuint fs = compile(GL_FRAGMENT_SHADER, fragmentSource);
    if (!fs) {
        glDeleteShader(vs);
        return 0;
    }
    GLuint p = glCreateProgram();
    glAttachShader(p, vs);
    glAttachShader(p, fs);
    glLinkProgram(p);
    glDeleteShader(vs);
    glDeleteShader(fs);
    GLint ok = 0;
    glGetProgramiv(p, GL_LINK_STATUS, &ok);
    if (!ok) {
        char buf[2048] = {};
        glGetProgramInfoLog(p, sizeof buf, nullptr, buf);
        log = std::string("program does not link: ") + buf;
        glDeleteProgram(p);
        return 0;
    }
    return p;
}

// `why` may be null, and the failure text is then dropped. The order is the context, then the
// record that holds its serial, then the two programs and the target. Any failure after the
// context is taken deletes the GL objects, releases the context, frees the record and returns
// null.
GfxDevice* CreateDevice(const GfxWindow& window, std::string* why) {
    std::string reason;
    auto fail = [&](const std::string& r) -> GfxDevice* {
        if (why) *why = r;
        return nullptr;
    };
    // A window with no client area would give zero-sized renderbuffers, so it is refused before a
    // context is taken.
    if (window.clientWidth <= 0 || window.clientHeight <= 0) return fail("the window has no client area");

    // `kind` is passed to AcquireContext by reference, seeded with Hardware, and the value it
    // holds afterwards is recorded in the device.
    GfxDeviceKind kind = GfxDeviceKind::Hardware;
    const std::uint64_t serial = AcquireContext(window, kind, reason);
    if (serial == 0) return fail(reason);
    auto* d = new GfxDevice;
    d->width = window.clientWidth;
    d->height = window.clientHeight;
    d->kind = kind;
    // A null window context marks an offscreen-only device: BindTarget then saves no state,
    // EndScene flushes instead of restoring, and Present does no copy to a window.
    d->window = window.context;
    d->contextSerial = serial;

    // && stops at the first failure, so the flat program is not built when the scene program
    // fails, and `reason` keeps the first error.
    bool ok = CreateSceneProgram(d->scene, kSceneVertex, kSceneFragment, reason) &&
              CreateSceneProgram(d->flat, kFlatVertex, kFlatFragment, reason);
    if (ok) ok = CreateOffscreenTarget(d, reason);
    if (!ok) {
        DeleteDeviceObjects(d);
        ReleaseContext(d->contextSerial);
        delete d;
        return fail(reason);
    }
    return d;
}

// The GL objects are deleted only when the context can still be made current. The context is
// released and the record freed either way, so the pointer is invalid after the call.
void ReleaseDevice(GfxDevice* d) {
    if (!d) return;
    if (MakeContextCurrent(d->contextSerial)) DeleteDeviceObjects(d);
    ReleaseContext(d->contextSerial);
    delete d;
}

// A null device reports Hardware, the same value CreateDevice starts from.
GfxDeviceKind GetDeviceKind(const GfxDevice* d) {
    return d ? d->kind : GfxDeviceKind::Hardware;
}

// Returns an empty string for a null device, for a context that cannot be made current, or when GL
// gives no renderer string.
std::string GetDeviceRenderer(const GfxDevice* d) {
    if (!d || !MakeContextCurrent(d->contextSerial)) return {};
    const auto* s = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    return s ? s : "";
}

int GetTargetWidth(const GfxDevice* d) {
    return d ? d->width : 0;
}
int GetTargetHeight(const GfxDevice* d) {
    return d ? d->height : 0;
}

// Clears colour, depth and stencil of the offscreen target. The scissor, colour mask and depth
// mask are reset first because glClear honours them and the context may hold any of them. Example:
// argb 0x80FF0000 clears to red with alpha 128/255.
void ClearTarget(GfxDevice* d, std::uint32_t argb, float depth) {
    if (!BindTarget(d)) return;
    glDisable(GL_SCISSOR_TEST);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glDepthMask(GL_TRUE);
    glClearColor(Channel(argb, 16), Channel(argb, 8), Channel(argb, 0), Channel(argb, 24));
    glClearDepth(static_cast<double>(depth));
    glClearStencil(0);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
}

// Only binds the target. A false result from BindTarget is ignored here, because every later draw
// binds again itself.
void BeginScene(GfxDevice* d) {
    BindTarget(d);
}

// A window device gets back the GL state that BindTarget saved. An offscreen-only device instead
// unbinds its program and vertex array and flushes the queued commands.
void EndScene(GfxDevice* d) {
    if (!d || !MakeContextCurrent(d->contextSerial)) return;
    if (d->window) {
        RestoreGlState(d->savedState);
        return;
    }
    glBindVertexArray(0);
    glUseProgram(0);
    glFlush();
}

// An offscreen-only device just waits for all queued GL work to finish. For a window, the
// callbacks give the current client size and the framebuffer to draw into; with no framebuffer
// callback that is 0, the default framebuffer. The whole target is copied there, scaled if needed,
// the context's state is restored, and the window's present callback shows the result.
void Present(GfxDevice* d) {
    if (!d || !MakeContextCurrent(d->contextSerial)) return;
    if (!d->window) {
        glFinish();
        return;
    }
    // The back buffer keeps the size of the device's creation; the window may have another size by now.
    int width = d->width, height = d->height;
    if (d->window->size) d->window->size(width, height);
    const GLuint target = d->window->framebuffer ? d->window->framebuffer() : 0;
    if (!d->savedState.saved) SaveGlState(d->savedState);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, d->fbo);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, target);
    glDisable(GL_SCISSOR_TEST);
    // A copy texel for texel when the sizes agree (the usual case, and far cheaper on a software rasterizer).
    const GLenum filter = width == d->width && height == d->height ? GL_NEAREST : GL_LINEAR;
    glBlitFramebuffer(0, 0, d->width, d->height, 0, 0, width, height, GL_COLOR_BUFFER_BIT, filter);
    RestoreGlState(d->savedState);
    if (d->window->present) d->window->present();
}

// Only records the value. GL sees it at the next DrawSubset, through ApplyGlStates and the colour
// and alpha-test setup there. States not listed are ignored.
void SetRenderState(GfxDevice* d, GfxState state, std::uint32_t value) {
    if (!d) return;
    GfxStates& s = d->states;
    switch (state) {
    case GfxState::ZEnable:
        s.zEnable = value;
        break;
    case GfxState::SrcBlend:
        s.srcBlend = value;
        break;
    case GfxState::DestBlend:
        s.destBlend = value;
        break;
    case GfxState::CullMode:
        s.cullMode = value;
        break;
    case GfxState::AlphaRef:
        // Only the low byte is kept, so 0x1FF is stored as 0xFF and the alpha ranges stay within
        // 0..255.
        s.alphaRef = value & 0xFFu;
        break;
    case GfxState::AlphaFunc:
        s.alphaFunc = value;
        break;
    case GfxState::AlphaTestEnable:
        s.alphaTestEnable = value;
        break;
    case GfxState::AlphaBlendEnable:
        s.alphaBlendEnable = value;
        break;
    case GfxState::Lighting:
        s.lighting = value;
        break;
    case GfxState::Ambient:
        s.ambient = value;
        break;
    }
}

// Returns what SetRenderState stored, with AlphaRef already masked. A null device or an unlisted
// state gives 0.
std::uint32_t GetRenderState(const GfxDevice* d, GfxState state) {
    if (!d) return 0;
    const GfxStates& s = d->states;
    switch (state) {
    case GfxState::ZEnable:
        return s.zEnable;
    case GfxState::SrcBlend:
        return s.srcBlend;
    case GfxState::DestBlend:
        return s.destBlend;
    case GfxState::CullMode:
        return s.cullMode;
    case GfxState::AlphaRef:
        return s.alphaRef;
    case GfxState::AlphaFunc:
        return s.alphaFunc;
    case GfxState::AlphaTestEnable:
        return s.alphaTestEnable;
    case GfxState::AlphaBlendEnable:
        return s.alphaBlendEnable;
    case GfxState::Lighting:
        return s.lighting;
    case GfxState::Ambient:
        return s.ambient;
    }
    return 0;
}

// The transforms are only stored; DrawSubset multiplies them at each draw.
void SetWorldTransform(GfxDevice* d, const GfxMatrix& m) {
    if (d) d->world = m;
}
void SetViewTransform(GfxDevice* d, const GfxMatrix& m) {
    if (d) d->view = m;
}
void SetProjectionTransform(GfxDevice* d, const GfxMatrix& m) {
    if (d) d->projection = m;
}
void SetMaterial(GfxDevice* d, const GfxMaterial& material) {
    if (d) d->material = material;
}
// The device keeps the pointer, not the texture. DrawSubset uses it only if it belongs to the
// device's context and has a GL name; otherwise the subset is drawn untextured, and null has the
// same effect.
void SetTexture(GfxDevice* d, const GfxTexture* texture) {
    if (d) d->texture = texture;
}

// Reads the offscreen target as tightly packed RGBA bytes, width x height x 4, top row first. The
// result is empty when the target cannot be bound.
std::vector<std::uint8_t> ReadTargetPixels(GfxDevice* d) {
    std::vector<std::uint8_t> rgba;
    if (!BindTarget(d)) return rgba;
    const std::size_t row = static_cast<std::size_t>(d->width) * 4;
    rgba.resize(row * static_cast<std::size_t>(d->height));
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, d->width, d->height, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    // GL's rows run bottom to top.
    std::vector<std::uint8_t> tmp(row);
    // Swaps row y with row height-1-y for the top half. With height 5, rows 0 and 4 swap, rows 1
    // and 3 swap, and the middle row 2 stays.
    for (int y = 0; y < d->height / 2; ++y) {
        std::uint8_t* a = rgba.data() + row * static_cast<std::size_t>(y);
        std::uint8_t* b = rgba.data() + row * static_cast<std::size_t>(d->height - 1 - y);
        std::memcpy(tmp.data(), a, row);
        std::memcpy(a, b, row);
        std::memcpy(b, tmp.data(), row);
    }
    return rgba;
}

// Nothing is drawn for a null mesh, a mesh made in another context, a subset index past the end,
// or a device that cannot be bound. With a null device the serial compared is 0, and BindTarget
// then refuses.
void DrawSubset(GfxDevice* d, const GfxMesh* mesh, std::uint32_t subset) {
    if (!mesh || mesh->contextSerial != (d ? d->contextSerial : 0) || subset >= mesh->subsets.size()) return;
    if (!BindTarget(d)) return;
    const GfxStates& s = d->states;
    const GfxMaterial& mt = d->material;
    // Lighting off: the vertices' colour, white for meshes without colours. The alpha is 1: a textured subset
    // takes the texel's alpha, an untextured one the opaque white of the empty stage.
    float color[4] = {1, 1, 1, 1};
    // Ambient-only lighting per channel: emissive plus material ambient times the global ambient
    // channel, clamped. Example: emissive red 0.2, ambient red 0.5 and global ambient 0xFF808080
    // give 0.2 + 0.5 x 128/255 ≈ 0.45.
    if (s.lighting) {
        color[0] = Clamp01(mt.emissive.r + mt.ambient.r * Channel(s.ambient, 16));
        color[1] = Clamp01(mt.emissive.g + mt.ambient.g * Channel(s.ambient, 8));
        color[2] = Clamp01(mt.emissive.b + mt.ambient.b * Channel(s.ambient, 0));
    }
    float lo = 0, hi = 255;
    int invert = 0;
    // With the alpha test off, the default range 0..255 passes every alpha.
    if (s.alphaTestEnable) AlphaPassRange(s.alphaFunc, s.alphaRef, lo, hi, invert);
    const GfxTexture* t = d->texture;
    // A texture from another context, or one without a GL name, is treated as no texture.
    const bool textured = t && t->contextSerial == d->contextSerial && t->name != 0;

    // States are applied before the untextured branch, so its blend override below is not undone.
    ApplyGlStates(d);
    const GfxSceneProgram& p = textured ? d->scene : d->flat;
    if (!textured) {
        // One alpha for the whole subset: the alpha test passes all of it or none of it.
        const float a = std::floor(color[3] * 255.0f + 0.5f);
        // color[3] is 1, so a is 255. With less and reference 255 the range is 0..254, 255 falls
        // outside, and the whole subset is skipped before anything is drawn.
        if ((a >= lo && a <= hi) == (invert != 0)) return;
        // Opaque source-alpha blending leaves the source as it is: skip the read of the target.
        if (a == 255.0f && s.srcBlend == kBlendSrcAlpha && s.destBlend == kBlendInvSrcAlpha)
            glDisable(GL_BLEND);
    }
    glUseProgram(p.program);
    // Row-vector order: world first, then view, then projection.
    const GfxMatrix wvp = MatrixMultiply(MatrixMultiply(d->world, d->view), d->projection);
    glUniformMatrix4fv(p.wvp, 1, GL_FALSE, wvp.m);
    glUniform4fv(p.color, 1, color);
    // Only the textured program has the sampler and alpha-test uniforms; the untextured path
    // decided the alpha test on the CPU above.
    if (textured) {
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, t->name);
        glUniform1i(p.tex, 0);
        glUniform2f(p.alphaPass, lo, hi);
        glUniform1i(p.alphaInvert, invert);
    }
    // Draws the subset with the program, uniforms and states bound here.
    DrawSubsetBare(mesh, subset);
}
