// The main window and the About box on the real Qt widgets (offscreen platform): menus and captions in the
// three languages, the quit accelerator of each language, the links of the About box.
#include "resources/resources.h"
#include "app/shell.h"
#include "catalogue/catalogue.h"
#include "compose/compose.h"
#include "compose/create_dialog.h"
#include "install/gamedir.h"
#include "testing/test_support.h"
#include "platform/ui/qt/ui_qt.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QMainWindow>
#include <QMenuBar>
#include <QTest>

#include <filesystem>
#include <new>

namespace {

QMainWindow* MainWidget() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* main = qobject_cast<QMainWindow*>(w); main && !main->isHidden()) return main;
    return nullptr;
}

QWidget* DialogWidget(const QString& title) {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && w->windowTitle() == title) return w;
    return nullptr;
}

// A main window as start-up makes it, without the viewer and the game directory.
class ShellOnQt : public ::testing::TestWithParam<UiLanguage> {
  protected:
    void SetUp() override {
        SetUiLanguage(GetParam());
        UiMainWindowDesc desc;
        desc.title = "Vek Voxa 1.0.0.7";
        desc.menuId = kResMainMenu;
        desc.acceleratorsId = kResMainMenu;
        desc.proc = WndProc;
        g_hMainWindow = UiCreateMainWindow(desc);
        ASSERT_NE(g_hMainWindow, 0u);
        MainLoop = 1;
        UiShowWindow(g_hMainWindow);
        QApplication::processEvents();
    }
    void TearDown() override {
        UiDestroyWindow(g_hMainWindow);
        UiSetUrlOpener(nullptr);
        QApplication::processEvents();
    }
};

struct LanguageTexts {
    UiLanguage language;
    const char* file;
    const char* xli;
    const char* info;
    char quitKey;
    const char* aboutCaption;
};

const LanguageTexts kTexts[] = {
    {UiLanguage::German, "Datei", "XLI", "Info...", 'b', "Info über Vek Voxa"},
    {UiLanguage::English, "File", "XLI", "Info...", 'q', "Info about Vek Voxa"},
    {UiLanguage::Portuguese, "Arquivo", "XLI", "Informação...", 'f', "Informação sobre Vek Voxa"},
};

const LanguageTexts& Texts(UiLanguage language) {
    for (const LanguageTexts& t : kTexts)
        if (t.language == language) return t;
    return kTexts[1];
}

TEST_P(ShellOnQt, MenuBarSpeaksTheInterfaceLanguage) {
    const LanguageTexts& t = Texts(GetParam());
    QMainWindow* main = MainWidget();
    ASSERT_NE(main, nullptr);
    QStringList titles;
    for (QAction* a : main->menuBar()->actions())
        titles << a->text();
    EXPECT_EQ(titles,
              (QStringList{QString::fromUtf8(t.file), QString::fromUtf8(t.xli), QString::fromUtf8(t.info)}));
    // The XLI items start greyed; the directory and file items do not.
    EXPECT_FALSE(UiGetMenuItemState(g_hMainWindow, kCmdXliInfo).enabled);
    EXPECT_FALSE(UiGetMenuItemState(g_hMainWindow, kCmdWriteIds).enabled);
    EXPECT_TRUE(UiGetMenuItemState(g_hMainWindow, kCmdLoadXFile).enabled);
    SetXLIMenuItems(true);
    EXPECT_TRUE(UiGetMenuItemState(g_hMainWindow, kCmdXliInfo).enabled);
}

TEST_P(ShellOnQt, TheLanguagesQuitKeyEndsTheLoop) {
    const LanguageTexts& t = Texts(GetParam());
    QMainWindow* main = MainWidget();
    ASSERT_NE(main, nullptr);
    main->activateWindow();
    // Another language's key does nothing.
    const char other = t.quitKey == 'q' ? 'b' : 'q';
    QTest::keyClick(main, other, Qt::AltModifier);
    QApplication::processEvents();
    EXPECT_EQ(MainLoop, 1u);
    QTest::keyClick(main, t.quitKey, Qt::AltModifier);
    QApplication::processEvents();
    EXPECT_EQ(MainLoop, 0u);
    EXPECT_FALSE(UiIsWindow(g_hMainWindow));
}

