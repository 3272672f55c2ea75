/*
 * Checks the widgets and the resource handle by their visible results: widths, the current index,
 * the commands given and the names in force. Each test builds its own objects. The widgets are
 * driven by direct calls, clicks and sent key events, and plat::MenuRecorder answers the menus in
 * place of a user.
 */
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QKeyEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>
#include <thread>
#include <utility>
#include <vector>

#include "platform/crindle/AutoWidthComboBox.h"
#include "platform/crindle/CDropDownBtn.h"
#include "platform/crindle/CPrintSettings.h"
#include "platform/crindle/ExchangeResourceHandle.h"

namespace {

TEST(AutoWidthComboBox, ListOpensAsWideAsTheWidestItem) {
    AutoWidthComboBox box;
    box.resize(60, 20);
    EXPECT_EQ(box.DropDownWidth(), 60);  // no items: the box's own width
    const QString wide =
        QString::fromStdWString(L"[\u4E00\u5E74\u7EA7\u4E0A\u518C] a long class name");
    box.addItems({QStringLiteral("a"), wide, QString()});
    const int text = QFontMetrics(box.view()->font()).horizontalAdvance(wide);
    // Strictly wider than the bare text: the width must include some room around the widest item.
    EXPECT_GT(box.DropDownWidth(), text);
    box.FitDropDown();
    EXPECT_EQ(box.view()->minimumWidth(), box.DropDownWidth());
}

TEST(AutoWidthComboBox, ExtendedKeyboardOpensTheListOnTheDownArrow) {
    AutoWidthComboBox box;
    box.addItems({QStringLiteral("a"), QStringLiteral("b")});
    box.setCurrentIndex(0);
    QKeyEvent down(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier);

    box.SetExtendedUI(true);
    EXPECT_TRUE(box.GetExtendedUI());
    QApplication::sendEvent(&box, &down);
    // The index must not move here; in the plain mode below the same event steps from 0 to 1.
    EXPECT_EQ(box.currentIndex(), 0);
    EXPECT_TRUE(box.view()->isVisible());
    box.hidePopup();

    box.SetExtendedUI(false);
    QApplication::sendEvent(&box, &down);
    EXPECT_EQ(box.currentIndex(), 1);
}

TEST(ExchangeResourceHandle, RecordsTheModuleInForceForItsScope) {
    EXPECT_EQ(ExchangeResourceHandle::Current(), L"");
    {
        ExchangeResourceHandle outer(L"Ostrel.dll");
        EXPECT_EQ(outer.ModuleFileName(), L"Ostrel.dll");
        {
            ExchangeResourceHandle inner(L"Kaldur.dll");
            EXPECT_EQ(ExchangeResourceHandle::Current(), L"Kaldur.dll");
            // A new thread has its own empty record, even with two handles alive on this one; join
            // lets it finish while inner is still in force.
            std::thread([] { EXPECT_EQ(ExchangeResourceHandle::Current(), L""); }).join();
        }
        EXPECT_EQ(ExchangeResourceHandle::Current(), L"Ostrel.dll");
    }
    EXPECT_EQ(ExchangeResourceHandle::Current(), L"");
}

TEST(CDropDownBtn, FaceAndMenuGiveTheirCommands) {
    CDropDownBtn button;
    button.setGeometry(0, 0, 90, 24);
    std::vector<int> commands;
    button.SetCommand(7);
    button.AddMenuItem(L"one", 7);
    button.AddSeparator();
    button.AddMenuItem(L"two", 9);
    button.ClickFace();  // before a handler: dropped
    button.SetCommandHandler([&](int id) { commands.push_back(id); });

    // Answers menus with 9 until SetAnswer changes it, and keeps what was shown.
    plat::MenuRecorder menus(9);
    button.findChild<QPushButton*>()->click();
    button.findChild<QToolButton*>()->click();
    menus.SetAnswer(0);  // nothing chosen
    button.OpenMenu();
    // 7 comes from the face and 9 from the menu; the click without a handler and the menu answered
    // with 0 added nothing, though the recorder counts that menu too.
    EXPECT_EQ(commands, (std::vector<int>{7, 9}));
    ASSERT_EQ(menus.menus.size(), 2u);
    const plat::MenuItems& shown = menus.menus[0];
    ASSERT_EQ(shown.size(), 3u);
    EXPECT_EQ(shown[0].id, 7);
    EXPECT_EQ(shown[0].text, L"one");
    EXPECT_TRUE(shown[1].separator);
    EXPECT_EQ(shown[2].id, 9);
    EXPECT_EQ(shown, button.MenuItems());

    // Removing takes the item of that id and text only; the rest keep their order.
    button.RemoveMenuItem(9, L"one");
    button.RemoveMenuItem(7, L"one");
    // 9 belongs to "two", so the pair (9, "one") matches nothing; (7, "one") takes the first item,
    // leaving the separator and "two".
    ASSERT_EQ(button.MenuItems().size(), 2u);
    EXPECT_TRUE(button.MenuItems()[0].separator);
    EXPECT_EQ(button.MenuItems()[1].id, 9);
}

// A stored mode shows as its choice (a mode other than 0 and 1 prints as 2 does); the chosen
// one comes back.
TEST(CPrintSettings, ShowsTheStoredModeAndGivesTheChosenOne) {
    CPrintSettings dialog;
    EXPECT_EQ(dialog.Generate(), 0);
    // The first element names std::pair so that the list's type can be deduced. With 1 before 0,
    // Init(0) has to change the choice, which a fresh dialog already has at 0.
    for (auto [stored, shown] : {std::pair{1, 1}, {0, 0}, {2, 2}, {7, 2}, {-1, 2}}) {
        dialog.Init(stored);
        EXPECT_TRUE(dialog.ModeButton(shown)->isChecked()) << stored;
        EXPECT_EQ(dialog.Generate(), shown) << stored;
    }
    // The last round left choice 2 checked, so this also shows that checking one clears the other.
    dialog.ModeButton(1)->setChecked(true);
    EXPECT_FALSE(dialog.ModeButton(2)->isChecked());
    EXPECT_EQ(dialog.Generate(), 1);
}

}  // namespace
