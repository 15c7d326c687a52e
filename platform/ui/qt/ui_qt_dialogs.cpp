// The Qt backend: modeless dialogs built from templates, their controls by ID, and links.
#include "platform/ui/qt/ui_qt_internal.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QEvent>
#include <QGridLayout>
#include <QResizeEvent>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTextLayout>
#include <QTimer>

#include <cmath>

namespace {

// A dialog made from a template. Its close box and (when asked for) Escape send Cancel to the procedure,
// which decides whether the dialog ends.
class TemplateDialog : public QDialog {
  public:
    // Set by UiCreateDialog right after construction; closeEvent and reject send their Cancel to
    // this handle.
    UiHandle handle = 0;
    bool escapeCancels = false;
    // A resizable dialog's size in the template; its controls follow its growth.
    QSize baseSize;
    // These defaults are replaced from the font in UiCreateDialog. With 6 and 13, 4 horizontal
    // units are 6 px and 8 vertical units are 13 px.
    int baseX = 6, baseY = 13; // dialog units: 4 horizontal and 8 vertical ones make these pixels
    // Written by UiEndDialog just before the dialog is destroyed.
    std::intptr_t result = 0;

    using QDialog::QDialog;

  protected:
    void resizeEvent(QResizeEvent* e) override;
    // The close is always ignored; only the procedure can end the dialog, for example through
    // UiEndDialog.
    void closeEvent(QCloseEvent* e) override {
        e->ignore();
        QtSend(handle, kUiMsgCommand, UiMakeWParam(kUiIdCancel, 0), 0);
    }
    // Enter presses the push button that has the keyboard focus, as Space does; elsewhere it presses the
    // default button, when the template has one (nothing in a dialog without).
    void keyPressEvent(QKeyEvent* e) override {
        // The keypad modifier is masked out so that the keypad's Enter key counts as a plain
        // Enter.
        const bool plain = (e->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
        if ((e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) && plain) {
            if (auto* button = qobject_cast<QPushButton*>(focusWidget()); button && button->isEnabled()) {
                button->click();
                return;
            }
        }
        QDialog::keyPressEvent(e);
    }
    // Without escapeCancels, Escape does nothing: the dialog neither closes nor tells the
    // procedure.
    void reject() override {
        if (escapeCancels) QtSend(handle, kUiMsgCommand, UiMakeWParam(kUiIdCancel, 0), 0);
    }
};

// Lines of a list box with tab stops (dialog units): the text after each tab starts at the next stop.
class TabStopDelegate : public QStyledItemDelegate {
  public:
    TabStopDelegate(QObject* parent, const TemplateDialog* dialog)
        : QStyledItemDelegate(parent), dialog_(dialog) {}
    std::vector<int> stops;

    // Stops are in dialog units. With baseX 6, the stops 40 and 80 become 60 px and 120 px.
    // Without stops, every 32 units (48 px at baseX 6) is a stop.
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        QStyleOptionViewItem opt = option;
        initStyleOption(&opt, index);
        const QString text = opt.text;
        // The text is cleared so that the style draws only the background and selection; the text
        // is then drawn again with the tab stops.
        opt.text.clear();
        const QStyle* style = opt.widget ? opt.widget->style() : QApplication::style();
        style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, opt.widget); // background and selection
        QTextOption textOption;
        QList<QTextOption::Tab> tabs;
        for (int du : stops)
            tabs.append(
                QTextOption::Tab(static_cast<qreal>(du * dialog_->baseX) / 4.0, QTextOption::LeftTab));
        if (tabs.isEmpty())
            textOption.setTabStopDistance(static_cast<qreal>(32 * dialog_->baseX) / 4.0);
        else
            textOption.setTabs(tabs);
        textOption.setWrapMode(QTextOption::NoWrap);
        painter->save();
        painter->setPen(opt.palette.color(opt.state & QStyle::State_Selected ? QPalette::HighlightedText
                                                                             : QPalette::Text));
        painter->setFont(opt.font);
        const QRect r = opt.rect.adjusted(2, 0, -2, 0);
        painter->drawText(QRectF(r), text, textOption);
        painter->restore();
    }

  private:
    const TemplateDialog* dialog_;
};

