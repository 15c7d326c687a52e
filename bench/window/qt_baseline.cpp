// The least a Qt program with an OpenGL view costs: a 640 x 480 main window with a menu bar and a GL widget
// that only clears, repainted 60 times a second. The window benchmark (bench/run_window.sh) measures vekvoxa
// against it.
#include <QApplication>
#include <QMainWindow>
#include <QMenuBar>
#include <QOpenGLFunctions>
#include <QOpenGLWidget>
#include <QSurfaceFormat>
#include <QTimer>

namespace {

class ClearView : public QOpenGLWidget {
  protected:
    void paintGL() override {
        QOpenGLFunctions* f = context()->functions();
        f->glClearColor(212 / 255.0f, 208 / 255.0f, 200 / 255.0f, 1.0f);
        f->glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    }
};

} // namespace

int main(int argc, char** argv) {
    QSurfaceFormat format;
    format.setVersion(3, 3);
    format.setProfile(QSurfaceFormat::CoreProfile);
    format.setDepthBufferSize(24);
    QSurfaceFormat::setDefaultFormat(format);
    QApplication app(argc, argv);
    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Qt baseline"));
    QMenu* file = window.menuBar()->addMenu(QStringLiteral("File"));
    file->addAction(QStringLiteral("Quit"), &app, &QApplication::quit);
    window.menuBar()->addMenu(QStringLiteral("Help"));
    auto* view = new ClearView;
    window.setCentralWidget(view);
    window.resize(640, 480);
    QTimer timer;
    timer.setTimerType(Qt::PreciseTimer);
    QObject::connect(&timer, &QTimer::timeout, view, [view] { view->update(); });
    timer.start(1000 / 60);
    window.show();
    return app.exec();
}
