// The Qt backend: application, main window with menu bar and render area, event loop, message boxes,
// choosers.
#include "platform/ui/qt/ui_qt.h"
#include "platform/ui/qt/ui_qt_internal.h"

#include "platform/gfx/gfx.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QDialogButtonBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLayout>
#include <QLibraryInfo>
#include <QMainWindow>
#include <QMenuBar>
#include <QMessageBox>
#include <QMimeData>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFramebufferObject>
#include <QOpenGLExtraFunctions>
#include <QOpenGLFunctions>
#include <QOpenGLWidget>
#include <QShortcut>
#include <QTimer>
#include <QTranslator>
#include <QUrl>
#include <QWheelEvent>

#include <memory>

namespace {

// The render area: shows the frames that the viewer's device draws on the program's own GL context (made at
// start, so the device and the model exist before the window is shown). The two contexts share their
// textures: the device copies each finished frame straight into the texture behind the area's own
// framebuffer, which Qt puts on the screen, so paintGL has nothing to draw once a frame has come.
class RenderView : public QOpenGLWidget {
  public:
    explicit RenderView(QColor background) : background_(background) {
        // Strong focus lets the area take the keyboard focus on a click or Tab, so key presses
        // reach the event filter installed on it.
        setFocusPolicy(Qt::StrongFocus);
        // The area never shrinks to zero, so the seam's size callback always starts from at least
        // one widget pixel.
        setMinimumSize(1, 1);
        setUpdateBehavior(QOpenGLWidget::PartialUpdate); // a frame stays until the next one
    }
    // The texture behind the area's framebuffer, 0 before the first paint (or without a texture there).
    GLuint targetTexture() const { return target_; }
    // The seam's present calls this after the device has copied a frame into target_. It records
    // which texture now holds that frame and schedules a repaint so Qt composes it. For example,
    // with target_ at 7, framed_ becomes 7 and the next paintGL returns early, leaving the frame
    // untouched.
    void frameDrawn() {
        framed_ = target_;
        update();
    }

  protected:
    // Qt has the area's framebuffer bound when paintGL runs. Its first color attachment is
    // queried, and only a texture attachment gives a name. A renderbuffer or no attachment leaves
    // name at 0, so target_ becomes 0 and the device draws into its own offscreen framebuffer
    // instead.
    void paintGL() override {
        QOpenGLExtraFunctions* f = context()->extraFunctions();
        GLint type = GL_NONE, name = 0;
        f->glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0,
                                                 GL_FRAMEBUFFER_ATTACHMENT_OBJECT_TYPE, &type);
        if (type == GL_TEXTURE)
            f->glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0,
                                                     GL_FRAMEBUFFER_ATTACHMENT_OBJECT_NAME, &name);
        target_ = static_cast<GLuint>(name);
        // A resize gives the area a new framebuffer with a new texture name, so target_ no longer
        // equals framed_ and the area is cleared until the device's next frame lands in the new
        // texture.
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

// The close of the main window (close box, Alt+F4 from the window manager, a posted close): the procedure
// hears of it, then the window goes.
void CloseMainWindow(UiHandle handle) {
    // The procedure is told first, while the handle is still registered; after UiDestroyWindow,
    // QtSend would find nothing to call.
    QtSend(handle, kUiMsgClose, 0, 0);
    UiDestroyWindow(handle);
}

// Keys and the wheel over the render area go to the main window's procedure.
class RenderAreaInput : public QObject {
  public:
    // Parented to the area, the filter is deleted with it. The key callback lets keys over the
    // area go through the main window's menu bar handling too.
    RenderAreaInput(QObject* parent, std::function<void(QKeyEvent*)> key, UiHandle handle)
        : QObject(parent), key_(std::move(key)), handle_(handle) {}

  protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::KeyPress) {
            // Returning true means the area itself never handles a key press; every key goes the
            // main window's way.
            key_(static_cast<QKeyEvent*>(event));
            return true;
        }
        if (event->type() == QEvent::Wheel) {
            const int dy = static_cast<QWheelEvent*>(event)->angleDelta().y();
            if (dy != 0) // horizontal scrolling does nothing
                QtSend(handle_, kUiMsgMouseWheel, UiMakeWParam(0, static_cast<unsigned>(dy) & 0xFFFFu), 0);
            // The wheel event is consumed even when only horizontal, so it never reaches a parent
            // widget.
            return true;
        }
        // All other events (paint, resize, mouse buttons) go on to the area as usual.
        return false;
    }

  private:
    std::function<void(QKeyEvent*)> key_;
    UiHandle handle_;
};

