// The Qt backend: the application object, the registry of windows behind the handles, text conversion, the
// event loop and posted messages.
#include "platform/ui/qt/ui_qt.h"
#include "platform/ui/qt/ui_qt_internal.h"

#include <QApplication>
#include <QLibraryInfo>
#include <QOpenGLContext>
#include <QSurfaceFormat>
#include <QTimer>
#include <QTranslator>

#include <memory>

namespace {

// The backend's process state. Written by UiQtStart, UiQtStop and as windows are made and destroyed; read by
// every operation on a handle.
struct QtState {
    // Owns the application object. Its presence is what QtStarted reports, and UiQtStop resets it
    // last, after every window is gone.
    std::unique_ptr<QApplication> app;
    // Kept here because an installed translator must stay alive until it is removed; it exists
    // even when loading failed and nothing was installed.
    std::unique_ptr<QTranslator> qtTranslator;
    // Handles count up from 1 and are never reused, so 0 never names a window; UiCreateDialog
    // returns 0 on failure and owner 0 means no owner.
    UiHandle nextHandle = 1;
    std::map<UiHandle, QtWindowEntry> windows;
    // Holds only the first exception kept since the last rethrow; UiRunMainLoop stops on it and
    // rethrows it.
    std::exception_ptr pendingException; // see QtKeepException
};
QtState gQt;

} // namespace

// ---------------------------------------------------------------------------------------------------------------
// Shared inside the backend

bool QtStarted() {
    return gQt.app != nullptr;
}

std::map<UiHandle, QtWindowEntry>& QtWindows() {
    return gQt.windows;
}

// An entry whose widget pointer has gone null is erased at lookup, so from then on its handle
// reports no window.
QtWindowEntry* QtFind(UiHandle handle) {
    auto it = gQt.windows.find(handle);
    if (it == gQt.windows.end()) return nullptr;
    if (!it->second.widget) {
        gQt.windows.erase(it);
        return nullptr;
    }
    return &it->second;
}

// Null when the dialog is unknown or has no control with that ID. Every Ui* item call below
// therefore falls through its casts and does nothing, or returns its empty value.
QWidget* QtControl(UiHandle dialog, int id) {
    QtWindowEntry* e = QtFind(dialog);
    if (!e) return nullptr;
    auto it = e->controls.find(id);
    return it == e->controls.end() ? nullptr : it->second.data();
}

UiHandle QtNewHandle() {
    return gQt.nextHandle++;
}

QString QtFromAnsi(std::string_view ansi) {
    return QString::fromStdString(AnsiToUtf8(ansi));
}

// Converts one QChar at a time, so a character that Utf8ToAnsi cannot represent becomes a single
// '?' and the rest of the text survives.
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

// The procedure is copied out before the call because the procedure may destroy its own window,
// which erases the entry that e points into. A missing window, a missing procedure or an exception
// all yield 0.
std::intptr_t QtSend(UiHandle handle, std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam) {
    QtWindowEntry* e = QtFind(handle);
    if (!e || !e->proc) return 0;
    const UiProc proc = e->proc;
    return QtGuarded([&] { return proc(handle, message, wParam, lParam); }, std::intptr_t{0});
}

void QtKeepException(std::exception_ptr e) {
    if (!gQt.pendingException) gQt.pendingException = std::move(e);
}

// ---------------------------------------------------------------------------------------------------------------
// ui_qt.h

void UiQtStart(int& argc, char** argv, UiLanguage language) {
    // A second call returns here, and its language is ignored.
    if (gQt.app) return;
    // The default surface format and context sharing must be set before the QApplication exists,
    // or Qt does not apply them.
    QSurfaceFormat format;
    format.setVersion(3, 3);
    format.setProfile(QSurfaceFormat::CoreProfile);
    format.setDepthBufferSize(24);
    QSurfaceFormat::setDefaultFormat(format);
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    gQt.app = std::make_unique<QApplication>(argc, argv);
    // Only these two languages have codes of their own; any other value falls back to English.
    const char* code = language == UiLanguage::German       ? "de"
                       : language == UiLanguage::Portuguese ? "pt_BR"
                                                            : "en";
    QLocale::setDefault(QLocale(QString::fromLatin1(code)));
    gQt.qtTranslator = std::make_unique<QTranslator>();
    if (gQt.qtTranslator->load(QStringLiteral("qtbase_") + QString::fromLatin1(code),
                               QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QCoreApplication::installTranslator(gQt.qtTranslator.get());
}

// Render contexts and event delivery are stopped before the widgets they may use are deleted. The
// widgets go before the application object.
void UiQtStop() {
    UiReleaseRenderContexts();
    QtStopEvents();
    for (auto& [handle, entry] : gQt.windows)
        delete entry.widget.data();
    gQt.windows.clear();
    if (gQt.qtTranslator) QCoreApplication::removeTranslator(gQt.qtTranslator.get());
    gQt.qtTranslator.reset();
    gQt.app.reset();
}

// ---------------------------------------------------------------------------------------------------------------
// ui.h: the loop and posted messages

void UiRunMainLoop(UiHandle mainWindow, const std::uint32_t& running, const std::function<void()>& frame) {
    QTimer timer;
    timer.setTimerType(Qt::PreciseTimer);
    timer.setInterval(16);
    QObject::connect(&timer, &QTimer::timeout, [&] {
        QtWindowEntry* e = QtFind(mainWindow);
        // A frame is skipped, not the loop, while the main window is gone, hidden or minimized.
        if (!e || !e->widget->isVisible() || (e->widget->windowState() & Qt::WindowMinimized)) return;
        if (frame) QtGuarded([&] { return (frame(), 0); }, 0);
    });
    timer.start();
    // running is a reference and is re-read on every pass, so the loop ends once other code sets
    // it to 0. WaitForMoreEvents blocks, but the 16 ms timer wakes it at least that often.
    while (running != 0 && !gQt.pendingException)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    timer.stop();
    // exchange clears the kept exception, so a later loop starts without it.
    if (gQt.pendingException) std::rethrow_exception(std::exchange(gQt.pendingException, nullptr));
}

void UiPostMessage(UiHandle window, std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam) {
    // Runs on a later pass of the event loop. The window is looked up only then, so a message to a
    // window destroyed in between is dropped.
    QTimer::singleShot(0, gQt.app.get(), [=] {
        QtWindowEntry* e = QtFind(window);
        if (!e) return;
        // Closing a main window goes through QtCloseMainWindow and does not reach the procedure.
        if (message == kUiMsgClose && e->mainWindow) {
            QtCloseMainWindow(window);
            return;
        }
        QtSend(window, message, wParam, lParam);
    });
}

void UiPostToMainThread(std::function<void()> work) {
    // The application object lives on the UI thread; a queued call runs there in its event loop.
    QCoreApplication* app = QCoreApplication::instance();
    // Without an application object the work is dropped, not run.
    if (!app) return;
    QMetaObject::invokeMethod(
        app, [w = std::move(work)] { w(); }, Qt::QueuedConnection);
}
