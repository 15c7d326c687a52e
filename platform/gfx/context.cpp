// The contexts devices draw in: surfaceless EGL contexts of our own, a window's context handed in by the UI
// layer (the window seam, with the GL state saved and restored around a frame), and the registry that lets
// objects find the context they were made in.
#include "gl_device.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>

namespace {

// ---------------------------------------------------------------------------------------------------------------
// The context registry. Objects remember the serial of the context they were made in; an entry lives as long
// as its context. EGL contexts are ours and die with their device; a window's context belongs to the UI layer
// and outlives the devices made on it, so its entry stays.
//
// Devices may live on several threads (the UI thread's window device, headless devices of background work),
// each current on its own thread only. The registry and the serials are guarded by gRegistryMutex, held only
// for the look-up or the change; the EGL display's users and its initialisation and termination by
// gDisplayMutex, which the UI thread's window device never takes, so a thread making a context does not hold
// up the frames of another.

struct ContextEntry {
    EGLDisplay display = EGL_NO_DISPLAY;
    EGLContext context = EGL_NO_CONTEXT;
    GfxWindowContext* window = nullptr;
    std::uintptr_t windowKey = 0;
};

std::map<std::uint64_t, ContextEntry>& Registry() {
    static std::map<std::uint64_t, ContextEntry> registry;
    return registry;
}
std::uint64_t gNextSerial = 1;
std::mutex gRegistryMutex;

// EGL displays are one per process and platform; each device holds one initialisation of it.
int gDisplayUsers = 0;
std::mutex gDisplayMutex;
// Set by SetHardwareDeviceDisabled (tests of the fallback), read by CreateDevice.
std::atomic<bool> gHardwareDisabled = false;

const char* EglErrorName(EGLint e) {
    switch (e) {
    case EGL_NOT_INITIALIZED:
        return "EGL_NOT_INITIALIZED";
    case EGL_BAD_ACCESS:
        return "EGL_BAD_ACCESS";
    case EGL_BAD_ALLOC:
        return "EGL_BAD_ALLOC";
    case EGL_BAD_ATTRIBUTE:
        return "EGL_BAD_ATTRIBUTE";
    case EGL_BAD_CONFIG:
        return "EGL_BAD_CONFIG";
    case EGL_BAD_CONTEXT:
        return "EGL_BAD_CONTEXT";
    case EGL_BAD_DISPLAY:
        return "EGL_BAD_DISPLAY";
    case EGL_BAD_MATCH:
        return "EGL_BAD_MATCH";
    case EGL_BAD_PARAMETER:
        return "EGL_BAD_PARAMETER";
    default:
        return "EGL error";
    }
}

bool HasExtension(const char* list, const char* name) {
    if (!list) return false;
    const std::size_t n = std::strlen(name);
    for (const char* p = list; (p = std::strstr(p, name)) != nullptr; p += n) {
        if ((p == list || p[-1] == ' ') && (p[n] == ' ' || p[n] == '\0')) return true;
    }
    return false;
}

// A GL 3.3 core context without any surface. With `software` set, Mesa is asked for its software rasterizer.
bool CreateEglContext(bool software, ContextEntry& entry, std::string& why) {
    const std::lock_guard<std::mutex> lock(gDisplayMutex);
    const char* old = std::getenv("LIBGL_ALWAYS_SOFTWARE");
    const std::string oldValue = old ? old : "";
    if (software) setenv("LIBGL_ALWAYS_SOFTWARE", "1", 1);
    auto restoreEnv = [&] {
        if (!software) return;
        if (old)
            setenv("LIBGL_ALWAYS_SOFTWARE", oldValue.c_str(), 1);
        else
            unsetenv("LIBGL_ALWAYS_SOFTWARE");
    };

    const char* clientExt = eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);
    EGLDisplay display = EGL_NO_DISPLAY;
    if (HasExtension(clientExt, "EGL_MESA_platform_surfaceless"))
        display = eglGetPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    if (display == EGL_NO_DISPLAY) display = eglGetDisplay(EGL_DEFAULT_DISPLAY);
    if (display == EGL_NO_DISPLAY) {
        restoreEnv();
        why = "no EGL display";
        return false;
    }
    if (software && gDisplayUsers > 0) {
        // The display is in use by another device; its driver cannot be chosen anew.
        restoreEnv();
        why = "the EGL display is in use";
        return false;
    }
    EGLint major = 0, minor = 0;
    if (!eglInitialize(display, &major, &minor)) {
        restoreEnv();
        why = std::string("eglInitialize failed: ") + EglErrorName(eglGetError());
        return false;
    }
    restoreEnv();
    ++gDisplayUsers;
    auto fail = [&](std::string reason) {
        why = std::move(reason);
        if (--gDisplayUsers == 0) eglTerminate(display);
        return false;
    };
    const char* ext = eglQueryString(display, EGL_EXTENSIONS);
    if (!HasExtension(ext, "EGL_KHR_surfaceless_context")) return fail("EGL without surfaceless contexts");
    if (!eglBindAPI(EGL_OPENGL_API)) return fail("EGL without desktop OpenGL");