// A static turned into a link: blue, underlined while the mouse is over it, the hand cursor, focusable; a
// click, Enter or Space sends the command of its ID to the dialog.
class LinkFilter : public QObject {
  public:
    LinkFilter(QObject* parent, UiHandle dialog, int id) : QObject(parent), dialog_(dialog), id_(id) {}

  protected:
    // Assumes the watched object is a QLabel, which holds because only UiMakeLink installs this
    // filter.
    bool eventFilter(QObject* watched, QEvent* event) override {
        auto* label = static_cast<QLabel*>(watched);
        switch (event->type()) {
        case QEvent::Enter:
            SetUnderline(label, true);
            break;
        case QEvent::Leave:
            SetUnderline(label, false);
            break;
        case QEvent::MouseButtonRelease: {
            auto* m = static_cast<QMouseEvent*>(event);
            // The release is always consumed, but it activates only for the left button released
            // inside the label, so dragging off the label cancels the click.
            if (m->button() == Qt::LeftButton && label->rect().contains(m->position().toPoint())) Activate();
            return true;
        }
        case QEvent::KeyPress: {
            const int key = static_cast<QKeyEvent*>(event)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space) {
                Activate();
                return true;
            }
            break;
        }
        case QEvent::FocusIn:
        case QEvent::FocusOut:
            label->update();
            break;
        default:
            break;
        }
        return false;
    }

  private:
    static void SetUnderline(QLabel* label, bool on) {
        QFont f = label->font();
        f.setUnderline(on);
        label->setFont(f);
    }
    // The command is deferred to the event loop because the procedure may destroy the dialog, and
    // with it this label and filter, while the event is still being filtered. The values are
    // copied because this filter may be gone by then.
    void Activate() {
        const UiHandle dialog = dialog_;
        const int id = id_;
        QTimer::singleShot(0, [dialog, id] {
            QtSend(dialog, kUiMsgCommand, UiMakeWParam(static_cast<unsigned>(id), kUiNotifyClicked), 0);
        });
    }
    UiHandle dialog_;
    int id_;
};

