// The Qt key table, the Qt menu made from menu items, the menu answer filter, the Qt modal
// runner and message boxes with the dialogs' title bar and their end at once, the folder of the
// file dialogs, Qt's texts in Chinese and the icon theme.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QMenu>
#include <QPushButton>
#include <QSettings>
#include <QTimer>
#include <QTranslator>
#include <Qt>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/base/SettingsFile.h"
#include "platform/runtime/ModalDialog.h"
#include "platform/runtime/PopupMenu.h"
#include "platform/runtime/VirtualKeys.h"
#include "platform/ui/FileDialogs.h"
#include "platform/ui/QtDialogs.h"
#include "platform/ui/QtFileShower.h"
#include "platform/ui/QtIconTheme.h"
#include "platform/ui/QtKeys.h"
#include "platform/ui/QtMenuHandler.h"
#include "platform/ui/QtTranslations.h"
#include "testsupport/TempDir.h"

namespace {

// A dialog runs in its own loop and answers what it ended with (rejected: IDCANCEL); a box
// asked from another thread is not shown and gives the cautious answer.
TEST(QtDialogs, ModalRunsAndBoxesFromOtherThreads) {
    plat::QtModalRunner runner;
    QDialog dialog;
    QTimer::singleShot(0, &dialog, [&] { dialog.reject(); });
    EXPECT_EQ(plat::RunModal(dialog), plat::IDCANCEL);
    QTimer::singleShot(0, &dialog, [&] { dialog.done(plat::IDYES); });
    EXPECT_EQ(plat::RunModal(dialog), plat::IDYES);
    int answer = 0;
    std::thread([&] { answer = plat::RunModal(dialog); }).join();
    EXPECT_EQ(answer, plat::IDCANCEL);

    plat::QtMessageBoxHandler boxes;
    std::thread([&] { answer = plat::MessageBox(L"继续？", L"Varnel", plat::MB_YESNO); }).join();
    EXPECT_EQ(answer, plat::IDNO);
}

// What is open of modal windows and menus, nested in each other's loops, ends at once as a
// Cancel would: the menu chooses nothing, the question answers No (never Yes), the dialog
// IDCANCEL; each run returns once control is back in its loop.
TEST(QtDialogs, EndModalWindowsCancelsWhatIsOpen) {
    plat::QtModalRunner runner;
    plat::QtMessageBoxHandler boxes;
    plat::QtMenuHandler menus;
    QDialog dialog;
    int ended = -1;
    int box = -1;
    int menu = -1;
    QTimer::singleShot(0, [&] {
        QTimer::singleShot(0, [&] {
            QTimer::singleShot(0, [&] { ended = plat::EndModalWindows(); });
            menu = plat::TrackPopupMenu({{7, L"删除"}}, 10, 10);
        });
        box = plat::MessageBox(L"保存吗？", L"Varnel", plat::MB_YESNO | plat::MB_ICONQUESTION);
    });
    // Should they stay open, they are hidden after a while, which ends their loops too.
    QTimer bound;
    bound.setSingleShot(true);
    QObject::connect(&bound, &QTimer::timeout, [] {
        ADD_FAILURE() << "left open";
        for (QWidget* window : QApplication::topLevelWidgets())
            window->hide();
    });
    bound.start(std::chrono::seconds(20));
    EXPECT_EQ(plat::RunModal(dialog), plat::IDCANCEL);
    EXPECT_EQ(ended, 3);
    EXPECT_EQ(menu, 0);
    EXPECT_EQ(box, plat::IDNO);
    EXPECT_EQ(plat::EndModalWindows(), 0);
}

// A dialog run by the program shows a title and a close button only, whatever it asked for;
// one that asks for a maximise button (the print preview) keeps its own title bar.
TEST(QtDialogs, DialogsShowOnlyACloseButton) {
    plat::QtModalRunner runner;
    QDialog plain;
    plain.setWindowFlags(plain.windowFlags() | Qt::WindowMinimizeButtonHint);
    QDialog resizable;
    resizable.setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                             Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint);
    const Qt::WindowFlags own = resizable.windowFlags();
    for (QDialog* dialog : {&plain, &resizable}) {
        QTimer::singleShot(0, dialog, [dialog] { dialog->reject(); });
        plat::RunModal(*dialog);
    }
    const Qt::WindowFlags flags = plain.windowFlags();
    EXPECT_EQ(flags & Qt::WindowType_Mask, Qt::Dialog);
    EXPECT_TRUE(flags.testFlags(plat::kDialogFrameFlags));
    EXPECT_FALSE(flags & Qt::WindowMinMaxButtonsHint);
    EXPECT_EQ(resizable.windowFlags(), own);
}

