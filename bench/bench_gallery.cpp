// The gallery on a large catalogue, on Qt's offscreen platform: how long the UI thread is held while the
// window fills, when the first and the last picture arrive (nothing cached), how long the event loop ever
// waits between two passes meanwhile (what a user's key or the main view's next frame would wait), and the
// same opening again with every picture in the cache.
//
// usage: bench_gallery GAMEDIR   (QT_QPA_PLATFORM=offscreen; the cache goes to a fresh folder under /tmp)
#include "gallery/gallery.h"

#include "install/gamedir.h"
#include "platform/ui/qt/ui_qt.h"
#include "resources/resources.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QListWidget>
#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

struct Opening {
    double fillMs = 0, firstMs = -1, allMs = -1, longestPassMs = 0;
    int pictures = 0;
};

bool HasPicture(const QListWidgetItem* item) {
    const QImage image = item->icon().pixmap(8).toImage();
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(image.pixel(x, y)) > 0) return true;
    return false;
}

Opening Open(int tiles) {
    Opening o;
    QElapsedTimer clock;
    clock.start();
    OpenGallery(0);
    o.fillMs = static_cast<double>(clock.nsecsElapsed()) / 1e6;
    QListWidget* view = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* found = w->findChild<QListWidget*>(QStringLiteral("ctl%1").arg(kIdGalleryTiles)))
            view = found;
    if (!view) return o;
    // The pictures counted as they come: each delivery sets an icon; the loop's passes are timed in between.
    qint64 last = clock.nsecsElapsed();
    std::vector<bool> seen(static_cast<std::size_t>(view->count()), false);
    while (o.pictures < tiles && clock.elapsed() < 600000) {
        QApplication::processEvents(QEventLoop::AllEvents, 5);
        const qint64 now = clock.nsecsElapsed();
        o.longestPassMs = std::max(o.longestPassMs, static_cast<double>(now - last) / 1e6);
        last = now;
        // Only the tiles not yet seen are looked at.
        for (int i = 0; i < view->count(); ++i) {
            if (seen[static_cast<std::size_t>(i)]) continue;
            if (!view->item(i)->toolTip().startsWith(view->item(i)->text()) || HasPicture(view->item(i))) {
                seen[static_cast<std::size_t>(i)] = true;
                if (++o.pictures == 1) o.firstMs = static_cast<double>(clock.nsecsElapsed()) / 1e6;
            }
        }
        last = clock.nsecsElapsed();
    }
    if (o.pictures == tiles) o.allMs = static_cast<double>(clock.nsecsElapsed()) / 1e6;
    CloseGallery();
    return o;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: bench_gallery GAMEDIR\n");
        return 2;
    }
    RegisterResources();
    UiQtStart(argc, argv, UiLanguage::English);
    VekDir = std::string(argv[1]) + "/";
    gAllXLI = IniXLIModelsStruct(VekDir, NumObjects);
    int tiles = 0;
    for (const xlimodels& r : gAllXLI)
        tiles += static_cast<int>(r.Models.size());
    const std::string cache = "/tmp/vv-bench-gallery-cache-" + std::to_string(getpid()) + "/";
    SetGalleryCacheDir(cache);
    for (const char* what : {"cold", "warm"}) {
        const Opening o = Open(tiles);
        std::printf(
            "%s: %d models, fill %.0f ms, first picture %.0f ms, all %d pictures %.0f ms, longest wait of "
            "the event loop %.0f ms\n",
            what, tiles, o.fillMs, o.firstMs, o.pictures, o.allMs, o.longestPassMs);
    }
    std::error_code ec;
    std::filesystem::remove_all(cache, ec);
    UiQtStop();
    return 0;
}
