// The Qt backend: the tile view, an icon grid on QListWidget. Each tile's text is its display text and its
// accessible name; a note is its tooltip and accessible description.
#include "platform/ui/qt/ui_qt_internal.h"

#include <QImage>
#include <QListWidget>
#include <QPainter>
#include <QPixmap>

namespace {

QListWidget* Tiles(UiHandle dialog, int id) {
    auto* list = qobject_cast<QListWidget*>(QtControl(dialog, id));
    return list && list->property("vvTiles").toBool() ? list : nullptr;
}

QListWidgetItem* TileItem(UiHandle dialog, int id, int index) {
    QListWidget* list = Tiles(dialog, id);
    return list && index >= 0 && index < list->count() ? list->item(index) : nullptr;
}

// A picture centred on a transparent square of the view's picture size, so that every tile lines up.
QIcon SquareIcon(const QImage& image, int side) {
    QPixmap square(side, side);
    square.fill(Qt::transparent);
    if (!image.isNull()) {
        const QImage scaled = image.scaled(side, side, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        QPainter painter(&square);
        painter.drawImage((side - scaled.width()) / 2, (side - scaled.height()) / 2, scaled);
    }
    return QIcon(square);
}

// The grid cell of a tile: the picture with room for two lines of text under it.
void SetPictureSize(QListWidget* list, int side) {
    list->setIconSize(QSize(side, side));
    const int line = list->fontMetrics().height();
    list->setGridSize(QSize(side + 4 * line, side + 2 * line + 12));
}

} // namespace

QWidget* QtCreateTileView(QWidget* dialog, UiHandle handle, int id) {
    auto* list = new QListWidget(dialog);
    list->setProperty("vvTiles", true);
    list->setViewMode(QListView::IconMode);
    list->setMovement(QListView::Static);
    list->setResizeMode(QListView::Adjust);
    list->setFlow(QListView::LeftToRight);
    list->setWrapping(true);
    list->setWordWrap(true);
    list->setUniformItemSizes(true);
    list->setTextElideMode(Qt::ElideRight);
    list->setLayoutMode(QListView::Batched); // thousands of tiles are laid out a batch at a time
    list->setBatchSize(200);
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    list->setSpacing(2);
    SetPictureSize(list, 64);
    const unsigned command = static_cast<unsigned>(id);
    QObject::connect(list, &QListWidget::itemActivated, list, [handle, command] {
        QtSend(handle, kUiMsgCommand, UiMakeWParam(command, kUiNotifyActivate), 0);
    });
    return list;
}

void UiTileSetPictureSize(UiHandle dialog, int id, int pixels) {
    if (QListWidget* list = Tiles(dialog, id)) SetPictureSize(list, std::max(1, pixels));
}

void UiTileSetPicture(UiHandle dialog, int id, int index, int width, int height,
                      const std::vector<std::uint8_t>& rgba) {
    QListWidgetItem* item = TileItem(dialog, id, index);
    if (!item) return;
    QImage image;
    if (width > 0 && height > 0 &&
        rgba.size() == static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4)
        image = QImage(rgba.data(), width, height, width * 4, QImage::Format_RGBA8888).copy();
    item->setIcon(SquareIcon(image, item->listWidget()->iconSize().width()));
}

void UiTileSetNote(UiHandle dialog, int id, int index, std::string_view ansiText) {
    QListWidgetItem* item = TileItem(dialog, id, index);
    if (!item) return;
    const QString note = QtFromAnsi(ansiText);
    item->setToolTip(note.isEmpty() ? item->text() : note);
    item->setData(Qt::AccessibleDescriptionRole, note.isEmpty() ? QVariant() : QVariant(note));
}

void UiTileSetHidden(UiHandle dialog, int id, int index, bool hidden) {
    if (QListWidgetItem* item = TileItem(dialog, id, index)) item->setHidden(hidden);
}
