// The Qt backend: the main window (its making from a description, its close, dropped files) and the
// destruction of every window.
#include "platform/ui/qt/ui_qt_internal.h"

#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QIcon>
#include <QKeyEvent>
#include <QLayout>
#include <QMainWindow>
#include <QMimeData>
#include <QPixmap>
#include <QTimer>
#include <QUrl>

namespace {

// The Qt main window: a close from the title bar is turned into the procedure's kUiMsgClose
// followed by UiDestroyWindow, keys go to the procedure, and a dropped local file goes to the
// description's callback.
class MainWindow : public QMainWindow {
  public:
    // The key of this window's entry in QtWindows(); UiCreateMainWindow sets it before the window
    // can get any event.
    UiHandle handle = 0;
    std::function<void(const std::string&)> fileDropped;
    // Set by UiDestroyWindow on its first call for this window, so that a second call returns
    // before sending kUiMsgDestroy again.
    bool destroyed = false;

  protected:
    void closeEvent(QCloseEvent* e) override {
        // Qt does not close the window itself; QtCloseMainWindow tells the procedure, then hides
        // the window and deletes it later.
        e->ignore();
        QtCloseMainWindow(handle);
    }
    void keyPressEvent(QKeyEvent* e) override { QtSendKey(this, handle, e); }
    void dragEnterEvent(QDragEnterEvent* e) override {
        // The drag is accepted only when its first URL is a local file, which matches what
        // dropEvent will take.
        if (e->mimeData()->hasUrls() && !e->mimeData()->urls().isEmpty() &&
            e->mimeData()->urls()[0].isLocalFile())
            e->acceptProposedAction();
    }
    void dropEvent(QDropEvent* e) override {
        const QList<QUrl> urls = e->mimeData()->urls();
        if (urls.isEmpty() || !urls[0].isLocalFile() || !fileDropped) return;
        e->acceptProposedAction();
        const std::string path = urls[0].toLocalFile().toStdString();
        // The callback runs after the drop event has returned, on the next pass of the event loop.
        // With `this` as the context, the call is dropped if the window is deleted first. The
        // comma makes the lambda return 0 so that QtGuarded gets a value-returning callable.
        QTimer::singleShot(0, this, [this, path] { QtGuarded([&] { return (fileDropped(path), 0); }, 0); });
    }
};

QIcon IconFromResources(unsigned id) {
    const auto& lookup = UiGetResources().icon;
    // An empty icon is returned when no icon lookup is installed or the id is 0. Bytes that do not
    // load as a PNG leave the pixmap null.
    if (!lookup || id == 0) return QIcon();
    const std::vector<std::uint8_t> png = lookup(id);
    QPixmap pixmap;
    pixmap.loadFromData(png.data(), static_cast<uint>(png.size()), "PNG");
    return QIcon(pixmap);
}

// The window's icon: the large one with the sizes of the small one added.
QIcon WindowIcon(unsigned iconId, unsigned smallIconId) {
    QIcon icon = IconFromResources(iconId);
    const QIcon small = IconFromResources(smallIconId);
    // Each size the small icon has is added, so Qt can choose it where a small icon is drawn.
    for (const QSize& s : small.availableSizes())
        icon.addPixmap(small.pixmap(s));
    return icon;
}

// The background colour 0x00BBGGRR.
QColor BackgroundColour(std::uint32_t bgr) {
    // For example, 0x00336699 gives red 0x99, green 0x66 and blue 0x33; the top byte is ignored.
    return QColor(static_cast<int>(bgr & 0xFF), static_cast<int>((bgr >> 8) & 0xFF),
                  static_cast<int>((bgr >> 16) & 0xFF));
}

// The render area fills the window, takes its keys and wheel to the procedure and has the keyboard; the
// client area has the size asked for, known before the window shows.
void PlaceRenderArea(MainWindow* window, QWidget* area, const UiMainWindowDesc& desc) {
    QtForwardAreaInput(area, window, window->handle);
    window->setCentralWidget(area);
    window->resize(desc.clientWidth, desc.clientHeight);
    // The layout is activated at once so that the window's sizes are settled before it is shown.
    window->layout()->activate();
    area->setFocus();
}

} // namespace

void QtCloseMainWindow(UiHandle handle) {
    // The procedure hears kUiMsgClose before the window is destroyed.
    QtSend(handle, kUiMsgClose, 0, 0);
    UiDestroyWindow(handle);
}

// ---------------------------------------------------------------------------------------------------------------
// ui.h: the main window

UiHandle UiCreateMainWindow(const UiMainWindowDesc& desc) {
    // Returns 0, the failure handle, when Qt has not been started.
    if (!QtStarted()) return 0;
    const UiHandle handle = QtNewHandle();
    auto* window = new MainWindow;
    window->handle = handle;
    window->fileDropped = desc.fileDropped;
    // Drops are enabled only when there is a callback to receive them.
    window->setAcceptDrops(desc.fileDropped != nullptr);
    window->setWindowTitle(QtFromAnsi(desc.title));
    window->setWindowIcon(WindowIcon(desc.iconId, desc.smallIconId));

    // operator[] creates the entry. It is filled in before the menu bar and accelerators are built
    // from it.
    QtWindowEntry& entry = QtWindows()[handle];
    entry.widget = window;
    entry.proc = desc.proc;
    entry.mainWindow = true;
    QtBuildMenuBar(window, desc.menuId, entry, handle);
    QtAddAccelerators(window, desc.acceleratorsId, handle);

    PlaceRenderArea(window, QtCreateRenderArea(handle, BackgroundColour(desc.background)), desc);
    return handle;
}

bool UiIsMinimised(UiHandle window) {
    QtWindowEntry* e = QtFind(window);
    return e && (e->widget->windowState() & Qt::WindowMinimized);
}

void UiDestroyWindow(UiHandle window) {
    QtWindowEntry* e = QtFind(window);
    if (!e) return;
    // A QPointer reads null once Qt has deleted the widget.
    QPointer<QWidget> widget = e->widget;
    std::map<UiHandle, QtWindowEntry>& windows = QtWindows();
    if (e->mainWindow) {
        auto* main = static_cast<MainWindow*>(widget.data());
        // Guards against re-entry, for example from the procedure's handling of kUiMsgDestroy.
        if (main->destroyed) return;
        main->destroyed = true;
        QtSend(window, kUiMsgDestroy, 0, 0);
        for (auto& [h, other] : windows)
            if (h != window && other.widget) other.widget->hide();
        if (widget) {
            widget->hide();
            widget->deleteLater(); // its dialogs go with it
        }
        // The entry is erased only after kUiMsgDestroy has been sent for it.
        windows.erase(window);
        return;
    }
    // For any other window, the entry is removed first. The widget is hidden at once and deleted
    // on a later pass of the event loop.
    windows.erase(window);
    if (widget) {
        widget->hide();
        widget->deleteLater();
    }
}