TEST_P(ShellOnQt, AboutBoxLinksUnderlineOnHoverAndOpenTheHomePage) {
    const LanguageTexts& t = Texts(GetParam());
    std::vector<std::string> opened;
    UiSetUrlOpener([&](std::string_view url) {
        opened.emplace_back(url);
        return true;
    });
    OpenAboutBox();
    QApplication::processEvents();
    QWidget* about = DialogWidget(QString::fromUtf8(t.aboutCaption));
    ASSERT_NE(about, nullptr);
    // Only one box, however often the command comes.
    const UiHandle first = hwndAboutDlg;
    OpenAboutBox();
    EXPECT_EQ(hwndAboutDlg, first);

    auto* text = about->findChild<QLabel*>(QStringLiteral("ctl4001"));
    auto* icon = about->findChild<QLabel*>(QStringLiteral("ctl4025"));
    ASSERT_TRUE(text && icon);
    EXPECT_EQ(text->palette().color(QPalette::WindowText), QColor(0, 0, 192));
    EXPECT_EQ(text->cursor().shape(), Qt::PointingHandCursor);
    EXPECT_EQ(QString::fromUtf8(UiGetItemText(hwndAboutDlg, 10021).c_str()),
              QStringLiteral("Version: 1.0.0.7"));

    QEvent enter(QEvent::Enter);
    QApplication::sendEvent(text, &enter);
    EXPECT_TRUE(text->font().underline());
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(text, &leave);
    EXPECT_FALSE(text->font().underline());

    QTest::mouseClick(text, Qt::LeftButton);
    QTest::mouseClick(icon, Qt::LeftButton);
    icon->setFocus();
    QTest::keyClick(icon, Qt::Key_Space);
    QApplication::processEvents();
    EXPECT_EQ(opened, (std::vector<std::string>(3, kHomePage)));
    EXPECT_TRUE(UiIsWindow(hwndAboutDlg)); // opening a page leaves the box open

    // Escape closes the About box, never the program.
    QTest::keyClick(about, Qt::Key_Escape);
    QApplication::processEvents();
    EXPECT_FALSE(UiIsWindow(hwndAboutDlg));
    EXPECT_EQ(MainLoop, 1u);
}

// Keys while an item of the menu bar is highlighted work the menu bar: Return chooses "Info...", Escape
// leaves the menu bar and never ends the program.
TEST_P(ShellOnQt, MenuBarKeysBelongToTheMenuBar) {
    QMainWindow* main = MainWidget();
    ASSERT_NE(main, nullptr);
    QWidget* area = main->centralWidget();
    QAction* info = main->menuBar()->actions().last();
    main->menuBar()->setActiveAction(info);
    QTest::keyClick(area, Qt::Key_Escape);
    EXPECT_EQ(MainLoop, 1u);
    EXPECT_EQ(main->menuBar()->activeAction(), nullptr);
    main->menuBar()->setActiveAction(info);
    QTest::keyClick(area, Qt::Key_Return);
    QApplication::processEvents();
    EXPECT_TRUE(UiIsWindow(hwndAboutDlg));
    UiEndDialog(hwndAboutDlg, kUiIdOk);
    hwndAboutDlg = 0;
    QTest::keyClick(area, Qt::Key_Escape); // no item highlighted: the program's Escape
    EXPECT_EQ(MainLoop, 0u);
}

