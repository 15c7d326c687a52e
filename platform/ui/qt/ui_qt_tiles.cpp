// The Qt backend: the tile view, an icon grid on QListWidget. Each tile's text is its display text and its
// accessible name; a note is its tooltip and accessible description.
#include "platform/ui/qt/ui_qt_internal.h"

#include <QIcon>
#include <QImage>
#include <QListWidget>
#include <QPainter>
#include <QPixmap>
#include <QStyle>
#include <QStyledItemDelegate>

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

// Every tile takes its whole grid cell, so that its text wraps onto a second line (the name, then the ID)
// before it is elided.
class TileDelegate : public QStyledItemDelegate {
  public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override {
        const auto* view = static_cast<const QListView*>(parent());
        return view->gridSize() - QSize(2 * view->spacing(), 2 * view->spacing());
    }
};

// The grid cell of a tile: the picture with room for two lines of text under it. The tiles without a
// picture share one empty icon of that size.
void SetPictureSize(QListWidget* list, int side) {
    list->setIconSize(QSize(side, side));
    list->setProperty("vvEmptyIcon", QVariant::fromValue(SquareIcon(QImage(), side)));
    list->setProperty("vvLastSize", QVariant()); // a picture given before is drawn anew at the new size
    const int line = list->fontMetrics().height();
    list->setGridSize(QSize(side + 5 * line, side + 2 * line + 16));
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
    list->setItemDelegate(new TileDelegate(list));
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
    QListWidget* list = item->listWidget();
    if (width <= 0 || height <= 0 ||
        rgba.size() != static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4) {
        item->setIcon(list->property("vvEmptyIcon").value<QIcon>());
        return;
    }
    // Tiles that show one picture (models of one X-file, set one after another) share its icon's pixels: the
    // view remembers the last picture it was given.
    const QByteArray pixels(reinterpret_cast<const char*>(rgba.data()), static_cast<qsizetype>(rgba.size()));
    const QSize size(width, height);
    if (list->property("vvLastSize").toSize() != size ||
        list->property("vvLastPixels").toByteArray() != pixels) {
        const QImage image(rgba.data(), width, height, width * 4, QImage::Format_RGBA8888);
        list->setProperty("vvLastIcon", QVariant::fromValue(SquareIcon(image, list->iconSize().width())));
        list->setProperty("vvLastPixels", pixels);
        list->setProperty("vvLastSize", size);
    }
    item->setIcon(list->property("vvLastIcon").value<QIcon>());
}

void UiTileSetNote(UiHandle dialog, int id, int index, std::string_view ansiText) {
    QListWidgetItem* item = TileItem(dialog, id, index);
    if (!item) return;
    const QString note = QtFromAnsi(ansiText);
    item->setToolTip(note.isEmpty() ? item->text() : note);
    // A tile with a note is marked with the desktop's warning sign where its picture would be.
    QListWidget* list = item->listWidget();
    if (!note.isEmpty()) {
        // Centred on a square of the picture size, so that the tile's text stands where the others' do.
        const int side = list->iconSize().width();
        QPixmap square(side, side);
        square.fill(Qt::transparent);
        const QPixmap sign = list->style()
                                 ->standardIcon(QStyle::SP_MessageBoxWarning, nullptr, list)
                                 .pixmap(std::max(16, side / 2));
        QPainter painter(&square);
        painter.drawPixmap((side - sign.width()) / 2, (side - sign.height()) / 2, sign);
        painter.end();
        item->setIcon(QIcon(square));
    } else
        item->setIcon(list->property("vvEmptyIcon").value<QIcon>());
    item->setData(Qt::AccessibleDescriptionRole, note.isEmpty() ? QVariant() : QVariant(note));
}

void UiTileSetHidden(UiHandle dialog, int id, int index, bool hidden) {
    if (QListWidgetItem* item = TileItem(dialog, id, index)) item->setHidden(hidden);
}