    EGLConfig config = EGL_NO_CONFIG_KHR;
    if (!HasExtension(ext, "EGL_KHR_no_config_context") &&
        !HasExtension(ext, "EGL_MESA_configless_context")) {
        const EGLint want[] = {EGL_RENDERABLE_TYPE, EGL_OPENGL_BIT, EGL_SURFACE_TYPE, 0, EGL_NONE};
        EGLint count = 0;
        if (!eglChooseConfig(display, want, &config, 1, &count) || count < 1)
            return fail("no EGL config for OpenGL");
    }
    const EGLint attributes[] = {EGL_CONTEXT_MAJOR_VERSION,
                                 3,
                                 EGL_CONTEXT_MINOR_VERSION,
                                 3,
                                 EGL_CONTEXT_OPENGL_PROFILE_MASK,
                                 EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT,
                                 EGL_NONE};
    EGLContext context = eglCreateContext(display, config, EGL_NO_CONTEXT, attributes);
    if (context == EGL_NO_CONTEXT)
        return fail(std::string("no OpenGL 3.3 core context: ") + EglErrorName(eglGetError()));
    if (!eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, context)) {
        eglDestroyContext(display, context);
        return fail(std::string("eglMakeCurrent failed: ") + EglErrorName(eglGetError()));
    }
    entry.display = display;
    entry.context = context;
    return true;
}

void DestroyEglContext(ContextEntry& entry) {
    const std::lock_guard<std::mutex> lock(gDisplayMutex);
    eglMakeCurrent(entry.display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    eglDestroyContext(entry.display, entry.context);
    if (--gDisplayUsers == 0) eglTerminate(entry.display);
}

std::uint64_t RegisterContext(const ContextEntry& entry) {
    const std::lock_guard<std::mutex> lock(gRegistryMutex);
    if (entry.window) {
        for (auto& [serial, e] : Registry()) {
            if (e.window && e.windowKey == entry.windowKey) {
                e.window = entry.window; // the UI layer may hand in a new record for the same context
                return serial;
            }
        }
    }
    const std::uint64_t serial = gNextSerial++;
    Registry()[serial] = entry;
    return serial;
}

void UnregisterContext(std::uint64_t serial) {
    ContextEntry entry;
    {
        const std::lock_guard<std::mutex> lock(gRegistryMutex);
        auto it = Registry().find(serial);
        // A window's context outlives the devices made on it.
        if (it == Registry().end() || it->second.window) return;
        entry = it->second;
        Registry().erase(it);
    }
    DestroyEglContext(entry);
}

GLboolean Enabled(GLenum cap) {
    return glIsEnabled(cap);
}
void SetEnabled(GLenum cap, GLboolean on) {
    if (on)
        glEnable(cap);
    else
        glDisable(cap);
}

} // namespace

std::uint64_t AcquireContext(const GfxWindow& window, GfxDeviceKind& kind, std::string& why) {
    ContextEntry entry;
    if (window.context) {
        if (window.context->makeCurrent && !window.context->makeCurrent()) {
            why = "the window's context cannot be made current";
            return 0;
        }
        entry.window = window.context;
        entry.windowKey = window.context->contextKey;
        kind = GfxDeviceKind::Window;
        return RegisterContext(entry);
    }
    std::string hardwareWhy, softwareWhy;
    if (gHardwareDisabled) hardwareWhy = "the system's driver is not asked";
    if (!gHardwareDisabled && CreateEglContext(false, entry, hardwareWhy)) {
        kind = GfxDeviceKind::Hardware;
    } else if (CreateEglContext(true, entry, softwareWhy)) {
        kind = GfxDeviceKind::Software;
    } else {
        why = hardwareWhy + "; software: " + softwareWhy;
        return 0;
    }
    return RegisterContext(entry);
}

void ReleaseContext(std::uint64_t serial) {
    UnregisterContext(serial);
}

void SetHardwareDeviceDisabled(bool disabled) {
    gHardwareDisabled = disabled;
}