QString Utf8(const std::string& s) {
    return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

// With baseX 6 and baseY 13, the units (10, 16, 40, 14) give the pixel rectangle (15, 26, 60, 22);
// integer division rounds down, for example 14*13/8 = 22.
QRect DialogRect(const TemplateDialog* d, int x, int y, int cx, int cy) {
    return QRect(x * d->baseX / 4, y * d->baseY / 8, cx * d->baseX / 4, cy * d->baseY / 8);
}

// Centre wins over Right when both are set; with neither, the text is aligned left.
Qt::Alignment TextAlignment(unsigned style) {
    const Qt::Alignment h = (style & kUiStyleCentre)  ? Qt::AlignHCenter
                            : (style & kUiStyleRight) ? Qt::AlignRight
                                                      : Qt::AlignLeft;
    return h | Qt::AlignVCenter;
}

// Where a label may grow: inside the group box it stands in (clear of its frame), else inside the dialog.
QRect GrowthBounds(const QWidget* dialog, const QRect& rect) {
    // Starts as the dialog's width less 2 px on each side, at full height. Each direct group box
    // that contains the label's centre narrows it to 3 px inside that box's sides. FitText checks
    // only the left and right edges.
    constexpr int kMargin = 2;
    QRect bounds(kMargin, 0, dialog->width() - 2 * kMargin, dialog->height());
    for (const QGroupBox* box : dialog->findChildren<QGroupBox*>(Qt::FindDirectChildrenOnly))
        if (box->geometry().contains(rect.center()))
            bounds = bounds.intersected(box->geometry().adjusted(kMargin + 1, 0, -kMargin - 1, 0));
    return bounds;
}

// Texts that the desktop's font makes wider than their place in the template are never cut. A label grows
// away from its alignment as far as its group box (or the dialog) allows; what still does not fit, and a
// button's text, is set a little smaller (down to 6 points). Value fields (sunken) keep their frames and
// sizes.
void FitText(QWidget* w) {
    const QVariant rectValue = w->property("vvRect");
    QWidget* dialog = w->parentWidget();
    // Only non-sunken statics and buttons carry vvRect, so every other control returns here
    // untouched.
    if (!rectValue.isValid() || !dialog) return;
    const QRect rect = rectValue.toRect();
    const unsigned style = w->property("vvStyle").toUInt();
    const bool button = qobject_cast<QPushButton*>(w) != nullptr;
    const QRect bounds = GrowthBounds(dialog, rect);
    QFont font = dialog->font();
    // Each pass tries the font and then shrinks it by half a point. At 6 points or below, the last
    // placement is taken even when it does not fit.
    for (;;) {
        w->setFont(font);
        QRect placed = rect;
        bool fits = true;
        if (button) {
            const QSize text =
                QFontMetrics(font).size(Qt::TextShowMnemonic, static_cast<QPushButton*>(w)->text());
            // A button fits when its text plus 8 px of width and 4 px of height fits the template
            // rectangle; the button itself never grows.
            fits = text.width() + 8 <= rect.width() && text.height() + 4 <= rect.height();
        } else {
            const int need = std::max(0, w->sizeHint().width() - rect.width());
            // A right-aligned label grows entirely to the left, a centred one by half on each
            // side, and a left-aligned one to the right. For a width of 60 and a size hint of 80,
            // need is 20, so a centred label moves 10 px left and becomes 80 wide.
            const int left = (style & kUiStyleRight) ? need : (style & kUiStyleCentre) ? need / 2 : 0;
            placed = QRect(rect.x() - left, rect.y(), rect.width() + need, rect.height());
            fits = placed.left() >= bounds.left() && placed.right() <= bounds.right();
            // A label that overruns is clipped to its bounds, and the next pass tries a smaller
            // font.
            if (!fits) placed = placed.intersected(bounds);
        }
        if (fits || font.pointSizeF() <= 6.0) {
            w->setGeometry(placed);
            return;
        }
        font.setPointSizeF(font.pointSizeF() - 0.5);
    }
}

// A control's place in a dialog grown by dx, dy from its template size, by its kUiStyleGrow* and
// kUiStyleStickBottom styles.
QRect Anchored(QRect r, unsigned style, int dx, int dy) {
    // A control whose bottom is at 100 in a dialog grown by dy = 30 ends at 130 with GrowDown.
    // With StickBottom, it moves down 30 and keeps its height.
    if (style & kUiStyleGrowRight) r.setRight(r.right() + dx);
    if (style & kUiStyleGrowDown) r.setBottom(r.bottom() + dy);
    if (style & kUiStyleStickBottom) r.translate(0, dy);
    return r;
}

void TemplateDialog::resizeEvent(QResizeEvent* e) {
    QDialog::resizeEvent(e);
    // The size stays empty for fixed dialogs and until UiCreateDialog has placed every control, so
    // resizes during construction move nothing.
    if (baseSize.isEmpty()) return;
    const int dx = width() - baseSize.width(), dy = height() - baseSize.height();
    for (QWidget* w : findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
        const QVariant base = w->property("vvBase");
        if (!base.isValid()) continue;
        const QRect r = Anchored(base.toRect(), w->property("vvAnchor").toUInt(), dx, dy);
        // Controls whose text is fitted get their anchored rectangle as the new vvRect and are
        // fitted again. Other controls are simply moved.
        if (w->property("vvRect").isValid()) {
            w->setProperty("vvRect", r);
            FitText(w);
        } else {
            w->setGeometry(r);
        }
    }
}

QWidget* MakeControl(TemplateDialog* dialog, const UiControlTemplate& c, UiHandle handle) {
    const QRect rect = DialogRect(dialog, c.x, c.y, c.cx, c.cy);
    const unsigned id = static_cast<unsigned>(c.id);
    QWidget* w = nullptr;
    switch (c.kind) {
    case UiControlKind::Static: {
        auto* label = new QLabel(dialog);
        label->setTextFormat(Qt::PlainText);
        label->setText(Utf8(c.text));
        label->setAlignment(TextAlignment(c.style));
        label->setWordWrap(false);
        if (c.style & kUiStyleSunken) label->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        w = label;
        break;
    }
    case UiControlKind::Icon: {
        auto* label = new QLabel(dialog);
        // Without an icon lookup, the label stays empty. PNG data that fails to load leaves it
        // with a null pixmap.
        if (const auto& icon = UiGetResources().icon) {
            const std::vector<std::uint8_t> png = icon(c.iconId);
            QPixmap pixmap;
            pixmap.loadFromData(png.data(), static_cast<uint>(png.size()), "PNG");
            label->setPixmap(pixmap);
        }
        label->setAccessibleName(dialog->windowTitle());
        w = label;
        break;
    }
    case UiControlKind::GroupBox:
        w = new QGroupBox(Utf8(c.text), dialog);
        break;
    case UiControlKind::Button:
    case UiControlKind::DefaultButton: {
        auto* button = new QPushButton(Utf8(c.text), dialog);
        // Auto-default is off, so focus alone never makes a button the default; only a
        // DefaultButton is one.
        button->setAutoDefault(false);
        button->setDefault(c.kind == UiControlKind::DefaultButton);
        QObject::connect(button, &QPushButton::clicked, button, [handle, id] {
            QtSend(handle, kUiMsgCommand, UiMakeWParam(id, kUiNotifyClicked), 0);
        });
        w = button;
        break;
    }
    case UiControlKind::Edit: {
        auto* edit = new QLineEdit(dialog);
        edit->setText(Utf8(c.text));
        // textEdited fires only for the user's edits, so UiSetItemText on this field sends no
        // change notice.
        if (c.style & kUiStyleNotify)
            QObject::connect(edit, &QLineEdit::textEdited, edit, [handle, id] {
                QtSend(handle, kUiMsgCommand, UiMakeWParam(id, kUiNotifyChange), 0);
            });
        w = edit;
        break;
    }
    case UiControlKind::ComboList: {
        auto* combo = new QComboBox(dialog);
        combo->setEditable(false);
        // activated fires only when the user picks a line, so UiListSetSel does not notify.
        QObject::connect(combo, &QComboBox::activated, combo, [handle, id](int) {
            QtSend(handle, kUiMsgCommand, UiMakeWParam(id, kUiNotifySelChange), 0);
        });
        // The template's height is that of the open list; the box itself is one line high.
        combo->setGeometry(rect.x(), rect.y(), rect.width(), combo->sizeHint().height());
        // For a template height of 120 px and a line height of 15 px, the open list shows 120/15 -
        // 1 = 7 lines, and always at least 1.
        combo->setMaxVisibleItems(
            std::max(1, rect.height() / std::max(1, combo->fontMetrics().height()) - 1));
        combo->setObjectName(QStringLiteral("ctl%1").arg(c.id));
        // The combo box returns early. It keeps its one-line geometry, is never text-fitted and is
        // named even when its ID is -1.
        return combo;
    }
    case UiControlKind::ListBox: {
        auto* list = new QListWidget(dialog);
        list->setSelectionMode(QAbstractItemView::SingleSelection);
        list->setItemDelegate(new TabStopDelegate(list, dialog));
        if (c.style & kUiStyleNotify)
            QObject::connect(list, &QListWidget::itemSelectionChanged, list, [handle, id] {
                QtSend(handle, kUiMsgCommand, UiMakeWParam(id, kUiNotifySelChange), 0);
            });
        w = list;
        break;
    }
    case UiControlKind::TileView:
        w = QtCreateTileView(dialog, handle, c.id);
        break;
    }
    w->setGeometry(rect);
    const bool button = c.kind == UiControlKind::Button || c.kind == UiControlKind::DefaultButton;
    // Only these controls take part in FitText. A sunken static keeps its frame and its template
    // size.
    if ((c.kind == UiControlKind::Static && !(c.style & kUiStyleSunken)) || button) {
        w->setProperty("vvRect", rect);
        w->setProperty("vvStyle", c.style);
    }
    if (c.id != -1) w->setObjectName(QStringLiteral("ctl%1").arg(c.id));
    return w;
}

// Main windows are excluded, and every other registered window is taken to be a TemplateDialog.
TemplateDialog* FindDialog(UiHandle handle) {
    QtWindowEntry* e = QtFind(handle);
    return e && !e->mainWindow ? static_cast<TemplateDialog*>(e->widget.data()) : nullptr;
}

} // namespace