// The program's GL context and the window seam the graphics device draws through.
struct RenderContext {
    std::unique_ptr<QOpenGLContext> context;
    // The program's context is made current on this offscreen surface, never on the widget's
    // window, so it can draw before the window is shown.
    std::unique_ptr<QOffscreenSurface> surface;
    std::unique_ptr<QOpenGLFramebufferObject> frame; // stands for the window until the area has a framebuffer
    GLuint targetFbo = 0;     // in the program's context: the area's texture as a framebuffer to copy into
    GLuint targetTexture = 0; // the texture attached to targetFbo
    // The seam's callbacks hold a raw pointer to this struct. It stays put because the map owns it
    // through a unique_ptr, so moving map entries never moves the struct.
    GfxWindowContext seam;
    // Owned by the Qt widget tree as the window's central widget, not by this struct; null when
    // the window got no GL.
    RenderView* view = nullptr;
};

class MainWindow : public QMainWindow {
  public:
    // The window's own handle, which its events use to find its procedure.
    UiHandle handle = 0;
    // Empty when the window was made without a drop callback; drops are then not accepted at all.
    std::function<void(const std::string&)> fileDropped;
    // Set by UiDestroyWindow before the procedure hears kUiMsgDestroy, so a second destroy of the
    // same window, made from inside that procedure, returns at once.
    bool destroyed = false;

  protected:
    void closeEvent(QCloseEvent* e) override {
        // Qt must not close the window itself. The close goes through CloseMainWindow, which
        // notifies the procedure and then deletes the window later.
        e->ignore();
        CloseMainWindow(handle);
    }
    void keyPressEvent(QKeyEvent* e) override { SendKey(e); }
    // The same test as dropEvent's, so the cursor only shows a drop where one will be taken: the
    // first URL must be a local file.
    void dragEnterEvent(QDragEnterEvent* e) override {
        if (e->mimeData()->hasUrls() && !e->mimeData()->urls().isEmpty() &&
            e->mimeData()->urls()[0].isLocalFile())
            e->acceptProposedAction();
    }
    void dropEvent(QDropEvent* e) override {
        const QList<QUrl> urls = e->mimeData()->urls();
        if (urls.isEmpty() || !urls[0].isLocalFile() || !fileDropped) return;
        e->acceptProposedAction();
        const std::string path = urls[0].toLocalFile().toStdString();
        // The path is copied into the lambda, and the callback runs from the event loop once the
        // drop has finished. With the window as context object, the call is dropped if the window
        // is deleted first. The path is UTF-8 from toStdString.
        QTimer::singleShot(0, this, [this, path] { fileDropped(path); });
    }