// The create dialog on real widgets: Add, the line with its tab, the typed name, Create; Enter presses
// nothing.
TEST_P(ShellOnQt, CreateDialogOnTheRealWidgets) {
    ScratchDir scratch;
    std::filesystem::copy(std::string(VV_SOURCE_DIR) + "/samples/game", scratch.path + "game",
                          std::filesystem::copy_options::recursive);
    VekDir = scratch.path + "game/";
    isVekDir = 1;
    gAllXLI = IniXLIModelsStruct(VekDir, NumObjects);
    OpenXLICreateDlg(g_hMainWindow);
    QApplication::processEvents();
    ASSERT_TRUE(UiIsWindow(hwndXLICreateDlg));
    QWidget* dialog = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && w->findChild<QListWidget*>(QStringLiteral("ctl1011"))) dialog = w;
    ASSERT_NE(dialog, nullptr);
    auto* add = dialog->findChild<QPushButton*>(QStringLiteral("ctl1009"));
    auto* create = dialog->findChild<QPushButton*>(QStringLiteral("ctl1000"));
    auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("ctl4006"));
    auto* list = dialog->findChild<QListWidget*>(QStringLiteral("ctl1011"));
    ASSERT_TRUE(add && create && name && list);
    EXPECT_FALSE(add->isDefault() || create->isDefault());
    QTest::mouseClick(add, Qt::LeftButton);
    ASSERT_EQ(list->count(), 1);
    EXPECT_EQ(list->item(0)->text(), QStringLiteral("2001\tDemo_House"));
    // The edit's text as a file name: characters Windows-1252 lacks are not turned into '?'.
    name->setText(QString::fromUtf8("\xE6\x97\xA5\xE6\x9C\xAC.xli"));
    std::string exact = "x";
    EXPECT_FALSE(UiGetItemTextExact(hwndXLICreateDlg, 4006, exact));
    EXPECT_EQ(exact, "");
    EXPECT_EQ(UiGetItemText(hwndXLICreateDlg, 4006), "??.xli");
    name->setText(QString::fromUtf8("K\xC3\xB6ln.xli"));
    EXPECT_TRUE(UiGetItemTextExact(hwndXLICreateDlg, 4006, exact));
    EXPECT_EQ(exact, "K\xF6ln.xli");
    name->clear();
    name->setFocus();
    QTest::keyClicks(name, QStringLiteral("qt_set.xli"));
    QTest::keyClick(name, Qt::Key_Return);
    QApplication::processEvents();
    EXPECT_TRUE(UiIsWindow(hwndXLICreateDlg));
    EXPECT_FALSE(std::filesystem::exists(VekDir + "qt_set.xli"));
    QTest::mouseClick(create, Qt::LeftButton);
    QApplication::processEvents();
    EXPECT_TRUE(std::filesystem::exists(VekDir + "qt_set.xli"));
    EXPECT_FALSE(UiIsWindow(hwndXLICreateDlg));
    EXPECT_EQ(itemCnt, 0);
    gAllXLI.clear();
    VekDir.clear();
    isVekDir = 0;
}

// Running out of memory in a command must not unwind through Qt's event handlers: the backend keeps the
// exception and throws it again out of the main loop, where WinMain reports it.
TEST(QtBackend, AnExceptionOfTheProgramLeavesTheMainLoopInsteadOfPassingThroughQt) {
    static int calls = 0;
    calls = 0;
    UiMainWindowDesc desc;
    desc.title = "out of memory";
    desc.proc = [](UiHandle, std::uint32_t message, std::uintptr_t, std::intptr_t) -> std::intptr_t {
        if (message != kUiMsgCommand) return 0;
        ++calls;
        throw std::bad_alloc();
    };
    const UiHandle window = UiCreateMainWindow(desc);
    ASSERT_NE(window, 0u);
    UiShowWindow(window);
    UiPostMessage(window, kUiMsgCommand, 1, 0);
    UiPostMessage(window, kUiMsgCommand, 2, 0);
    const std::uint32_t running = 1;
    EXPECT_THROW(UiRunMainLoop(window, running, [] {}), std::bad_alloc);
    EXPECT_GE(calls, 1);
    // Qt's own state survives: an object handed to deferred deletion still goes when the loop runs again.
    bool deleted = false;
    auto* object = new QObject;
    QObject::connect(object, &QObject::destroyed, [&] { deleted = true; });
    object->deleteLater();
    for (int i = 0; i < 5 && !deleted; ++i) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QApplication::processEvents();
    }
    EXPECT_TRUE(deleted);
    UiDestroyWindow(window);
    QApplication::processEvents();
}

INSTANTIATE_TEST_SUITE_P(Languages, ShellOnQt,
                         ::testing::Values(UiLanguage::German, UiLanguage::English, UiLanguage::Portuguese),
                         [](const auto& test) { return LanguageName(test.param); });

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    RegisterResources();
    SetMessageSink([](const Message&) {}); // no boxes in widget tests
    UiQtStart(argc, argv, UiLanguage::English);
    ::testing::InitGoogleTest(&argc, argv);
    const int result = RUN_ALL_TESTS();
    UiQtStop();
    return result;
}
