// The Qt backend of platform/ui on the real widgets (offscreen platform): the keys and notifications of the
// template dialogs, the message box, the open-file chooser, the folder browser and a file dropped on the
// main window. Modal boxes are worked by a timer that finds the active modal widget.
#include "resources/resources.h"
#include "platform/ui/qt/ui_qt.h"
#include "testing/test_support.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMainWindow>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QUrl>

#include <filesystem>
#include <unistd.h>

namespace {

struct Command {
    unsigned id, notification;
    bool operator==(const Command&) const = default;
};
std::vector<Command> gCommands;

std::intptr_t RecordCommands(UiHandle, std::uint32_t message, std::uintptr_t wParam, std::intptr_t) {
    if (message == kUiMsgCommand) gCommands.push_back({UiLoWord(wParam), UiHiWord(wParam)});
    return 0;
}

template <typename T> T* Find(int id) {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible())
            if (auto* c = w->findChild<T*>(QStringLiteral("ctl%1").arg(id))) return c;
    return nullptr;
}

// Runs `work` on the modal box once it is up (and has handled its first events).
void WhenModal(std::function<void(QWidget*)> work) {
    auto* poll = new QTimer;
    poll->setInterval(10);
    QObject::connect(poll, &QTimer::timeout, [poll, work = std::move(work)] {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal) return;
        poll->stop();
        poll->deleteLater();
        QApplication::processEvents();
        work(modal);
        if (QApplication::activeModalWidget() == modal) { // a check failed before the box was done with
            ADD_FAILURE() << "the box stayed open";
            static_cast<QDialog*>(modal)->reject();
        }
    });
    poll->start();
}

// Types a path into a chooser's name field, as the user may.
void Type(QFileDialog* chooser, const std::string& path) {
    auto* name = chooser->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    ASSERT_NE(name, nullptr);
    name->setText(QString::fromStdString(path));
}

class QtDialog : public ::testing::Test {
  protected:
    void SetUp() override {
        SetUiLanguage(UiLanguage::English);
        gCommands.clear();
        dialog_ = UiCreateDialog(kResXliCreateDialog, 0, RecordCommands);
        ASSERT_NE(dialog_, 0u);
        QApplication::processEvents();
    }
    void TearDown() override {
        UiEndDialog(dialog_, 0);
        QApplication::processEvents();
    }
    UiHandle dialog_ = 0;
};

// Enter presses the push button that has the focus, as Space does; Enter in the name field, the lists and
// the combo boxes presses nothing (the XLI dialogs have no default button).
TEST_F(QtDialog, EnterPressesTheFocusedButtonAndNothingElse) {
    auto* add = Find<QPushButton>(1009);
    ASSERT_NE(add, nullptr);
    add->setFocus();
    QTest::keyClick(add, Qt::Key_Return);
    QTest::keyClick(add, Qt::Key_Enter, Qt::KeypadModifier);
    QTest::keyClick(add, Qt::Key_Space);
    EXPECT_EQ(gCommands, (std::vector<Command>(3, {1009, kUiNotifyClicked})));

    gCommands.clear();
    UiListAdd(dialog_, 1011, "1\tone");
    for (const int id : {4006, 1011, 4002}) {
        SCOPED_TRACE(id);
        QWidget* w = Find<QWidget>(id);
        ASSERT_NE(w, nullptr);
        w->setFocus();
        QTest::keyClick(w, Qt::Key_Return);
        QTest::keyClick(w, Qt::Key_Enter, Qt::KeypadModifier);
    }
    QApplication::processEvents();
    EXPECT_TRUE(gCommands.empty());
    EXPECT_TRUE(UiIsWindow(dialog_));
}

// A selection by the user notifies the procedure; one by the program does not.
TEST_F(QtDialog, UserSelectionsNotifyAndTheProgramsDoNot) {
    for (const char* line : {"a.xli", "b.xli", "c.xli"})
        UiListAdd(dialog_, 4002, line);
    UiListAdd(dialog_, 1011, "1\tone");
    UiListAdd(dialog_, 1011, "2\ttwo");
    UiListSetSel(dialog_, 4002, 0);
    UiListSetSel(dialog_, 1011, 0);
    EXPECT_TRUE(gCommands.empty());

    auto* combo = Find<QComboBox>(4002);
    ASSERT_NE(combo, nullptr);
    combo->setFocus();
    QTest::keyClick(combo, Qt::Key_Down);
    EXPECT_EQ(UiListGetSel(dialog_, 4002), 1);
    ASSERT_EQ(gCommands, (std::vector<Command>{{4002, kUiNotifySelChange}}));

    gCommands.clear();
    auto* list = Find<QListWidget>(1011);
    ASSERT_NE(list, nullptr);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(1)).center());
    EXPECT_EQ(UiListGetSel(dialog_, 1011), 1);
    EXPECT_EQ(gCommands, (std::vector<Command>{{1011, kUiNotifySelChange}}));
}