  public:
    // Used for keys pressed in the window and, through the filter, in the render area.
    void SendKey(QKeyEvent* e) {
        // While an item of the menu bar is highlighted, the keys that work the menu bar belong to it: Return
        // opens or chooses the item, Escape leaves the menu bar (it never ends the program there).
        if (QAction* active = menuBar()->activeAction()) {
            switch (e->key()) {
            case Qt::Key_Return:
            case Qt::Key_Enter:
            case Qt::Key_Space:
                // For an item without a submenu, the highlight is cleared before the command runs,
                // so the bar is no longer active while the command's handler runs.
                if (!active->menu()) {
                    menuBar()->setActiveAction(nullptr);
                    active->trigger();
                    return;
                }
                // For an item with a submenu, the menu bar handles the key itself and opens the
                // popup.
                QCoreApplication::sendEvent(menuBar(), e);
                return;
            case Qt::Key_Escape:
                QCoreApplication::sendEvent(menuBar(), e);
                // If the bar still has an active item after its own Escape handling, that item is
                // cleared. The next Escape then reaches the program as kUiKeyEscape.
                if (menuBar()->activeAction()) menuBar()->setActiveAction(nullptr);
                return;
            case Qt::Key_Left:
            case Qt::Key_Right:
            case Qt::Key_Up:
            case Qt::Key_Down:
                QCoreApplication::sendEvent(menuBar(), e);
                return;
            default:
                // Any other key falls through to the program's mapping even while the menu bar is
                // highlighted.
                break;
            }
        }
        // Letters and digits pass on Qt's key value, which is the uppercase ASCII code: Key_A is
        // 0x41 and Key_0 is 0x30. Plus and minus count only on the keypad; on the main keyboard
        // they map to 0.
        unsigned key = 0;
        if (e->key() == Qt::Key_Escape)
            key = kUiKeyEscape;
        else if (e->key() == Qt::Key_Plus && (e->modifiers() & Qt::KeypadModifier))
            key = kUiKeyAdd;
        else if (e->key() == Qt::Key_Minus && (e->modifiers() & Qt::KeypadModifier))
            key = kUiKeySubtract;
        else if (e->key() >= Qt::Key_A && e->key() <= Qt::Key_Z)
            key = static_cast<unsigned>(e->key());
        else if (e->key() >= Qt::Key_0 && e->key() <= Qt::Key_9)
            key = static_cast<unsigned>(e->key());
        // Keys that mapped to 0 are dropped without reaching the procedure.
        if (key != 0) QtSend(handle, kUiMsgKeyDown, key, 0);
    }
};

// The backend's process state. Written by UiQtStart and UiCreateMainWindow; read by the operations below.
struct QtState {
    std::unique_ptr<QApplication> app;
    // Kept alive here because Qt uses an installed translator until it is removed in UiQtStop.
    std::unique_ptr<QTranslator> qtTranslator;
    // Only windows whose area got GL have an entry here.
    std::map<UiHandle, std::unique_ptr<RenderContext>> renderContexts;
    // When set, it replaces the desktop service in UiOpenUrl.
    std::function<bool(std::string_view)> urlOpener;
    // Starts at 1, so 0 never names a window and can mean "none" or "failed" to callers.
    UiHandle nextHandle = 1;
    std::map<UiHandle, QtWindowEntry> windows;
};
QtState gQt;

// Menu texts are read as UTF-8, unlike window titles and box texts, which go through the ANSI
// conversion.
QString MenuText(const std::string& utf8) {
    return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

// Recursive: a null `into` means items go straight onto the bar. Separators at bar level are
// dropped. An item with command 0 becomes a submenu built from its own items. Each other item
// sends kUiMsgCommand with its command. When two items share a command, entry.menu keeps the last
// one for the enable and check functions.
void BuildMenu(QMenu* into, QMenuBar* bar, const std::vector<UiMenuItem>& items, QtWindowEntry& entry,
               UiHandle handle) {
    for (const UiMenuItem& item : items) {
        if (item.separator) {
            if (into) into->addSeparator();
            continue;
        }
        if (item.command == 0) {
            QMenu* popup = into ? into->addMenu(MenuText(item.text)) : bar->addMenu(MenuText(item.text));
            BuildMenu(popup, bar, item.items, entry, handle);
            continue;
        }
        QAction* action = into ? into->addAction(MenuText(item.text)) : bar->addAction(MenuText(item.text));
        action->setEnabled(!item.grayed);
        const unsigned command = item.command;
        QObject::connect(action, &QAction::triggered, action,
                         [handle, command] { QtSend(handle, kUiMsgCommand, UiMakeWParam(command, 0), 0); });
        entry.menu[command] = action;
    }
}

// Gives an empty icon when there is no icon lookup or id is 0. Bytes that do not load as PNG leave
// a null pixmap.
QIcon IconFromResources(unsigned id) {
    const auto& lookup = UiGetResources().icon;
    if (!lookup || id == 0) return QIcon();
    const std::vector<std::uint8_t> png = lookup(id);
    QPixmap pixmap;
    pixmap.loadFromData(png.data(), static_cast<uint>(png.size()), "PNG");
    return QIcon(pixmap);
}

} // namespace

// ---------------------------------------------------------------------------------------------------------------
// Shared with ui_qt_dialogs.cpp

std::map<UiHandle, QtWindowEntry>& QtWindows() {
    return gQt.windows;
}