// Points HOME and XDG_CONFIG_HOME at a folder of the test's own while it lives.
class ScopedHome {
public:
    explicit ScopedHome(const std::filesystem::path& home) {
        for (const char* name : {"HOME", "XDG_CONFIG_HOME"}) {
            const char* old = getenv(name);
            saved_.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
        }
        setenv("HOME", home.c_str(), 1);
        setenv("XDG_CONFIG_HOME", (home / "config").c_str(), 1);
    }
    ~ScopedHome() {
        for (const auto& [name, value] : saved_) {
            if (value)
                setenv(name.c_str(), value->c_str(), 1);
            else
                unsetenv(name.c_str());
        }
    }

private:
    std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

// File dialogs open in the documents folder the first time, then in the folder of the file
// last chosen in any of them, which the settings file keeps for the next run; a cancel keeps
// nothing, and a kept folder that is gone (or a stored value that is no folder) gives the
// documents folder again, or the home folder when there is none.
TEST(FileDialogs, OpenInDocumentsThenInTheLastFolder) {
    TempDir home("varnel_dialogs_");
    ScopedHome scoped(home.path());
    const QString documents = QString::fromStdString((home.path() / "Documents").string());
    const QString work = QString::fromStdString((home.path() / "work" / "sheets").string());
    ASSERT_TRUE(QDir().mkpath(work));

    EXPECT_EQ(plat::FileDialogFolder(), QDir::homePath()) << "no documents folder yet";
    ASSERT_TRUE(QDir().mkpath(documents));
    QString openedIn;
    QString chosen;  // "" cancels
    plat::ModalRunnerStub user([&](QDialog& dialog) {
        auto& files = dynamic_cast<QFileDialog&>(dialog);
        openedIn = files.directory().absolutePath();
        if (chosen.isEmpty())
            return int{plat::IDCANCEL};
        files.selectFile(chosen);
        return int{plat::IDOK};
    });
    const auto run = [&](const QString& answer) {
        QFileDialog dialog;
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        chosen = answer;
        return plat::RunFileDialog(dialog, QStringLiteral("加法.pdf"));
    };

    EXPECT_EQ(run(QString()), plat::IDCANCEL);
    EXPECT_EQ(openedIn, documents);
    EXPECT_EQ(run(work + QStringLiteral("/加法.pdf")), plat::IDOK);
    EXPECT_EQ(openedIn, documents);
    EXPECT_EQ(run(QString()), plat::IDCANCEL);
    EXPECT_EQ(openedIn, work) << "the folder last chosen";
    // Kept in the settings file, read afresh by every dialog (as by the next run).
    QSettings settings(QString::fromStdString(plat::SettingsFileName()), QSettings::IniFormat);
    EXPECT_EQ(settings.value(QString::fromLatin1(plat::kLastFolderKey)).toString(), work);
    EXPECT_TRUE(std::filesystem::exists(home.path() / "config" / "Quorvex" / "Info.ini"));

    const QString refused[] = {QStringLiteral("relative/folder"),
                               work + QStringLiteral("/加法.pdf"),
                               QString(plat::kMaxFolderLength + 1, QLatin1Char('/'))};
    for (const QString& value : refused) {
        settings.setValue(QString::fromLatin1(plat::kLastFolderKey), value);
        settings.sync();
        EXPECT_EQ(plat::FileDialogFolder(), documents) << value.left(40).toStdString();
    }
    QDir(work).removeRecursively();
    settings.setValue(QString::fromLatin1(plat::kLastFolderKey), work);
    settings.sync();
    EXPECT_EQ(plat::FileDialogFolder(), documents) << "the kept folder is gone";
}

// The file manager is given the file's URI, percent-encoded.
TEST(QtFileShower, FileUris) {
    EXPECT_EQ(plat::FileUri(L"/tmp/sheet.pdf"), QStringLiteral("file:///tmp/sheet.pdf"));
    EXPECT_EQ(plat::FileUri(L"/tmp/a b/加法#1.pdf"),
              QStringLiteral("file:///tmp/a%20b/%E5%8A%A0%E6%B3%95%231.pdf"));
}

// Once the program's start has loaded Qt's translations, Qt's standard buttons read Chinese.
TEST(QtTranslations, StandardButtonsReadChinese) {
    QTranslator* translator = plat::InstallQtTranslations(*QCoreApplication::instance());
    ASSERT_NE(translator, nullptr) << "qt6-translations-l10n (scripts/setup.sh)";
    QDialogButtonBox buttons(QDialogButtonBox::Ok | QDialogButtonBox::Cancel |
                             QDialogButtonBox::Yes | QDialogButtonBox::No);
    EXPECT_EQ(buttons.button(QDialogButtonBox::Cancel)->text(), QStringLiteral("取消"));
    EXPECT_EQ(buttons.button(QDialogButtonBox::Ok)->text(), QStringLiteral("确定"));
    QCoreApplication::removeTranslator(translator);
    delete translator;
    QDialogButtonBox english(QDialogButtonBox::Cancel);
    EXPECT_EQ(english.button(QDialogButtonBox::Cancel)->text(), QStringLiteral("Cancel"));
}

// Standard commands find their pictures once the theme is installed, also on a platform
// without a desktop theme (offscreen): breeze is the fallback theme.
TEST(QtIconTheme, StandardPicturesFromTheFallbackTheme) {
    plat::InstallIconTheme();
    EXPECT_EQ(QIcon::fallbackThemeName(), QString::fromLatin1(plat::kFallbackIconTheme));
    EXPECT_FALSE(QIcon::themeName().isEmpty());
    for (const char* name : {"document-save", "document-print", "edit-delete", "format-text-bold"})
        EXPECT_FALSE(plat::ThemeIcon(name).isNull())
            << name << ": breeze-icon-theme (scripts/setup.sh)";
    EXPECT_TRUE(plat::ThemeIcon("no-such-picture-in-any-theme").isNull());
    // Installing again adds no folder twice.
    const QStringList paths = QIcon::themeSearchPaths();
    plat::InstallIconTheme();
    EXPECT_EQ(QIcon::themeSearchPaths(), paths);
}

TEST(QtKeys, TranslationTable) {
    struct Case {
        int qt, vk;
    };
    for (const Case& c : std::vector<Case>{
             {Qt::Key_Tab, plat::VK_TAB},
             {Qt::Key_Backtab, plat::VK_TAB},
             {Qt::Key_Return, plat::VK_RETURN},
             {Qt::Key_Enter, plat::VK_RETURN},
             {Qt::Key_Escape, plat::VK_ESCAPE},
             {Qt::Key_PageUp, 33},
             {Qt::Key_PageDown, 34},
             {Qt::Key_End, 35},
             {Qt::Key_Home, 36},
             {Qt::Key_Left, 37},
             {Qt::Key_Up, 38},
             {Qt::Key_Right, 39},
             {Qt::Key_Down, 40},
             {Qt::Key_Delete, 46},
             {Qt::Key_Backspace, 8},
             {Qt::Key_F1, 112},
             {Qt::Key_F5, 116},
             {Qt::Key_F12, 123},
             {Qt::Key_A, 'A'},
             {Qt::Key_Z, 'Z'},
             {Qt::Key_0, '0'},
             {Qt::Key_9, '9'},
             {Qt::Key_Shift, plat::VK_SHIFT},
             {Qt::Key_Control, plat::VK_CONTROL},
             {Qt::Key_F13, 0},
             {Qt::Key_unknown, 0},
             {Qt::Key_Exclam, 0},
         }) {
        EXPECT_EQ(plat::VirtualKeyFromQtKey(c.qt), c.vk) << std::hex << c.qt;
    }
}

plat::MenuItems Items() {
    return {{1025, L"编辑 单元格"},
            {0, L"", false, true},
            {2049, L"显示 标题栏", true},
            {3073, L"刷新 页面 (F5)", false, false, true}};
}

TEST(QtMenu, ItemsBecomeActions) {
    std::unique_ptr<QMenu> menu = plat::BuildQMenu(Items());
    const QList<QAction*> actions = menu->actions();
    ASSERT_EQ(actions.size(), 4);
    EXPECT_EQ(actions[0]->text().toStdWString(), L"编辑 单元格");
    EXPECT_EQ(actions[0]->data().toInt(), 1025);
    EXPECT_TRUE(actions[0]->isEnabled());
    EXPECT_TRUE(actions[1]->isSeparator());
    EXPECT_FALSE(actions[2]->isEnabled()) << "grayed";
    EXPECT_TRUE(actions[3]->isChecked());
}

TEST(PopupMenu, OnlyAChoosableItemIsAnAnswer) {
    EXPECT_EQ(plat::TrackPopupMenu(Items(), 0, 0), 0) << "no handler: nobody chooses";
    plat::MenuRecorder recorder(1025);
    EXPECT_EQ(plat::TrackPopupMenu(Items(), 5, 6), 1025);
    ASSERT_EQ(recorder.menus.size(), 1u);
    EXPECT_EQ(recorder.menus[0], Items());
    for (int refused : {2049, 7777, -1}) {
        recorder.SetAnswer(refused);
        EXPECT_EQ(plat::TrackPopupMenu(Items(), 0, 0), 0) << refused;
    }
    EXPECT_EQ(plat::TrackPopupMenu({}, 0, 0), 0);
    EXPECT_EQ(recorder.menus.size(), 4u) << "an empty menu is not shown";
}

}  // namespace