// The message box: caption and text from Windows-1252 as plain text, the icon of each kind, OK dismisses it.
TEST(QtMessageBox, ShowsCaptionTextAndIconAndEndsOnOk) {
    const struct {
        MsgIcon icon;
        QMessageBox::Icon shown;
    } cases[] = {{MsgIcon::Stop, QMessageBox::Critical},
                 {MsgIcon::Exclamation, QMessageBox::Warning},
                 {MsgIcon::None, QMessageBox::NoIcon}};
    for (const auto& c : cases) {
        bool seen = false;
        WhenModal([&](QWidget* modal) {
            auto* box = qobject_cast<QMessageBox*>(modal);
            ASSERT_NE(box, nullptr);
            seen = true;
            EXPECT_EQ(box->windowTitle(), QStringLiteral("Gr\u00fc\u00dfe"));
            EXPECT_EQ(box->text(), QStringLiteral("<b>K\u00f6ln</b> & more"));
            EXPECT_EQ(box->textFormat(), Qt::PlainText);
            EXPECT_EQ(box->icon(), c.shown);
            QTest::mouseClick(box->button(QMessageBox::Ok), Qt::LeftButton);
        });
        UiMessageBox(0, "<b>K\xF6ln</b> & more",
                     "Gr\xFC\xDF"
                     "e",
                     c.icon);
        EXPECT_TRUE(seen);
    }
}

// The open-file chooser: title, filter and start folder as asked; a chosen file comes back absolute; Cancel
// returns false and leaves the path alone.
TEST(QtChoosers, OpenFileChooserReturnsTheChosenFile) {
    ScratchDir dir;
    dir.write("model.x", "xof 0303txt 0032\n");
    dir.write("notes.txt", "");
    UiOpenFileRequest request;
    request.title = "Please select an X-file:";
    request.filterName = "Vek X-file (.x)";
    request.patterns = {"*.x", "*.X"};
    request.initialDir = dir.path;
    WhenModal([&](QWidget* modal) {
        auto* chooser = qobject_cast<QFileDialog*>(modal);
        ASSERT_NE(chooser, nullptr);
        EXPECT_EQ(chooser->windowTitle(), QStringLiteral("Please select an X-file:"));
        EXPECT_EQ(chooser->nameFilters(), QStringList{QStringLiteral("Vek X-file (.x) (*.x *.X)")});
        EXPECT_EQ(QFileInfo(chooser->directory().absolutePath()).canonicalFilePath(),
                  QFileInfo(QString::fromStdString(dir.path)).canonicalFilePath());
        Type(chooser, dir.path + "model.x");
        static_cast<QDialog*>(chooser)->accept(); // as OK or Enter in the name field
    });
    std::string chosen;
    ASSERT_TRUE(UiGetOpenFileName(request, chosen));
    EXPECT_EQ(std::filesystem::canonical(chosen), std::filesystem::canonical(dir.path + "model.x"));

    WhenModal([](QWidget* modal) { static_cast<QDialog*>(modal)->reject(); });
    std::string unchanged = "as before";
    EXPECT_FALSE(UiGetOpenFileName(request, unchanged));
    EXPECT_EQ(unchanged, "as before");
}