UiHandle UiCreateDialog(unsigned templateId, UiHandle owner, UiProc proc, bool escapeCancels) {
    const auto& lookup = UiGetResources().dialog;
    const UiDialogTemplate* t = lookup ? lookup(templateId) : nullptr;
    // Returns 0, which is never a valid handle, when there is no template lookup or no template
    // with this ID.
    if (!t) return 0;
    QtWindowEntry* ownerEntry = owner ? QtFind(owner) : nullptr;
    const UiHandle handle = QtNewHandle();
    auto* dialog = new TemplateDialog(ownerEntry ? ownerEntry->widget.data() : nullptr);
    // The dialog is not deleted when closed and is not modal; only UiDestroyWindow (for example
    // from UiEndDialog) ends it.
    dialog->setAttribute(Qt::WA_DeleteOnClose, false);
    dialog->setModal(false);
    dialog->handle = handle;
    dialog->escapeCancels = escapeCancels;
    dialog->setWindowTitle(Utf8(t->caption));
    dialog->setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                           Qt::WindowCloseButtonHint);
    const QFontMetrics fm(dialog->font());
    const int width52 =
        fm.horizontalAdvance(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
    // (width52 / 26 + 1) / 2 rounds the average width of the 52 letters. For width52 = 338, 338/26
    // = 13, and (13+1)/2 = 7 px per 4 units.
    dialog->baseX = std::max(1, (width52 / 26 + 1) / 2);
    dialog->baseY = std::max(1, fm.height());
    const QSize size = DialogRect(dialog, 0, 0, t->cx, t->cy).size();
    // A resizable dialog never shrinks below its template size; a fixed one keeps exactly that
    // size.
    if (t->resizable) {
        dialog->setWindowFlags(dialog->windowFlags() | Qt::WindowMinMaxButtonsHint);
        dialog->setMinimumSize(size);
        dialog->resize(size);
        dialog->setSizeGripEnabled(true);
    } else {
        dialog->setFixedSize(size);
    }

    // The entry is registered before the controls and before kUiMsgInitDialog, so that QtSend and
    // QtControl already find the dialog while it is being built.
    QtWindowEntry& entry = QtWindows()[handle];
    entry.widget = dialog;
    entry.proc = proc;
    QWidget* previous = nullptr;
    for (const UiControlTemplate& c : t->controls) {
        QWidget* w = MakeControl(dialog, c, handle);
        if (c.id != -1) entry.controls[c.id] = w;
        // A control's base rectangle is its template rectangle before any fitting, or its current
        // geometry (for a combo box, the one-line height).
        if (t->resizable && (c.style & (kUiStyleGrowRight | kUiStyleGrowDown | kUiStyleStickBottom))) {
            const QVariant rect = w->property("vvRect");
            w->setProperty("vvBase", rect.isValid() ? rect.toRect() : w->geometry());
            w->setProperty("vvAnchor", c.style);
        }
        if (c.kind == UiControlKind::GroupBox) {
            // The group box is also kept out of the tab order, which otherwise follows the
            // template's order over focusable controls.
            w->lower(); // frames behind the controls they hold
            w->setFocusPolicy(Qt::NoFocus);
            continue;
        }
        if (w->focusPolicy() == Qt::NoFocus) continue;
        if (previous) QWidget::setTabOrder(previous, w);
        previous = w;
    }
    // Texts are fitted once every group box is in place.
    for (QWidget* w : dialog->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        FitText(w);
    // Set only after fitting, so the resize earlier in this function moved nothing.
    if (t->resizable) dialog->baseSize = size;
    QtSend(handle, kUiMsgInitDialog, 0, 0);
    // The procedure may have destroyed the dialog during kUiMsgInitDialog, so the dialog is looked
    // up again before it is shown.
    if (t->visible && QtFind(handle)) UiShowWindow(handle);
    return handle;
}

void UiShowWindow(UiHandle window) {
    // A window that appears takes the keyboard, as on the original platform (also without a window manager).
    if (QtWindowEntry* e = QtFind(window)) {
        e->widget->show();
        e->widget->raise();
        e->widget->activateWindow();
    }
}

void UiEndDialog(UiHandle dialog, std::intptr_t result) {
    // For a main window, no result is stored, but the window is still destroyed.
    if (TemplateDialog* d = FindDialog(dialog)) d->result = result;
    UiDestroyWindow(dialog);
}

bool UiIsWindow(UiHandle window) {
    return QtFind(window) != nullptr;
}

void UiSetCaption(UiHandle window, std::string_view ansiText) {
    if (QtWindowEntry* e = QtFind(window)) e->widget->setWindowTitle(QtFromAnsi(ansiText));
}

std::string UiGetCaption(UiHandle window) {
    QtWindowEntry* e = QtFind(window);
    return e ? QtToAnsi(e->widget->windowTitle()) : std::string();
}

// Labels and buttons are fitted again for the new text; edit fields and group boxes only take it;
// any other control is left unchanged.
void UiSetItemText(UiHandle dialog, int id, std::string_view ansiText) {
    QWidget* w = QtControl(dialog, id);
    const QString text = QtFromAnsi(ansiText);
    if (auto* label = qobject_cast<QLabel*>(w)) {
        label->setText(text);
        FitText(label);
    } else if (auto* button = qobject_cast<QPushButton*>(w)) {
        button->setText(text);
        FitText(button);
    } else if (auto* edit = qobject_cast<QLineEdit*>(w))
        edit->setText(text);
    else if (auto* group = qobject_cast<QGroupBox*>(w))
        group->setTitle(text);
}

std::string UiGetItemText(UiHandle dialog, int id) {
    QWidget* w = QtControl(dialog, id);
    if (auto* label = qobject_cast<QLabel*>(w)) return QtToAnsi(label->text());
    if (auto* button = qobject_cast<QPushButton*>(w)) return QtToAnsi(button->text());
    if (auto* edit = qobject_cast<QLineEdit*>(w)) return QtToAnsi(edit->text());
    if (auto* group = qobject_cast<QGroupBox*>(w)) return QtToAnsi(group->title());
    return std::string();
}

// Unlike UiGetItemText, which turns characters it cannot convert into '?', this returns false with
// an empty text when the conversion fails.
bool UiGetItemTextExact(UiHandle dialog, int id, std::string& ansiText) {
    ansiText.clear();
    QWidget* w = QtControl(dialog, id);
    QString text;
    if (auto* label = qobject_cast<QLabel*>(w))
        text = label->text();
    else if (auto* button = qobject_cast<QPushButton*>(w))
        text = button->text();
    else if (auto* edit = qobject_cast<QLineEdit*>(w))
        text = edit->text();
    else if (auto* group = qobject_cast<QGroupBox*>(w))
        text = group->title();
    if (Utf8ToAnsi(text.toStdString(), ansiText)) return true;
    ansiText.clear();
    return false;
}

void UiSetFocus(UiHandle dialog, int id) {
    if (QWidget* w = QtControl(dialog, id)) w->setFocus(Qt::OtherFocusReason);
}

int UiListAdd(UiHandle dialog, int id, std::string_view ansiText) {
    QWidget* w = QtControl(dialog, id);
    // Blocking signals keeps changes made by the program from reaching the procedure as selection
    // notices; the same holds in Delete, Reset and SetSel.
    const QSignalBlocker block(w);
    if (auto* combo = qobject_cast<QComboBox*>(w)) {
        combo->addItem(QtFromAnsi(ansiText));
        // QComboBox selects its first line as it is added; this undoes that, so no line is
        // selected until one is chosen.
        if (combo->count() == 1) combo->setCurrentIndex(-1); // a new line is not selected
        return combo->count() - 1;
    }
    if (auto* list = qobject_cast<QListWidget*>(w)) {
        auto* item = new QListWidgetItem(QtFromAnsi(ansiText), list);
        // A list marked vvTiles shows each line as a tile.
        if (list->property("vvTiles").toBool()) {
            // A tile: its text is its accessible name; an empty picture keeps its place until one comes.
            item->setData(Qt::AccessibleTextRole, item->text());
            item->setToolTip(item->text());
            item->setIcon(list->property("vvEmptyIcon").value<QIcon>());
        }
        return list->count() - 1;
    }
    return -1;
}

void UiListDelete(UiHandle dialog, int id, int index) {
    QWidget* w = QtControl(dialog, id);
    const QSignalBlocker block(w);
    if (auto* combo = qobject_cast<QComboBox*>(w)) {
        // An index outside the list is ignored.
        if (index >= 0 && index < combo->count()) combo->removeItem(index);
    } else if (auto* list = qobject_cast<QListWidget*>(w)) {
        if (index >= 0 && index < list->count()) delete list->takeItem(index);
    }
}

void UiListReset(UiHandle dialog, int id) {
    QWidget* w = QtControl(dialog, id);
    const QSignalBlocker block(w);
    if (auto* combo = qobject_cast<QComboBox*>(w))
        combo->clear();
    else if (auto* list = qobject_cast<QListWidget*>(w))
        list->clear();
}

int UiListCount(UiHandle dialog, int id) {
    QWidget* w = QtControl(dialog, id);
    if (auto* combo = qobject_cast<QComboBox*>(w)) return combo->count();
    if (auto* list = qobject_cast<QListWidget*>(w)) return list->count();
    return 0;
}

int UiListGetSel(UiHandle dialog, int id) {
    QWidget* w = QtControl(dialog, id);
    if (auto* combo = qobject_cast<QComboBox*>(w)) return combo->currentIndex();
    if (auto* list = qobject_cast<QListWidget*>(w)) {
        const QList<QListWidgetItem*> selected = list->selectedItems();
        // Gives -1 when nothing is selected or the control is not a list.
        return selected.isEmpty() ? -1 : list->row(selected.first());
    }
    return -1;
}

void UiListSetSel(UiHandle dialog, int id, int index) {
    QWidget* w = QtControl(dialog, id);
    const QSignalBlocker block(w);
    if (auto* combo = qobject_cast<QComboBox*>(w)) {
        // An index outside the list clears the selection instead of keeping the old one.
        combo->setCurrentIndex(index >= 0 && index < combo->count() ? index : -1);
    } else if (auto* list = qobject_cast<QListWidget*>(w)) {
        list->clearSelection();
        if (index >= 0 && index < list->count()) {
            list->setCurrentRow(index);
            list->item(index)->setSelected(true);
        }
    }
}

std::string UiListGetText(UiHandle dialog, int id, int index) {
    QWidget* w = QtControl(dialog, id);
    if (auto* combo = qobject_cast<QComboBox*>(w))
        return index >= 0 && index < combo->count() ? QtToAnsi(combo->itemText(index)) : std::string();
    if (auto* list = qobject_cast<QListWidget*>(w))
        return index >= 0 && index < list->count() ? QtToAnsi(list->item(index)->text()) : std::string();
    return std::string();
}

void UiListSetTabStops(UiHandle dialog, int id, const std::vector<int>& dialogUnits) {
    if (auto* list = qobject_cast<QListWidget*>(QtControl(dialog, id))) {
        // Only lists drawn by TabStopDelegate take the stops; the repaint shows them right away.
        if (auto* delegate = dynamic_cast<TabStopDelegate*>(list->itemDelegate()))
            delegate->stops = dialogUnits;
        list->viewport()->update();
    }
}

void UiMakeLink(UiHandle dialog, int id) {
    auto* label = qobject_cast<QLabel*>(QtControl(dialog, id));
    if (!label) return;
    // The blue text, hand cursor, keyboard focus and hover events are what LinkFilter relies on;
    // the filter is a child of the label and is deleted with it.
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, QColor(0, 0, 192));
    label->setPalette(palette);
    label->setCursor(Qt::PointingHandCursor);
    label->setFocusPolicy(Qt::StrongFocus);
    label->setAttribute(Qt::WA_Hover);
    label->installEventFilter(new LinkFilter(label, dialog, id));
}

void QtWidenForCaption(QMessageBox& box) {
    // The caption as window managers draw it (bold), with room for the title bar's icon and buttons.
    QFont title = box.font();
    title.setBold(true);
    const QFontMetrics fm(title);
    // Six line heights are added for the title bar's icon and buttons. A 200 px bold title with a
    // line height of 16 gives at least 296 px.
    const int width = fm.horizontalAdvance(box.windowTitle()) + 6 * fm.height();
    if (auto* grid = qobject_cast<QGridLayout*>(box.layout()))
        grid->addItem(new QSpacerItem(width, 0, QSizePolicy::Fixed, QSizePolicy::Minimum), grid->rowCount(),
                      0, 1, grid->columnCount());
}
