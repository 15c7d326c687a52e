// The Qt backend: the main window's render area and the program's GL context behind the graphics device's
// window seam.
#include "platform/ui/qt/ui_qt_internal.h"

#include "platform/gfx/gfx.h"

#include <QGuiApplication>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLExtraFunctions>
#include <QOpenGLFramebufferObject>
#include <QOpenGLFunctions>
#include <QOpenGLWidget>
#include <QPalette>

#include <algorithm>
#include <memory>

namespace {

// The render area: shows the frames that the viewer's device draws on the program's own GL context (made at
// start, so the device and the model exist before the window is shown). The two contexts share their
// textures: the device copies each finished frame straight into the texture behind the area's own
// framebuffer, which Qt puts on the screen, so paintGL has nothing to draw once a frame has come.
class RenderView : public QOpenGLWidget {
  public:
    explicit RenderView(QColor background) : background_(background) {
        setFocusPolicy(Qt::StrongFocus);
        setMinimumSize(1, 1);
        setUpdateBehavior(QOpenGLWidget::PartialUpdate); // a frame stays until the next one
    }
    // The texture behind the area's framebuffer, 0 before the first paint (or without a texture there).
    GLuint targetTexture() const { return target_; }
    void frameDrawn() {
        framed_ = target_;
        update();
    }

  protected:
    void paintGL() override {
        QOpenGLExtraFunctions* f = context()->extraFunctions();
        GLint type = GL_NONE, name = 0;
        f->glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0,
                                                 GL_FRAMEBUFFER_ATTACHMENT_OBJECT_TYPE, &type);
        if (type == GL_TEXTURE)
            f->glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0,
                                                     GL_FRAMEBUFFER_ATTACHMENT_OBJECT_NAME, &name);
        target_ = static_cast<GLuint>(name);
        if (target_ != 0 && framed_ == target_) return; // the device's frame is there
        // A new framebuffer (first show, resize) shows the background until the next frame fills it.
        f->glClearColor(background_.redF(), background_.greenF(), background_.blueF(), 1.0f);
        f->glClear(GL_COLOR_BUFFER_BIT);
    }

  private:
    QColor background_;
    GLuint target_ = 0; // read by the device's context through the shared texture names
    GLuint framed_ = 0; // the target that holds the latest frame
};

// The program's GL context and the window seam the graphics device draws through.
struct RenderContext {
    std::unique_ptr<QOpenGLContext> context;
    std::unique_ptr<QOffscreenSurface> surface;
    std::unique_ptr<QOpenGLFramebufferObject> frame; // stands for the window until the area has a framebuffer
    GLuint targetFbo = 0;     // in the program's context: the area's texture as a framebuffer to copy into
    GLuint targetTexture = 0; // the texture attached to targetFbo
    GfxWindowContext seam;
    RenderView* view = nullptr;
};

// The main windows' render contexts by window handle. Written by QtCreateRenderArea and
// UiReleaseRenderContexts; read by UiGetRenderContext.
std::map<UiHandle, std::unique_ptr<RenderContext>> gRenderContexts;

// The program's own context, shared with the render area's, so that drawing can start before the window
// shows; its surface is made, the context is not.
std::unique_ptr<RenderContext> NewRenderContext() {
    auto rc = std::make_unique<RenderContext>();
    rc->context = std::make_unique<QOpenGLContext>();
    rc->context->setShareContext(QOpenGLContext::globalShareContext());
    rc->context->setFormat(QSurfaceFormat::defaultFormat());
    rc->surface = std::make_unique<QOffscreenSurface>();
    rc->surface->setFormat(QSurfaceFormat::defaultFormat());
    rc->surface->create();
    return rc;
}

// Whether the platform has OpenGL widgets: the offscreen and minimal ones have none (even where they can make
// GL contexts).
bool PlatformHasGlWidgets() {
    const QString platform = QGuiApplication::platformName();
    return platform != QLatin1String("offscreen") && platform != QLatin1String("minimal");
}

// Without OpenGL the render area only shows the background.
QWidget* NewBackgroundArea(const QColor& background) {
    auto* area = new QWidget;
    area->setAutoFillBackground(true);
    QPalette palette = area->palette();
    palette.setColor(QPalette::Window, background);
    area->setPalette(palette);
    area->setFocusPolicy(Qt::StrongFocus);
    return area;
}

// The seam through which the device draws into the render view: the area's texture as the target once the
// view has painted, an offscreen framebuffer of the view's size before that.
void ConnectSeam(RenderContext* r) {
    r->seam.contextKey = reinterpret_cast<std::uintptr_t>(r->context.get());
    r->seam.makeCurrent = [r] { return r->context->makeCurrent(r->surface.get()); };
    r->seam.size = [r](int& width, int& height) {
        const qreal ratio = r->view->devicePixelRatioF();
        width = std::max(1, static_cast<int>(r->view->width() * ratio));
        height = std::max(1, static_cast<int>(r->view->height() * ratio));
    };
    r->seam.framebuffer = [r]() -> std::uint32_t {
        const GLuint texture = r->view->targetTexture();
        if (texture != 0) {
            QOpenGLExtraFunctions* f = r->context->extraFunctions();
            if (r->targetFbo == 0) f->glGenFramebuffers(1, &r->targetFbo);
            if (r->targetTexture != texture) {
                f->glBindFramebuffer(GL_FRAMEBUFFER, r->targetFbo);
                f->glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
                r->targetTexture = texture;
            }
            return r->targetFbo;
        }
        int width = 0, height = 0;
        r->seam.size(width, height);
        if (!r->frame || r->frame->size() != QSize(width, height))
            r->frame = std::make_unique<QOpenGLFramebufferObject>(width, height);
        return r->frame->handle();
    };
    r->seam.present = [r] {
        r->context->functions()->glFlush();
        if (r->targetTexture != 0 && r->targetTexture == r->view->targetTexture()) r->view->frameDrawn();
    };
}

} // namespace

QWidget* QtCreateRenderArea(UiHandle handle, const QColor& background) {
    std::unique_ptr<RenderContext> rc = NewRenderContext();
    const bool hasGl =
        PlatformHasGlWidgets() && QOpenGLContext::globalShareContext() && rc->context->create();
    if (!hasGl) return NewBackgroundArea(background);
    rc->view = new RenderView(background);
    ConnectSeam(rc.get());
    QWidget* area = rc->view;
    gRenderContexts[handle] = std::move(rc);
    return area;
}

// ---------------------------------------------------------------------------------------------------------------
// ui.h: render contexts

GfxWindowContext* UiGetRenderContext(UiHandle mainWindow) {
    auto it = gRenderContexts.find(mainWindow);
    return it == gRenderContexts.end() ? nullptr : &it->second->seam;
}

void UiReleaseRenderContexts() {
    // The GL objects go while their context and the application still exist.
    for (auto& [handle, rc] : gRenderContexts) {
        if (rc->context->makeCurrent(rc->surface.get())) {
            rc->frame.reset();
            if (rc->targetFbo != 0) rc->context->extraFunctions()->glDeleteFramebuffers(1, &rc->targetFbo);
            rc->targetFbo = 0;
        }
        rc->context->doneCurrent();
        rc->context.reset();
        rc->surface.reset();
    }
    gRenderContexts.clear();
}
