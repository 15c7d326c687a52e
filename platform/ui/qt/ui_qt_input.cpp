// The Qt backend: keys and the wheel of the main window and its render area, to the main window's procedure.
#include "platform/ui/qt/ui_qt_internal.h"

#include <QAction>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QMainWindow>
#include <QMenuBar>
#include <QWheelEvent>

namespace {

// The program's key code of a key, 0 for keys the program has no use for.
unsigned ProgramKey(const QKeyEvent* e) {
    if (e->key() == Qt::Key_Escape) return kUiKeyEscape;
    if (e->key() == Qt::Key_Plus && (e->modifiers() & Qt::KeypadModifier)) return kUiKeyAdd;
    if (e->key() == Qt::Key_Minus && (e->modifiers() & Qt::KeypadModifier)) return kUiKeySubtract;
    if (e->key() >= Qt::Key_A && e->key() <= Qt::Key_Z) return static_cast<unsigned>(e->key());
    if (e->key() >= Qt::Key_0 && e->key() <= Qt::Key_9) return static_cast<unsigned>(e->key());
    return 0;
}

// While an item of the menu bar is highlighted, the keys that work the menu bar belong to it: Return opens or
// chooses the item, Escape leaves the menu bar (it never ends the program there). True when the menu bar took
// the key.
bool MenuBarTakesKey(QMainWindow* window, QKeyEvent* e) {
    QMenuBar* bar = window->menuBar();
    QAction* active = bar->activeAction();
    if (!active) return false;
    switch (e->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
        if (!active->menu()) {
            bar->setActiveAction(nullptr);
            active->trigger();
            return true;
        }
        QCoreApplication::sendEvent(bar, e);
        return true;
    case Qt::Key_Escape:
        QCoreApplication::sendEvent(bar, e);
        if (bar->activeAction()) bar->setActiveAction(nullptr);
        return true;
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Up:
    case Qt::Key_Down:
        QCoreApplication::sendEvent(bar, e);
        return true;
    default:
        return false;
    }
}

// Keys and the wheel over the render area go to the main window's procedure.
class RenderAreaInput : public QObject {
  public:
    RenderAreaInput(QObject* parent, QMainWindow* window, UiHandle handle)
        : QObject(parent), window_(window), handle_(handle) {}

  protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::KeyPress) {
            QtSendKey(window_, handle_, static_cast<QKeyEvent*>(event));
            return true;
        }
        if (event->type() == QEvent::Wheel) {
            const int dy = static_cast<QWheelEvent*>(event)->angleDelta().y();
            if (dy != 0) // horizontal scrolling does nothing
                QtSend(handle_, kUiMsgMouseWheel, UiMakeWParam(0, static_cast<unsigned>(dy) & 0xFFFFu), 0);
            return true;
        }
        return false;
    }

  private:
    QMainWindow* window_;
    UiHandle handle_;
};

} // namespace

void QtSendKey(QMainWindow* window, UiHandle handle, QKeyEvent* e) {
    if (MenuBarTakesKey(window, e)) return;
    const unsigned key = ProgramKey(e);
    if (key != 0) QtSend(handle, kUiMsgKeyDown, key, 0);
}

void QtForwardAreaInput(QWidget* area, QMainWindow* window, UiHandle handle) {
    area->installEventFilter(new RenderAreaInput(area, window, handle));
}
