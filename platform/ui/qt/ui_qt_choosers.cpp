// The Qt backend: message boxes, the file and folder choosers, links opened in the browser.
#include "platform/ui/qt/ui_qt_internal.h"

#include <QAbstractButton>
#include <QDesktopServices>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QLabel>
#include <QMessageBox>
#include <QTimer>
#include <QUrl>

namespace {

// The folder chooser: Qt's directory dialog with a status line; OK follows what the callback allows for the
// folder the user has selected.
class FolderDialog : public QFileDialog {
  public:
    // The non-native dialog is needed because only Qt's own dialog has a grid layout that the
    // status line can be added to.
    FolderDialog(QWidget* parent, const QString& title, const QString& start, UiFolderCallback callback)
        : QFileDialog(parent, title, start), callback_(std::move(callback)) {
        setFileMode(QFileDialog::Directory);
        setOption(QFileDialog::ShowDirsOnly);
        setOption(QFileDialog::DontUseNativeDialog);
        status_ = new QLabel(this);
        status_->setObjectName(QStringLiteral("statusText"));
        status_->setTextFormat(Qt::PlainText);
        // The status line goes in a new row at the bottom; a column span of -1 stretches it to the
        // last column.
        if (auto* grid = qobject_cast<QGridLayout*>(layout()))
            grid->addWidget(status_, grid->rowCount(), 0, 1, -1);
        // Qt enables OK on its own after every change: the callback's verdict is applied after that.
        connect(
            this, &QFileDialog::currentChanged, this, [this](const QString& p) { select(p); },
            Qt::QueuedConnection);
        connect(
            this, &QFileDialog::directoryEntered, this, [this](const QString& p) { select(p); },
            Qt::QueuedConnection);
        // The start folder is judged once the dialog's event loop runs, so the callback's first
        // verdict is in place before the user acts.
        QTimer::singleShot(0, this, [this, start] { select(start); });
    }
    // The current choice is judged again here because OK can be reached without a selection
    // change, for example by Enter. When the callback refuses, the dialog simply stays open. With
    // no file selected, the folder being shown counts.
    void accept() override {
        const QStringList files = selectedFiles();
        const QString chosen = files.isEmpty() ? directory().absolutePath() : files.first();
        select(chosen);
        if (!allowed_) return;
        QFileDialog::accept();
    }

  private:
    // Empty paths and non-folders leave the last status and OK state unchanged. If the callback
    // throws, QtGuarded hands back the default UiFolderStatus.
    void select(const QString& path) {
        const QFileInfo info(path);
        if (path.isEmpty() || !info.isDir()) return;
        UiFolderStatus s;
        if (callback_) s = QtGuarded([&] { return callback_(info.absoluteFilePath().toStdString()); }, s);
        status_->setText(QString::fromStdString(s.statusText));
        allowed_ = s.okEnabled;
        // Only buttons with the accept role follow the verdict; Cancel stays usable.
        if (auto* box = findChild<QDialogButtonBox*>())
            for (QAbstractButton* b : box->buttons())
                if (box->buttonRole(b) == QDialogButtonBox::AcceptRole) b->setEnabled(s.okEnabled);
    }
    UiFolderCallback callback_;
    QLabel* status_ = nullptr;
    // Starts true so that OK works before any folder has been judged.
    bool allowed_ = true;
};

// What opens links instead of the desktop's browser (tests). Written by UiSetUrlOpener; read by UiOpenUrl.
std::function<bool(std::string_view)> gUrlOpener;

// Owner 0 or an unknown handle gives no parent, and the box or chooser then stands alone.
QWidget* OwnerWidget(UiHandle owner) {
    QtWindowEntry* e = owner ? QtFind(owner) : nullptr;
    return e ? e->widget.data() : nullptr;
}

} // namespace

void UiMessageBox(UiHandle owner, std::string_view ansiText, std::string_view ansiCaption, MsgIcon icon) {
    // Stop maps to Critical and Exclamation to Warning; every other icon shows none.
    QMessageBox box(icon == MsgIcon::Stop          ? QMessageBox::Critical
                    : icon == MsgIcon::Exclamation ? QMessageBox::Warning
                                                   : QMessageBox::NoIcon,
                    QtFromAnsi(ansiCaption), QtFromAnsi(ansiText), QMessageBox::Ok, OwnerWidget(owner));
    box.setTextFormat(Qt::PlainText);
    QtWidenForCaption(box);
    box.exec();
}

void UiRouteMessagesToBoxes() {
    // Every routed message opens a modal box with no owner and blocks until it is dismissed.
    SetMessageSink([](const Message& m) { UiMessageBox(0, m.text, m.caption, m.icon); });
}

namespace {

// A file chooser's filter: "NAME (PATTERN PATTERN ...)".
QString FileFilter(const std::string& ansiName, const std::vector<std::string>& patterns) {
    // For the name "Images" and the patterns "*.png" and "*.bmp", the filter is "Images (*.png
    // *.bmp)". The name is converted from ANSI, while the patterns are taken as UTF-8.
    QStringList list;
    for (const std::string& p : patterns)
        list << QString::fromStdString(p);
    return QtFromAnsi(ansiName) + QStringLiteral(" (") + list.join(QLatin1Char(' ')) + QStringLiteral(")");
}

} // namespace

bool UiGetOpenFileName(const UiOpenFileRequest& request, std::string& chosenPath) {
    QFileDialog dialog(OwnerWidget(request.owner), QtFromAnsi(request.title),
                       QString::fromStdString(request.initialDir),
                       FileFilter(request.filterName, request.patterns));
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    // On cancel, or when nothing was chosen, chosenPath is left as it was.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return false;
    chosenPath = dialog.selectedFiles().first().toStdString();
    return true;
}

bool UiGetSaveFileName(const UiSaveFileRequest& request, std::string& chosenPath) {
    QFileDialog dialog(OwnerWidget(request.owner), QtFromAnsi(request.title),
                       QString::fromStdString(request.initialDir),
                       FileFilter(request.filterName, request.patterns));
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    // Replacing an existing file is not confirmed here; the caller decides.
    dialog.setOption(QFileDialog::DontConfirmOverwrite);
    if (!request.initialName.empty()) dialog.selectFile(QString::fromStdString(request.initialName));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return false;
    chosenPath = QFileInfo(dialog.selectedFiles().first()).absoluteFilePath().toStdString();
    return true;
}

// nativePath carries the start folder in and the chosen absolute folder out; it is unchanged on
// cancel.
bool UiBrowseForFolder(UiHandle owner, std::string_view ansiTitle, std::string& nativePath,
                       const UiFolderCallback& onSelect) {
    FolderDialog dialog(OwnerWidget(owner), QtFromAnsi(ansiTitle), QString::fromStdString(nativePath),
                        onSelect);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return false;
    QString chosen = QFileInfo(dialog.selectedFiles().first()).absoluteFilePath();
    nativePath = chosen.toStdString();
    return true;
}

bool UiOpenUrl(std::string_view url) {
    // A set opener replaces the desktop browser completely, and its answer is returned.
    if (gUrlOpener) return gUrlOpener(url);
    return QDesktopServices::openUrl(QUrl(QString::fromUtf8(url.data(), static_cast<qsizetype>(url.size()))));
}

void UiSetUrlOpener(std::function<bool(std::string_view)> opener) {
    gUrlOpener = std::move(opener);
}
