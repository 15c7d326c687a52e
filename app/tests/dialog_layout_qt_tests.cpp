// Every dialog template in the three languages on the real Qt widgets (offscreen platform): each text fits
// its widget at the dialog's font, each control lies inside the group box it stands in, no two controls
// overlap; a message box is wide enough for its caption.
#include "resources/resources.h"
#include "testing/test_support.h"
#include "platform/ui/qt/ui_qt.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

namespace {

QString Visible(const QString& text, bool mnemonics) {
    if (!mnemonics) return text;
    QString out = text;
    out.replace(QStringLiteral("&&"), QStringLiteral("\x01"));
    out.remove(QLatin1Char('&'));
    out.replace(QStringLiteral("\x01"), QStringLiteral("&"));
    return out;
}

// The width and height that `text` takes in `font`, line by line.
QSize TextSize(const QFont& font, const QString& text) {
    const QFontMetrics fm(font);
    int width = 0;
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (const QString& line : lines)
        width = std::max(width, fm.horizontalAdvance(line));
    return QSize(width, static_cast<int>(lines.size()) * fm.height());
}

std::string Name(const QWidget* w) {
    return w->objectName().toStdString() + " \"" +
           (qobject_cast<const QLabel*>(w)        ? static_cast<const QLabel*>(w)->text()
            : qobject_cast<const QPushButton*>(w) ? static_cast<const QPushButton*>(w)->text()
            : qobject_cast<const QGroupBox*>(w)   ? static_cast<const QGroupBox*>(w)->title()
                                                  : QString())
               .toStdString() +
           "\"";
}

std::string Rect(const QRect& r) {
    return std::to_string(r.x()) + "," + std::to_string(r.y()) + " " + std::to_string(r.width()) + "x" +
           std::to_string(r.height());
}

// The area inside a group box's frame and below its title, in the dialog's coordinates.
QRect GroupInside(const QGroupBox* box) {
    const QRect g = box->geometry();
    const int title = QFontMetrics(box->font()).height();
    return g.adjusted(1, title, -1, -1);
}

// The checks on one dialog as it stands.
void CheckDialog(QWidget* dialog) {
    const QFont dialogFont = dialog->font();
    const QRect inside = dialog->rect();
    std::vector<QWidget*> controls;
    std::vector<QGroupBox*> groups;
    for (QWidget* w : dialog->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (auto* g = qobject_cast<QGroupBox*>(w))
            groups.push_back(g);
        else
            controls.push_back(w);
    }
    for (QWidget* w : controls) {
        SCOPED_TRACE(Name(w) + " at " + Rect(w->geometry()));
        EXPECT_TRUE(inside.contains(w->geometry())) << "outside the dialog";
        // Texts at the dialog's font (not set smaller to fit), whole.
        if (auto* label = qobject_cast<QLabel*>(w); label && !label->text().isEmpty()) {
            EXPECT_GE(label->font().pointSizeF(), dialogFont.pointSizeF()) << "text set smaller";
            const QSize need = TextSize(label->font(), label->text());
            EXPECT_LE(need.width(), label->contentsRect().width()) << "text cut";
            EXPECT_LE(need.height(), label->contentsRect().height() + 2) << "text cut";
        } else if (auto* button = qobject_cast<QPushButton*>(w)) {
            EXPECT_GE(button->font().pointSizeF(), dialogFont.pointSizeF()) << "text set smaller";
            const QSize need = TextSize(button->font(), Visible(button->text(), true));
            // A button's frame and a little room on each side.
            EXPECT_LE(need.width() + 8, button->width()) << "text cramped";
            EXPECT_LE(need.height() + 6, button->height()) << "text cramped";
        }
        // Inside the group box it stands in, clear of the frame and the title; clear of every other box.
        for (QGroupBox* g : groups) {
            if (g->geometry().contains(w->geometry().center()))
                EXPECT_TRUE(GroupInside(g).contains(w->geometry())) << "across the frame of " << Name(g);
            else
                EXPECT_FALSE(g->geometry().intersects(w->geometry())) << "across the frame of " << Name(g);
        }
        // No two controls overlap.
        for (QWidget* other : controls)
            if (other != w && other->geometry().intersects(w->geometry()))
                ADD_FAILURE() << "overlaps " << Name(other) << " at " << Rect(other->geometry());
    }
}

std::string Ansi(const char* utf8) {
    std::string ansi;
    Utf8ToAnsi(utf8, ansi);
    return ansi;
}

// The visible dialog that holds control `id`.
QWidget* DialogWith(int id) {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && w->findChild<QWidget*>(QStringLiteral("ctl%1").arg(id))) return w;
    return nullptr;
}