// The folder browser shows the callback's status for the selected folder and lets OK confirm only what the
// callback allows.
TEST(QtChoosers, FolderBrowserFollowsTheCallbackAndReturnsTheConfirmedFolder) {
    ScratchDir dir;
    std::filesystem::create_directories(dir.path + "empty");
    std::filesystem::create_directories(dir.path + "game");
    const std::string empty = std::filesystem::canonical(dir.path + "empty").string();
    const std::string game = std::filesystem::canonical(dir.path + "game").string();
    std::vector<std::string> asked;
    const UiFolderCallback callback = [&](const std::string& path) {
        asked.push_back(path);
        return UiFolderStatus{"status of " + std::filesystem::path(path).filename().string(),
                              path.ends_with("/game")};
    };
    bool refused = false;
    WhenModal([&](QWidget* modal) {
        auto* browser = qobject_cast<QFileDialog*>(modal);
        ASSERT_NE(browser, nullptr);
        auto* status = browser->findChild<QLabel*>(QStringLiteral("statusText"));
        auto* buttons = browser->findChild<QDialogButtonBox*>();
        ASSERT_TRUE(status && buttons);
        QPushButton* ok = nullptr;
        for (QAbstractButton* b : buttons->buttons())
            if (buttons->buttonRole(b) == QDialogButtonBox::AcceptRole) ok = static_cast<QPushButton*>(b);
        ASSERT_NE(ok, nullptr);
        EXPECT_EQ(status->text(), QStringLiteral("status of empty")); // the start folder
        EXPECT_FALSE(ok->isEnabled());
        // A folder the callback refuses is not confirmed.
        Type(browser, empty);
        static_cast<QDialog*>(browser)->accept(); // as OK or Enter in the name field
        refused = browser->isVisible();
        Type(browser, game);
        static_cast<QDialog*>(browser)->accept(); // as OK or Enter in the name field
    });
    std::string path = empty;
    ASSERT_TRUE(UiBrowseForFolder(0, "Please select a Vek directory!", path, callback));
    EXPECT_TRUE(refused);
    EXPECT_EQ(path, game);
    EXPECT_FALSE(asked.empty());
}

// A file dropped on the main window reaches the program once; other drops do not.
TEST(QtMainWindow, ADroppedFileReachesTheProgram) {
    std::vector<std::string> dropped;
    UiMainWindowDesc desc;
    desc.title = "Vek Voxa";
    desc.fileDropped = [&](const std::string& path) { dropped.push_back(path); };
    const UiHandle main = UiCreateMainWindow(desc);
    ASSERT_NE(main, 0u);
    UiShowWindow(main);
    QApplication::processEvents();
    QMainWindow* window = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* m = qobject_cast<QMainWindow*>(w); m && m->isVisible()) window = m;
    ASSERT_NE(window, nullptr);

    const auto drop = [&](const QList<QUrl>& urls) {
        QMimeData mime;
        mime.setUrls(urls);
        const QPoint at = window->rect().center();
        QDragEnterEvent enter(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(window, &enter);
        QDropEvent event(QPointF(at), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(window, &event);
        QApplication::processEvents();
        return enter.isAccepted();
    };
    EXPECT_TRUE(drop({QUrl::fromLocalFile(QStringLiteral("/tmp/models/loco.x"))}));
    EXPECT_EQ(dropped, (std::vector<std::string>{"/tmp/models/loco.x"}));
    EXPECT_FALSE(drop({QUrl(QStringLiteral("https://example.org/loco.x"))}));
    EXPECT_EQ(dropped.size(), 1u);
    UiDestroyWindow(main);
    QApplication::processEvents();
}

} // namespace

// A descriptor's readiness and one-shot timers come through Qt's event loop.
TEST(QtEvents, ADescriptorWakesItsCallbackAndTimersFireOnceUnlessStopped) {
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    int reads = 0;
    const unsigned watch = UiWatchFd(fds[0], [&] {
        char c = 0;
        if (read(fds[0], &c, 1) == 1) ++reads;
    });
    ASSERT_NE(watch, 0u);
    EXPECT_EQ(UiWatchFd(-1, [] {}), 0u);
    ASSERT_EQ(write(fds[1], "x", 1), 1);
    EXPECT_TRUE(QTest::qWaitFor([&] { return reads == 1; }, 2000));
    UiUnwatchFd(watch);
    ASSERT_EQ(write(fds[1], "y", 1), 1);
    QTest::qWait(50);
    EXPECT_EQ(reads, 1);

    int fired = 0, stoppedFired = 0, chained = 0;
    UiStartTimer(10, [&] {
        ++fired;
        UiStartTimer(0, [&] { ++chained; }); // started from a timer's own work
    });
    const unsigned stopped = UiStartTimer(10, [&] { ++stoppedFired; });
    UiStopTimer(stopped);
    UiStopTimer(stopped); // twice: nothing
    EXPECT_TRUE(QTest::qWaitFor([&] { return chained == 1; }, 2000));
    QTest::qWait(50);
    EXPECT_EQ(fired, 1);
    EXPECT_EQ(stoppedFired, 0);
    close(fds[0]);
    close(fds[1]);
}
