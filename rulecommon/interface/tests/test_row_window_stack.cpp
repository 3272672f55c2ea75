#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QPointer>
#include <QWidget>
#include <vector>

#include "platform/runtime/MessageBox.h"
#include "rulecommon/interface/RowWindowStack.h"

namespace {

// A parent that counts the layout requests it gets.
class LayoutParent : public QWidget {
public:
    int requests = 0;

protected:
    bool event(QEvent* event) override {
        if (event->type() == kRequestLayoutEvent) {
            ++requests;
            return true;
        }
        return QWidget::event(event);
    }
};

// A panel with a top line at y 40 (3 pixels high), a bottom line at y 60 and a button below
// it, whose row stack shifts the controls from the bottom line.
struct Panel {
    LayoutParent parent;
    QWidget* panel = new QWidget(&parent);
    QWidget* top = new QWidget(panel);
    QWidget* bottom = new QWidget(panel);
    QWidget* below = new QWidget(panel);
    CRect rect{0, 0, 300, 100};
    std::vector<int> shifts;
    RowWindowStack<QWidget> rows;

    Panel() {
        top->setGeometry(20, 40, 200, 3);
        bottom->setGeometry(20, 60, 200, 1);
        below->setGeometry(20, 70, 50, 20);
        rows.Anchor(top, -5, 2, [this](int dy) {
            shifts.push_back(dy);
            ShiftControlsBelow(*panel, *bottom, dy, rect);
        });
    }
    QWidget* Row(int height) {
        auto* row = new QWidget(panel);
        row->resize(180, height);
        return row;
    }
};

TEST(RowWindowStack, PlacesRowsUnderTheLineAndMovesTheControlsBelow) {
    Panel p;
    QWidget* first = p.Row(10);
    QWidget* second = p.Row(10);
    p.rows.Place(first);
    p.rows.Place(second);

    EXPECT_EQ(first->pos(), QPoint(15, 45));  // 5 left of the line, 2 below its bottom (43)
    EXPECT_EQ(second->pos(), QPoint(15, 55));
    EXPECT_FALSE(first->isHidden());
    EXPECT_EQ(p.shifts, (std::vector<int>{10, 10}));
    EXPECT_EQ(p.bottom->y(), 80);
    EXPECT_EQ(p.below->y(), 90);
    EXPECT_EQ(p.top->y(), 40);  // above the bottom line: stays
    EXPECT_EQ(p.rect.bottom, 120);
    EXPECT_EQ(p.parent.requests, 2);
    EXPECT_EQ(p.rows.Windows(), (std::vector<QWidget*>{first, second}));
    EXPECT_EQ(p.rows.Find(second), second);
    EXPECT_EQ(p.rows.Find(p.below), nullptr);
}

TEST(RowWindowStack, RemovingARowMovesTheRowsUnderItAndTheControlsUp) {
    Panel p;
    QWidget* rows[3] = {p.Row(10), p.Row(10), p.Row(10)};
    for (QWidget* row : rows)
        p.rows.Place(row);
    QPointer<QWidget> middle = rows[1];

    EXPECT_TRUE(p.rows.Remove(middle, false));
    EXPECT_TRUE(middle.isNull());  // deleted at once
    EXPECT_EQ(rows[0]->y(), 45);
    EXPECT_EQ(rows[2]->y(), 55);
    EXPECT_EQ(p.bottom->y(), 80);
    EXPECT_EQ(p.rect.bottom, 120);
    EXPECT_EQ(p.shifts.back(), -10);

    // A window that is not a row: nothing moves, nothing is asked.
    const int requests = p.parent.requests;
    EXPECT_FALSE(p.rows.Remove(p.below, false));
    EXPECT_EQ(p.rows.size(), 2u);
    EXPECT_EQ(p.parent.requests, requests);

    // A row removed from its own handler lives on, hidden, until the event loop deletes it.
    QPointer<QWidget> last = rows[2];
    EXPECT_TRUE(p.rows.Remove(last, true));
    ASSERT_FALSE(last.isNull());
    EXPECT_TRUE(last->isHidden());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(last.isNull());

    p.rows.RemoveAll();
    EXPECT_TRUE(p.rows.empty());
    EXPECT_EQ(p.bottom->y(), 60);
    EXPECT_EQ(p.below->y(), 70);
    EXPECT_EQ(p.rect.bottom, 100);
}

TEST(RowWindowStack, RefusesARowPastTheLimitWithABox) {
    plat::MessageBoxRecorder boxes;
    Panel p;
    EXPECT_TRUE(p.rows.HasRoom(1));
    p.rows.Place(p.Row(10));
    EXPECT_TRUE(boxes.Entries().empty());
    EXPECT_FALSE(p.rows.HasRoom(1));
    ASSERT_EQ(boxes.Entries().size(), 1u);
    EXPECT_EQ(boxes.Entries()[0].text, L"\u592A\u591A\u8FD0\u7B97\u89C4\u5219\uFF01");
}

TEST(RowWindowStack, EndingTheStackDeletesItsRows) {
    QWidget panel;
    QWidget line(&panel);
    QPointer<QWidget> row = new QWidget(&panel);
    {
        RowWindowStack<QWidget> rows;
        rows.Anchor(&line, 0, 0, nullptr);  // no shift: the rows only stack
        rows.Place(row);
    }
    EXPECT_TRUE(row.isNull());
}

TEST(RowWindowStack, AnchoringAnEmptyStackClosesTheRowsSpaceOnce) {
    Panel p;
    p.rows.AnchorEmpty(p.top, *p.bottom, -5, [&p](int dy) {
        p.shifts.push_back(dy);
        ShiftControlsBelow(*p.panel, *p.bottom, dy, p.rect);
    });
    EXPECT_EQ(p.shifts, std::vector<int>{-10});  // the bottom line 10 under the top line's top
    EXPECT_EQ(p.bottom->y(), 50);
    EXPECT_EQ(p.below->y(), 60);
    EXPECT_EQ(p.rect.bottom, 90);
    EXPECT_EQ(p.parent.requests, 1);

    QWidget* row = p.Row(10);
    p.rows.Place(row);
    EXPECT_EQ(row->pos(), QPoint(15, 45));  // 2 below the top line's bottom (43)
    EXPECT_EQ(p.bottom->y(), 60);

    // Where the bottom line sits already, nothing moves and nothing is asked.
    p.rows.Remove(row, false);
    p.rows.AnchorEmpty(p.top, *p.bottom, -5, [&p](int dy) { p.shifts.push_back(dy); });
    EXPECT_EQ(p.shifts.size(), 3u);  // -10, +10, -10: none from the second anchoring
    EXPECT_EQ(p.parent.requests, 3);
}

// A row window whose record is a number.
class NumberRow final : public QWidget {
public:
    NumberRow(QWidget* parent, int value) : QWidget(parent), value_(value) { resize(180, 10); }
    void Generate(int& record) const { record = value_; }

private:
    int value_;
};

TEST(RowWindowStack, AnswersTheRequestsOfItsRows) {
    QWidget panel;
    QWidget line(&panel);
    RowWindowStack<NumberRow> rows;
    rows.Anchor(&line, 0, 0, nullptr);
    auto* first = new NumberRow(&panel, 1);
    auto* second = new NumberRow(&panel, 2);
    rows.Place(first);
    rows.Place(second);
    std::vector<int> copies;
    auto add = [&](int& record) {
        copies.push_back(record);
        rows.Place(new NumberRow(&panel, record + 10));
    };

    // A copy: the row's record, as the row reads it, is handed on and placed.
    RowMessageEvent copy(kRowCopyEvent, second);
    EXPECT_TRUE(rows.Answer<int>(&copy, add));
    EXPECT_EQ(copies, std::vector<int>{2});
    EXPECT_EQ(rows.Records<int>(), (std::vector<int>{1, 2, 12}));

    // A removal: hidden now, deleted from the event loop (the request comes from the row).
    QPointer<NumberRow> removed = first;
    RowMessageEvent remove(kRowRemoveEvent, first);
    EXPECT_TRUE(rows.Answer<int>(&remove, add));
    ASSERT_FALSE(removed.isNull());
    EXPECT_TRUE(removed->isHidden());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(removed.isNull());
    EXPECT_EQ(rows.Records<int>(), (std::vector<int>{2, 12}));

    // Another window's request, another event, or an event of a request's type that carries
    // no row: nothing done.
    NumberRow stranger(&panel, 7);
    RowMessageEvent strangerCopy(kRowCopyEvent, &stranger);
    RowMessageEvent strangerRemove(kRowRemoveEvent, &stranger);
    QEvent other(kRowEditedEvent);
    EXPECT_FALSE(rows.Answer<int>(&strangerCopy, add));
    EXPECT_FALSE(rows.Answer<int>(&strangerRemove, add));
    EXPECT_FALSE(rows.Answer<int>(&other, add));
    for (QEvent::Type type : {kRowCopyEvent, kRowRemoveEvent}) {
        QEvent bare(type);
        EXPECT_EQ(RequestingRow(&bare), nullptr);
        EXPECT_FALSE(rows.Answer<int>(&bare, add));
    }
    EXPECT_EQ(RequestingRow(&strangerCopy), &stranger);
    EXPECT_TRUE(IsRowRequest(&strangerCopy));
    EXPECT_FALSE(IsRowRequest(&other));
    EXPECT_EQ(copies, std::vector<int>{2});
    EXPECT_EQ(rows.size(), 2u);
    EXPECT_FALSE(stranger.isHidden());
}

TEST(ShiftControlsBelow, LeavesTheFixedControlAndWorksWithoutAParent) {
    QWidget panel;
    QWidget line(&panel);
    QWidget fixed(&panel);
    QWidget moved(&panel);
    line.move(0, 50);
    fixed.move(0, 60);
    moved.move(0, 60);
    CRect rect{0, 0, 100, 100};
    ShiftControlsBelow(panel, line, -20, rect, &fixed);
    EXPECT_EQ(line.y(), 30);
    EXPECT_EQ(moved.y(), 40);
    EXPECT_EQ(fixed.y(), 60);
    EXPECT_EQ(rect.bottom, 80);
}

}  // namespace