// Entries whose widget has been deleted (for example a dialog deleted along with its parent) are
// erased here on lookup. A stale handle therefore gives nullptr rather than a dangling widget.
QtWindowEntry* QtFind(UiHandle handle) {
    auto it = gQt.windows.find(handle);
    if (it == gQt.windows.end()) return nullptr;
    if (!it->second.widget) {
        gQt.windows.erase(it);
        return nullptr;
    }
    return &it->second;
}

// Gives nullptr for an unknown dialog or id, and also when the control's widget has since been
// deleted.
QWidget* QtControl(UiHandle dialog, int id) {
    QtWindowEntry* e = QtFind(dialog);
    if (!e) return nullptr;
    auto it = e->controls.find(id);
    return it == e->controls.end() ? nullptr : it->second.data();
}

// Main windows and dialogs draw from the same counter, and handles are never reused.
UiHandle QtNewHandle() {
    return gQt.nextHandle++;
}

QString QtFromAnsi(std::string_view ansi) {
    return QString::fromStdString(AnsiToUtf8(ansi));
}

// Each QChar is converted on its own, so one character Utf8ToAnsi refuses becomes a single '?' and
// the rest of the text still converts.
std::string QtToAnsi(const QString& text) {
    std::string out;
    for (const QChar c : text) {
        std::string one;
        if (Utf8ToAnsi(QString(c).toStdString(), one))
            out += one;
        else
            out += '?';
    }
    return out;
}

// Gives 0 when the window is gone or has no procedure, so callers cannot tell that from a
// procedure's own 0.
std::intptr_t QtSend(UiHandle handle, std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam) {
    QtWindowEntry* e = QtFind(handle);
    if (!e || !e->proc) return 0;
    return e->proc(handle, message, wParam, lParam);
}

// ---------------------------------------------------------------------------------------------------------------
// ui_qt.h