class DialogLayout : public ::testing::TestWithParam<UiLanguage> {
  protected:
    void SetUp() override { SetUiLanguage(GetParam()); }
    void TearDown() override { SetUiLanguage(UiLanguage::English); }
};

TEST_P(DialogLayout, AboutBoxTextsFitInsideTheBox) {
    const UiHandle about = UiCreateDialog(kResAboutDialog, 0, nullptr);
    ASSERT_NE(about, 0u);
    UiSetItemText(about, 10021, "Version: " + Ansi(GetVersionString("FileVersion", GetParam()).c_str()));
    UiSetItemText(about, 10022, Ansi(GetVersionString("LegalCopyright", GetParam()).c_str()));
    UiShowWindow(about);
    QApplication::processEvents();
    QWidget* dialog = DialogWith(4001);
    ASSERT_NE(dialog, nullptr);
    CheckDialog(dialog);
    UiEndDialog(about, 0);
}

// The information panel in both of its states: an object's texts (texture paths, colours) and a vehicle's
// (reference model, speed, wagons).
TEST_P(DialogLayout, XliDialogsFitEveryTextOfTheirPanel) {
    for (const unsigned templateId : {kResXliInfoDialog, kResXliCreateDialog}) {
        SCOPED_TRACE(templateId);
        const UiHandle handle = UiCreateDialog(templateId, 0, nullptr);
        ASSERT_NE(handle, 0u);
        QApplication::processEvents();
        QWidget* dialog = DialogWith(4002);
        ASSERT_NE(dialog, nullptr);
        const struct {
            int id;
            unsigned object, vehicle;
        } panel[] = {{4014, 40004, 40008}, {4015, 40005, 40009}, {4018, 40006, 40010}, {4019, 40007, 40011}};
        for (const bool vehicle : {false, true}) {
            SCOPED_TRACE(vehicle ? "vehicle" : "object");
            for (const auto& p : panel)
                UiSetItemText(handle, p.id, LoadStringA(vehicle ? p.vehicle : p.object));
            CheckDialog(dialog);
        }
        UiEndDialog(handle, 0);
    }
}

// The mod check's findings: the column headings and OK.
TEST_P(DialogLayout, ModCheckFindingsFitTheirHeadings) {
    const UiHandle handle = UiCreateDialog(kResModCheckDialog, 0, nullptr);
    ASSERT_NE(handle, 0u);
    UiShowWindow(handle);
    QApplication::processEvents();
    QWidget* dialog = DialogWith(kIdModFindings);
    ASSERT_NE(dialog, nullptr);
    CheckDialog(dialog);
    UiEndDialog(handle, 0);
}

// A message box shows its whole caption: with a short text it is as wide as the caption needs.
TEST_P(DialogLayout, MessageBoxIsWideEnoughForItsCaption) {
    const std::string caption = LoadStringA(40016); // "Material(s) without a texture found"
    QSize seen;
    int captionWidth = 0;
    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box) return;
        seen = box->size();
        QFont titleFont = box->font();
        titleFont.setBold(true);
        captionWidth = QFontMetrics(titleFont).horizontalAdvance(box->windowTitle());
        box->accept();
    });
    UiMessageBox(0, "1 ", caption, MsgIcon::Exclamation);
    ASSERT_TRUE(seen.isValid()) << "no box";
    EXPECT_GE(seen.width(), captionWidth + 100) << "caption needs " << captionWidth;
}

INSTANTIATE_TEST_SUITE_P(Languages, DialogLayout,
                         ::testing::Values(UiLanguage::German, UiLanguage::English, UiLanguage::Portuguese),
                         [](const auto& test) { return LanguageName(test.param); });

} // namespace
