// The gallery on Qt's real widgets (offscreen): accessibility tools read every tile as "NAME (ID)", a tile
// without picture describes why, the pictures of the background work reach the tiles through the event loop,
// and Enter or a double-click on a tile shows its model at its scale.
#include "gallery/gallery.h"

#include "install/gamedir.h"
#include "platform/ui/qt/ui_qt.h"
#include "resources/resources.h"
#include "testing/test_support.h"
#include "viewer/viewer.h"

#include <QAccessible>
#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QListWidget>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

namespace {

TEST(GalleryQt, TilesReadAsNameAndIdFailedOnesSayWhyAndEnterOrDoubleClickShowsTheModel) {
    ScratchDir scratch;
    RegisterResources();
    SetUiLanguage(UiLanguage::English);
    int argc = 1;
    char name[] = "vv_gallery_qt_tests";
    char* argv[] = {name, nullptr};
    UiQtStart(argc, argv, UiLanguage::English);
    SetGalleryCacheDir(scratch.path + "cache/");
    VekDir = std::string(VV_SOURCE_DIR) + "/samples/game/";
    gAllXLI = IniXLIModelsStruct(VekDir, NumObjects);
    ASSERT_FALSE(gAllXLI.empty());
    xlimodel lost = gAllXLI[0].Models[0];
    lost.DispName = "Lost";
    lost.ID = 9001;
    lost.XFile = "lost.x";
    gAllXLI[0].Models.push_back(lost);

    OpenGallery(0);
    ASSERT_TRUE(UiIsWindow(hwndGallery));
    QListWidget* view = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* found = w->findChild<QListWidget*>(QStringLiteral("ctl%1").arg(kIdGalleryTiles)))
            view = found;
    ASSERT_NE(view, nullptr);
    ASSERT_EQ(view->count(), 11);

    // The pictures arrive while the event loop runs: every tile but the lost one's gets one.
    const QList<QListWidgetItem*> lost9001 = view->findItems(QStringLiteral("Lost (9001)"), Qt::MatchExactly);
    ASSERT_EQ(lost9001.size(), 1);
    auto lostItem = [&] { return lost9001.front(); };
    auto hasPicture = [](const QListWidgetItem* item) {
        const QImage image = item->icon().pixmap(kGalleryPictureSize).toImage();
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (qAlpha(image.pixel(x, y)) > 0) return true;
        return false;
    };
    auto pictured = [&] {
        int n = 0;
        for (int i = 0; i < view->count(); ++i)
            n += hasPicture(view->item(i)) ? 1 : 0;
        return n;
    };
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < 20000 &&
           (lostItem()->data(Qt::AccessibleDescriptionRole).toString().isEmpty() || pictured() < 11))
        QApplication::processEvents(QEventLoop::AllEvents, 50);
    EXPECT_EQ(pictured(), 11); // the lost tile's is the warning sign that marks it

    QAccessible::setActive(true);
    QAccessibleInterface* list = QAccessible::queryAccessibleInterface(view);
    ASSERT_NE(list, nullptr);
    QStringList names;
    QString lostDescription;
    for (int i = 0; i < list->childCount(); ++i) {
        QAccessibleInterface* cell = list->child(i);
        if (!cell || cell->role() != QAccessible::ListItem) continue;
        names << cell->text(QAccessible::Name);
        if (cell->text(QAccessible::Name) == QStringLiteral("Lost (9001)"))
            lostDescription = cell->text(QAccessible::Description);
    }
    EXPECT_TRUE(names.contains(QStringLiteral("Demo_House (2001)"))) << names.join(", ").toStdString();
    EXPECT_TRUE(names.contains(QStringLiteral("Small_Tree (3001)")));
    EXPECT_EQ(names.size(), 11);
    EXPECT_TRUE(lostDescription.startsWith(QStringLiteral("No picture: "))) << lostDescription.toStdString();
    EXPECT_EQ(lostItem()->toolTip(), lostDescription);

    // Enter on the current tile, a double-click on another: each model at its XLI scale.
    GfxWindow offscreen;
    g_pRenderWindow = &offscreen;
    QListWidgetItem* lamp = view->findItems(QStringLiteral("Demo_Lamp (2004)"), Qt::MatchExactly).value(0);
    QListWidgetItem* tree = view->findItems(QStringLiteral("Small_Tree (3001)"), Qt::MatchExactly).value(0);
    ASSERT_TRUE(lamp && tree);
    view->setCurrentItem(lamp);
    QTest::keyClick(view, Qt::Key_Return);
    EXPECT_EQ(gsvScale, "0.250000");
    const QPoint centre = view->visualItemRect(tree).center();
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, centre);
    QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, centre);
    EXPECT_EQ(gsvScale, "0.300000");
    ReleaseViewer();
    g_pRenderWindow = nullptr;

    CloseGallery();
    EXPECT_FALSE(UiIsWindow(hwndGallery));
    UiQtStop();
}

} // namespace