void UiQtStart(int& argc, char** argv, UiLanguage language) {
    // A second start does nothing. The default format and the context sharing attribute are set
    // before the QApplication is made, which Qt requires for AA_ShareOpenGLContexts. That sharing
    // is what provides the global share context used for the render area's textures.
    if (gQt.app) return;
    QSurfaceFormat format;
    format.setVersion(3, 3);
    format.setProfile(QSurfaceFormat::CoreProfile);
    format.setDepthBufferSize(24);
    QSurfaceFormat::setDefaultFormat(format);
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    gQt.app = std::make_unique<QApplication>(argc, argv);
    // Any language other than German or Portuguese gives English.
    const char* code = language == UiLanguage::German       ? "de"
                       : language == UiLanguage::Portuguese ? "pt_BR"
                                                            : "en";
    QLocale::setDefault(QLocale(QString::fromLatin1(code)));
    gQt.qtTranslator = std::make_unique<QTranslator>();
    // Translates Qt's own texts, such as standard button labels, and is installed only when the
    // file for the code loads.
    if (gQt.qtTranslator->load(QStringLiteral("qtbase_") + QString::fromLatin1(code),
                               QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QCoreApplication::installTranslator(gQt.qtTranslator.get());
}

// Order matters: GL objects go first, while their contexts and the application exist. Windows are
// deleted directly because no event loop runs deleteLater any more. Deleting a main window also
// deletes its dialogs; their QPointers then read null, and deleting null does nothing.
void UiQtStop() {
    UiReleaseRenderContexts();
    for (auto& [handle, entry] : gQt.windows)
        delete entry.widget.data();
    gQt.windows.clear();
    if (gQt.qtTranslator) QCoreApplication::removeTranslator(gQt.qtTranslator.get());
    gQt.qtTranslator.reset();
    gQt.app.reset();
}

// ---------------------------------------------------------------------------------------------------------------
// ui.h: main window and loop

UiHandle UiCreateMainWindow(const UiMainWindowDesc& desc) {
    // Gives 0 before UiQtStart has made the application.
    if (!gQt.app) return 0;
    const UiHandle handle = QtNewHandle();
    auto* window = new MainWindow;
    window->handle = handle;
    window->fileDropped = desc.fileDropped;
    window->setAcceptDrops(desc.fileDropped != nullptr);
    window->setWindowTitle(QtFromAnsi(desc.title));
    // The large and small icons are merged into one icon, so Qt can pick a size for the title bar
    // and the task list.
    QIcon icon = IconFromResources(desc.iconId);
    const QIcon small = IconFromResources(desc.smallIconId);
    for (const QSize& s : small.availableSizes())
        icon.addPixmap(small.pixmap(s));
    window->setWindowIcon(icon);

    // The entry is registered before the menus are built, because BuildMenu fills entry.menu.
    QtWindowEntry& entry = gQt.windows[handle];
    entry.widget = window;
    entry.proc = desc.proc;
    entry.mainWindow = true;
    if (const auto& menu = UiGetResources().menu)
        BuildMenu(nullptr, window->menuBar(), menu(desc.menuId), entry, handle);
    if (const auto& accel = UiGetResources().accelerators) {
        for (const UiAccelerator& a : accel(desc.acceleratorsId)) {
            QKeySequence sequence;
            // Only two kinds of accelerator become shortcuts: F4 (with or without Alt) and Alt
            // with a character. For example, character 'x' gives "Alt+X". Entries of any other
            // kind give an empty sequence and are skipped.
            if (a.virtualKey == kUiKeyF4)
                sequence = QKeySequence(a.alt ? Qt::ALT | Qt::Key_F4 : Qt::Key_F4);
            else if (a.character != 0)
                sequence = QKeySequence(QStringLiteral("Alt+") +
                                        QString(QChar(static_cast<char16_t>(a.character))).toUpper());
            if (sequence.isEmpty()) continue;
            auto* shortcut = new QShortcut(sequence, window);
            shortcut->setContext(Qt::WindowShortcut); // the main window only, not its dialogs
            const unsigned command = a.command;
            // With the window as context, the connection ends when the window is deleted.
            QObject::connect(shortcut, &QShortcut::activated, window, [handle, command] {
                QtSend(handle, kUiMsgCommand, UiMakeWParam(command, 0), 0);
            });
        }
    }

    // The colour is packed with red in the low byte. For example, 0x00FF8000 gives red 0x00, green
    // 0x80 and blue 0xFF.
    const QColor background(static_cast<int>(desc.background & 0xFF),
                            static_cast<int>((desc.background >> 8) & 0xFF),
                            static_cast<int>((desc.background >> 16) & 0xFF));

    // The program's own context, shared with the render area's, so that drawing can start before the window
    // shows. Without OpenGL the render area only shows the background.
    auto rc = std::make_unique<RenderContext>();
    rc->context = std::make_unique<QOpenGLContext>();
    // Sharing with the global context makes the widget context's textures visible here, which the
    // framebuffer callback depends on.
    rc->context->setShareContext(QOpenGLContext::globalShareContext());
    rc->context->setFormat(QSurfaceFormat::defaultFormat());
    rc->surface = std::make_unique<QOffscreenSurface>();
    rc->surface->setFormat(QSurfaceFormat::defaultFormat());
    rc->surface->create();
    // The offscreen and minimal platforms have no OpenGL widgets (even where they can make GL contexts).
    const QString platform = QGuiApplication::platformName();
    const bool widgetGl = platform != QLatin1String("offscreen") && platform != QLatin1String("minimal");
    // create() is tried only when widgets can use GL and a global share context exists; otherwise
    // the short circuit skips it.
    const bool hasGl = widgetGl && QOpenGLContext::globalShareContext() && rc->context->create();
    QWidget* area = nullptr;
    if (hasGl) {
        rc->view = new RenderView(background);
        area = rc->view;
    } else {
        // The plain area paints its palette's Window colour, so it shows just the background.
        area = new QWidget;
        area->setAutoFillBackground(true);
        QPalette palette = area->palette();
        palette.setColor(QPalette::Window, background);
        area->setPalette(palette);
        area->setFocusPolicy(Qt::StrongFocus);
    }
    area->installEventFilter(new RenderAreaInput(
        area, [window](QKeyEvent* e) { window->SendKey(e); }, handle));
    window->setCentralWidget(area);
    window->resize(desc.clientWidth, desc.clientHeight);
    // Activating the layout now gives the area its size before the window is shown, so the seam's
    // first size query is right.
    window->layout()->activate(); // the render area's size is known before the window shows
    area->setFocus();

    // Without GL no render context is stored, and UiGetRenderContext gives nullptr for this
    // window.
    if (hasGl) {
        RenderContext* r = rc.get();
        r->seam.contextKey = reinterpret_cast<std::uintptr_t>(r->context.get());
        r->seam.makeCurrent = [r] { return r->context->makeCurrent(r->surface.get()); };
        // Reports device pixels, at least 1 each. For example, 800x600 at a ratio of 1.5 gives
        // 1200x900.
        r->seam.size = [r](int& width, int& height) {
            const qreal ratio = r->view->devicePixelRatioF();
            width = std::max(1, static_cast<int>(r->view->width() * ratio));
            height = std::max(1, static_cast<int>(r->view->height() * ratio));
        };
        // Framebuffer objects are not shared between contexts, but textures are. The area's
        // texture is therefore wrapped in a framebuffer of the program's own context, and it is
        // reattached only when the texture name changes, as after a resize. Before the area's
        // first paint, an offscreen framebuffer of the area's size is used instead, remade when
        // that size changes; frames drawn there never reach the screen.
        r->seam.framebuffer = [r]() -> std::uint32_t {
            const GLuint texture = r->view->targetTexture();
            if (texture != 0) {
                QOpenGLExtraFunctions* f = r->context->extraFunctions();
                if (r->targetFbo == 0) f->glGenFramebuffers(1, &r->targetFbo);
                if (r->targetTexture != texture) {
                    f->glBindFramebuffer(GL_FRAMEBUFFER, r->targetFbo);
                    f->glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture,
                                              0);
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
            // The flush submits the device's commands before the area's context samples the
            // texture. The area is marked as framed only if the texture drawn into is still the
            // area's current one; otherwise paintGL keeps clearing until a frame lands in the new
            // texture.
            r->context->functions()->glFlush();
            if (r->targetTexture != 0 && r->targetTexture == r->view->targetTexture()) r->view->frameDrawn();
        };
        // The raw pointer the callbacks hold stays valid after this move, because only the
        // unique_ptr moves.
        gQt.renderContexts[handle] = std::move(rc);
    }
    return handle;
}

GfxWindowContext* UiGetRenderContext(UiHandle mainWindow) {
    auto it = gQt.renderContexts.find(mainWindow);
    return it == gQt.renderContexts.end() ? nullptr : &it->second->seam;
}

// False for an unknown handle.
bool UiIsMinimised(UiHandle window) {
    QtWindowEntry* e = QtFind(window);
    return e && (e->widget->windowState() & Qt::WindowMinimized);
}

// The 16 ms precise timer wakes the loop about 60 times a second. processEvents waits for events,
// so `running` is checked after each batch, and the loop ends only when some handler sets it to 0.
// A frame is skipped while the window is gone, hidden or minimised.
void UiRunMainLoop(UiHandle mainWindow, const std::uint32_t& running, const std::function<void()>& frame) {
    QTimer timer;
    timer.setTimerType(Qt::PreciseTimer);
    timer.setInterval(16);
    QObject::connect(&timer, &QTimer::timeout, [&] {
        QtWindowEntry* e = QtFind(mainWindow);
        if (!e || !e->widget->isVisible() || (e->widget->windowState() & Qt::WindowMinimized)) return;
        if (frame) frame();
    });
    timer.start();
    while (running != 0)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    timer.stop();
}

// The context must be current to delete its framebuffers. If makeCurrent fails, they are not
// deleted, but the context and surface are released all the same.
void UiReleaseRenderContexts() {
    // The GL objects go while their context and the application still exist.
    for (auto& [handle, rc] : gQt.renderContexts) {
        if (rc->context->makeCurrent(rc->surface.get())) {
            rc->frame.reset();
            if (rc->targetFbo != 0) rc->context->extraFunctions()->glDeleteFramebuffers(1, &rc->targetFbo);
            rc->targetFbo = 0;
        }
        rc->context->doneCurrent();
        rc->context.reset();
        rc->surface.reset();
    }
    gQt.renderContexts.clear();
}

// Unknown windows and commands are ignored.
void UiEnableMenuItem(UiHandle window, unsigned command, bool enabled) {
    QtWindowEntry* e = QtFind(window);
    if (!e) return;
    if (auto it = e->menu.find(command); it != e->menu.end()) it->second->setEnabled(enabled);
}

// Actions become checkable only on their first check call.
void UiCheckMenuItem(UiHandle window, unsigned command, bool checked) {
    QtWindowEntry* e = QtFind(window);
    if (!e) return;
    if (auto it = e->menu.find(command); it != e->menu.end()) {
        it->second->setCheckable(true);
        it->second->setChecked(checked);
    }
}

// An unknown window or command gives the default state. Otherwise the first field is true to say
// the item exists.
UiMenuItemState UiGetMenuItemState(UiHandle window, unsigned command) {
    QtWindowEntry* e = QtFind(window);
    if (!e) return {};
    auto it = e->menu.find(command);
    if (it == e->menu.end()) return {};
    return UiMenuItemState{true, it->second->isEnabled(), it->second->isChecked()};
}

// For a main window, the procedure hears kUiMsgDestroy while still registered. Every other window
// is hidden at once, and the main window is deleted later, taking its child dialogs with it. A
// dialog is unregistered first, so its procedure gets nothing more, and is then deleted later.
void UiDestroyWindow(UiHandle window) {
    QtWindowEntry* e = QtFind(window);
    if (!e) return;
    // A local copy lets the widget be reached without `e` once the procedure has run, and it reads
    // null if the widget has been deleted meanwhile.
    QPointer<QWidget> widget = e->widget;
    if (e->mainWindow) {
        auto* main = static_cast<MainWindow*>(widget.data());
        if (main->destroyed) return;
        main->destroyed = true;
        QtSend(window, kUiMsgDestroy, 0, 0);
        for (auto& [h, other] : gQt.windows)
            if (h != window && other.widget) other.widget->hide();
        if (widget) {
            widget->hide();
            widget->deleteLater(); // its dialogs go with it
        }
        gQt.windows.erase(window);
        return;
    }
    gQt.windows.erase(window);
    if (widget) {
        widget->hide();
        widget->deleteLater();
    }
}

// Delivery happens once control is back in the event loop. The window is looked up only then, so a
// message to a window destroyed in between is dropped. A posted close of the main window takes the
// same path as the close box.
void UiPostMessage(UiHandle window, std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam) {
    QTimer::singleShot(0, gQt.app.get(), [=] {
        QtWindowEntry* e = QtFind(window);
        if (!e) return;
        if (message == kUiMsgClose && e->mainWindow) {
            CloseMainWindow(window);
            return;
        }
        QtSend(window, message, wParam, lParam);
    });
}

// ---------------------------------------------------------------------------------------------------------------
// ui.h: boxes, choosers, links

void UiMessageBox(UiHandle owner, std::string_view ansiText, std::string_view ansiCaption, MsgIcon icon) {
    QtWindowEntry* e = owner ? QtFind(owner) : nullptr;
    // Stop maps to Critical, Exclamation to Warning, and any other icon to none.
    QMessageBox box(icon == MsgIcon::Stop          ? QMessageBox::Critical
                    : icon == MsgIcon::Exclamation ? QMessageBox::Warning
                                                   : QMessageBox::NoIcon,
                    QtFromAnsi(ansiCaption), QtFromAnsi(ansiText), QMessageBox::Ok,
                    e ? e->widget.data() : nullptr);
    // Plain text format, so any markup in the message is shown as written.
    box.setTextFormat(Qt::PlainText);
    QtWidenForCaption(box);
    box.exec();
}

void UiRouteMessagesToBoxes() {
    // Boxes routed this way have no owner, so they appear unparented.
    SetMessageSink([](const Message& m) { UiMessageBox(0, m.text, m.caption, m.icon); });
}

bool UiGetOpenFileName(const UiOpenFileRequest& request, std::string& chosenPath) {
    QtWindowEntry* e = request.owner ? QtFind(request.owner) : nullptr;
    QStringList patterns;
    for (const std::string& p : request.patterns)
        patterns << QString::fromStdString(p);
    // For example, filter name "Images" with patterns "*.png" and "*.bmp" gives "Images (*.png
    // *.bmp)". The name is ANSI, but the patterns and the start folder are read as UTF-8.
    const QString filter = QtFromAnsi(request.filterName) + QStringLiteral(" (") +
                           patterns.join(QLatin1Char(' ')) + QStringLiteral(")");
    QFileDialog dialog(e ? e->widget.data() : nullptr, QtFromAnsi(request.title),
                       QString::fromStdString(request.initialDir), filter);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return false;
    // The chosen path is returned as UTF-8.
    chosenPath = dialog.selectedFiles().first().toStdString();
    return true;
}

namespace {

// The folder chooser: Qt's directory dialog with a status line; OK follows what the callback allows for the
// folder the user has selected.
class FolderDialog : public QFileDialog {
  public:
    // Queued connections let the callback's verdict land after Qt has re-enabled OK on its own.
    // The single shot judges the start folder once the dialog is running.
    FolderDialog(QWidget* parent, const QString& title, const QString& start, UiFolderCallback callback)
        : QFileDialog(parent, title, start), callback_(std::move(callback)) {
        setFileMode(QFileDialog::Directory);
        setOption(QFileDialog::ShowDirsOnly);
        setOption(QFileDialog::DontUseNativeDialog);
        status_ = new QLabel(this);
        status_->setObjectName(QStringLiteral("statusText"));
        status_->setTextFormat(Qt::PlainText);
        if (auto* grid = qobject_cast<QGridLayout*>(layout()))
            grid->addWidget(status_, grid->rowCount(), 0, 1, -1);
        // Qt enables OK on its own after every change: the callback's verdict is applied after that.
        connect(
            this, &QFileDialog::currentChanged, this, [this](const QString& p) { select(p); },
            Qt::QueuedConnection);
        connect(
            this, &QFileDialog::directoryEntered, this, [this](const QString& p) { select(p); },
            Qt::QueuedConnection);
        QTimer::singleShot(0, this, [this, start] { select(start); });
    }
    // Judges the first selected entry, or the current folder when nothing is selected. If the
    // callback refuses it, the dialog stays open.
    void accept() override {
        const QStringList files = selectedFiles();
        const QString chosen = files.isEmpty() ? directory().absolutePath() : files.first();
        select(chosen);
        if (!allowed_) return;
        QFileDialog::accept();
    }

  private:
    // Empty paths and paths that are not folders are ignored, so the previous status text and
    // verdict stay. Without a callback, a default UiFolderStatus is applied.
    void select(const QString& path) {
        const QFileInfo info(path);
        if (path.isEmpty() || !info.isDir()) return;
        UiFolderStatus s;
        if (callback_) s = callback_(info.absoluteFilePath().toStdString());
        status_->setText(QString::fromStdString(s.statusText));
        allowed_ = s.okEnabled;
        if (auto* box = findChild<QDialogButtonBox*>())
            for (QAbstractButton* b : box->buttons())
                if (box->buttonRole(b) == QDialogButtonBox::AcceptRole) b->setEnabled(s.okEnabled);
    }
    UiFolderCallback callback_;
    QLabel* status_ = nullptr;
    // OK is allowed until the first verdict arrives.
    bool allowed_ = true;
};

} // namespace

// nativePath gives the start folder. On success it is replaced by the chosen folder's absolute
// path; on cancel it is left as it was.
bool UiBrowseForFolder(UiHandle owner, std::string_view ansiTitle, std::string& nativePath,
                       const UiFolderCallback& onSelect) {
    QtWindowEntry* e = owner ? QtFind(owner) : nullptr;
    FolderDialog dialog(e ? e->widget.data() : nullptr, QtFromAnsi(ansiTitle),
                        QString::fromStdString(nativePath), onSelect);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return false;
    QString chosen = QFileInfo(dialog.selectedFiles().first()).absoluteFilePath();
    nativePath = chosen.toStdString();
    return true;
}

bool UiOpenUrl(std::string_view url) {
    // When an opener is set, it alone decides and the desktop service is not used.
    if (gQt.urlOpener) return gQt.urlOpener(url);
    return QDesktopServices::openUrl(QUrl(QString::fromUtf8(url.data(), static_cast<qsizetype>(url.size()))));
}

void UiSetUrlOpener(std::function<bool(std::string_view)> opener) {
    gQt.urlOpener = std::move(opener);
}