bool MakeContextCurrent(std::uint64_t serial) {
    ContextEntry e;
    {
        const std::lock_guard<std::mutex> lock(gRegistryMutex);
        auto it = Registry().find(serial);
        if (it == Registry().end()) return false;
        e = it->second;
    }
    if (e.window) return !e.window->makeCurrent || e.window->makeCurrent();
    if (eglGetCurrentContext() == e.context) return true;
    return eglMakeCurrent(e.display, EGL_NO_SURFACE, EGL_NO_SURFACE, e.context) == EGL_TRUE;
}

// A window's context is shared with the UI toolkit: what the device changes in it is put back after the
// frame.
void SaveGlState(GfxSavedGlState& s) {
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &s.framebuffer);
    glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &s.readFramebuffer);
    glGetIntegerv(GL_CURRENT_PROGRAM, &s.program);
    glGetIntegerv(GL_VERTEX_ARRAY_BINDING, &s.vertexArray);
    glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &s.arrayBuffer);
    glGetIntegerv(GL_ACTIVE_TEXTURE, &s.activeTexture);
    glActiveTexture(GL_TEXTURE0);
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &s.texture2d);
    glGetIntegerv(GL_VIEWPORT, s.viewport);
    glGetIntegerv(GL_BLEND_SRC_RGB, &s.blendSrcRgb);
    glGetIntegerv(GL_BLEND_DST_RGB, &s.blendDstRgb);
    glGetIntegerv(GL_BLEND_SRC_ALPHA, &s.blendSrcAlpha);
    glGetIntegerv(GL_BLEND_DST_ALPHA, &s.blendDstAlpha);
    glGetIntegerv(GL_DEPTH_FUNC, &s.depthFunc);
    glGetIntegerv(GL_FRONT_FACE, &s.frontFace);
    glGetIntegerv(GL_CULL_FACE_MODE, &s.cullFace);
    glGetIntegerv(GL_UNPACK_ALIGNMENT, &s.unpackAlignment);
    glGetIntegerv(GL_PACK_ALIGNMENT, &s.packAlignment);
    glGetBooleanv(GL_DEPTH_WRITEMASK, &s.depthMask);
    glGetBooleanv(GL_COLOR_WRITEMASK, s.colorMask);
    glGetFloatv(GL_COLOR_CLEAR_VALUE, s.clearColor);
    s.blend = Enabled(GL_BLEND);
    s.depthTest = Enabled(GL_DEPTH_TEST);
    s.cull = Enabled(GL_CULL_FACE);
    s.scissor = Enabled(GL_SCISSOR_TEST);
    s.stencil = Enabled(GL_STENCIL_TEST);
    s.saved = true;
}

void RestoreGlState(GfxSavedGlState& s) {
    if (!s.saved) return;
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, static_cast<GLuint>(s.framebuffer));
    glBindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(s.readFramebuffer));
    glUseProgram(static_cast<GLuint>(s.program));
    glBindVertexArray(static_cast<GLuint>(s.vertexArray));
    glBindBuffer(GL_ARRAY_BUFFER, static_cast<GLuint>(s.arrayBuffer));
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(s.texture2d));
    glActiveTexture(static_cast<GLenum>(s.activeTexture));
    glViewport(s.viewport[0], s.viewport[1], s.viewport[2], s.viewport[3]);
    glBlendFuncSeparate(static_cast<GLenum>(s.blendSrcRgb), static_cast<GLenum>(s.blendDstRgb),
                        static_cast<GLenum>(s.blendSrcAlpha), static_cast<GLenum>(s.blendDstAlpha));
    glDepthFunc(static_cast<GLenum>(s.depthFunc));
    glFrontFace(static_cast<GLenum>(s.frontFace));
    glCullFace(static_cast<GLenum>(s.cullFace));
    glPixelStorei(GL_UNPACK_ALIGNMENT, s.unpackAlignment);
    glPixelStorei(GL_PACK_ALIGNMENT, s.packAlignment);
    glDepthMask(s.depthMask);
    glColorMask(s.colorMask[0], s.colorMask[1], s.colorMask[2], s.colorMask[3]);
    glClearColor(s.clearColor[0], s.clearColor[1], s.clearColor[2], s.clearColor[3]);
    SetEnabled(GL_BLEND, s.blend);
    SetEnabled(GL_DEPTH_TEST, s.depthTest);
    SetEnabled(GL_CULL_FACE, s.cull);
    SetEnabled(GL_SCISSOR_TEST, s.scissor);
    SetEnabled(GL_STENCIL_TEST, s.stencil);
    s.saved = false;
}
