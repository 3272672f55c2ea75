/*
 * Exercises a plane that holds objects by pointer at integer rectangles, none of which may share
 * even an edge point. The early tests pin exact results: which placements are refused, the order
 * of queries, neighbours and stepping, and where compaction, pushing and a new width leave each
 * rectangle. A width must be set before anything can be placed, so the tests set it first. The
 * last test runs a long random sequence and compares the plane with a plain scan over its entries.
 * IndexesAgree is called after changes because a wrong update could leave one lookup right and
 * another stale.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "page/model/RectPlane.h"

namespace {

// The tests tell objects apart by address, so an Obj must stay where it is while the plane holds
// it.
struct Obj {
    int id = 0;
};
using Plane = RectPlane<Obj>;

// Closed rectangles meet when they share any point, edges included.
bool Meet(const CRect& a, const CRect& b) {
    return a.left <= b.right && b.left <= a.right && a.top <= b.bottom && b.top <= a.bottom;
}

// Keeps the order of the entries, so comparing the result with a list also checks the order.
std::vector<Obj*> Objects(const std::vector<Plane::Entry>& entries) {
    std::vector<Obj*> out;
    for (const auto& e : entries)
        out.push_back(e.ptr);
    return out;
}

TEST(RectPlane, PlacementIsRefusedOnConflictAndOutsideTheLimits) {
    Plane plane;
    Obj placed, other;
    EXPECT_FALSE(plane.Place(&placed, {0, 0, 10, 10})) << "no width yet";
    // Wider than the x limit of 4095, so the case ending at 4096 is refused by that limit and not
    // by the width.
    plane.SetWidth(5000);
    ASSERT_TRUE(plane.Place(&placed, {100, 100, 200, 200}));

    struct Case {
        CRect rect;
        bool placed;
        const char* what;
    } cases[] = {
        {{200, 100, 300, 200}, false, "shares the right edge"},
        {{201, 100, 300, 200}, true, "one pixel apart"},
        {{200, 200, 250, 250}, false, "shares a corner"},
        {{120, 120, 130, 130}, false, "inside"},
        {{50, 50, 300, 300}, false, "around"},
        {{10, 10, 5, 20}, false, "right before left"},
        {{10, 20, 20, 10}, false, "bottom above top"},
        {{-5, 0, 10, 10}, false, "negative left"},
        {{0, -1, 10, 10}, false, "negative top"},
        {{4000, 0, 4096, 10}, false, "beyond x 4095"},
        {{0, 524280, 10, 524288}, false, "beyond y 524287"},
        {{0, 524280, 4095, 524287}, true, "the last row and column"},
    };
    for (const Case& c : cases) {
        const bool ok = plane.Place(&other, c.rect);
        EXPECT_EQ(ok, c.placed) << c.what;
        // Taken off again so that the next case can conflict with `placed` alone, and because an
        // object already on the plane is refused.
        if (ok)
            plane.Remove(&other);
    }
    Plane narrow;
    narrow.SetWidth(794);
    // The width itself is still a valid right edge: 794 fits, 795 does not.
    EXPECT_FALSE(narrow.Place(&other, {0, 0, 795, 10})) << "beyond the width";
    EXPECT_TRUE(narrow.Place(&other, {0, 0, 794, 10}));
    // This rectangle is clear of the one at y 0 to 10, so only the object's earlier placement can
    // cause the refusal.
    EXPECT_FALSE(narrow.Place(&other, {0, 20, 10, 30})) << "already placed";
    EXPECT_TRUE(plane.IndexesAgree());
    EXPECT_EQ(plane.Size(), 1u);
}

TEST(RectPlane, QueriesComeInRowOrderAndMovesRestoreOnFailure) {
    Plane plane;
    plane.SetWidth(1000);
    Obj a, b, c, d;
    // Placed in reverse, so the row order expected below cannot come from the order of insertion.
    ASSERT_TRUE(plane.Place(&d, {300, 100, 350, 150}));
    ASSERT_TRUE(plane.Place(&c, {0, 100, 50, 150}));
    ASSERT_TRUE(plane.Place(&b, {300, 0, 350, 50}));
    ASSERT_TRUE(plane.Place(&a, {0, 0, 50, 60}));

    // Rows go by top, then left: a comes before b although its bottom, 60, is lower down than b's
    // 50.
    EXPECT_EQ(Objects(plane.Query({0, 0, 999, 999})), (std::vector<Obj*>{&a, &b, &c, &d}));
    EXPECT_EQ(Objects(plane.Query({999, 999, 0, 0})), (std::vector<Obj*>{&a, &b, &c, &d}))
        << "corners exchanged first";
    EXPECT_EQ(Objects(plane.Query({50, 60, 50, 60})), (std::vector<Obj*>{&a})) << "a corner point";
    EXPECT_TRUE(plane.Query({51, 61, 299, 99}).empty());
    // Only a meets this area, since b starts at x 300 and c at y 100.
    EXPECT_EQ(plane.LowestBottomIn({0, 0, 60, 99}), 60);
    EXPECT_EQ(plane.LowestBottom(), 150);

    EXPECT_FALSE(plane.Move(&a, {0, 90, 50, 120})) << "onto c";
    CRect r;
    ASSERT_TRUE(plane.RectOf(&a, r));
    EXPECT_EQ(r, (CRect{0, 0, 50, 60}));
    EXPECT_TRUE(plane.Move(&a, {100, 0, 150, 60}));
    ASSERT_TRUE(plane.RectOf(&a, r));
    EXPECT_EQ(r, (CRect{100, 0, 150, 60}));
    EXPECT_TRUE(plane.IndexesAgree());
}

// Cells of two rows of three, 100 x 20, 8 apart.
class PlaneGrid : public ::testing::Test {
protected:
    PlaneGrid() {
        plane.SetWidth(400);
        for (int i = 0; i < 6; ++i) {
            // For i = 4 this gives left 8 + 108 = 116 and top 8 + 28 = 36, the middle cell of the
            // second row.
            const int left = 8 + (i % 3) * 108, top = 8 + (i / 3) * 28;
            EXPECT_TRUE(plane.Place(&cells[i], {left, top, left + 100, top + 20}));
        }
    }
    Plane plane;
    Obj cells[6];
};

TEST_F(PlaneGrid, NeighboursAndSteppingOrder) {
    Obj* c = cells;
    // Where there is no neighbour in a direction, the cell itself is expected, not null.
    struct Case {
        Obj* from;
        Obj* left;
        Obj* right;
        Obj* up;
        Obj* down;
    } cases[] = {
        {&c[0], &c[0], &c[1], &c[0], &c[3]},
        {&c[1], &c[0], &c[2], &c[1], &c[4]},
        {&c[2], &c[1], &c[2], &c[2], &c[5]},
        {&c[4], &c[3], &c[5], &c[1], &c[4]},
    };
    for (const Case& t : cases) {
        EXPECT_EQ(plane.Left(t.from), t.left);
        EXPECT_EQ(plane.Right(t.from), t.right);
        EXPECT_EQ(plane.Up(t.from), t.up);
        EXPECT_EQ(plane.Down(t.from), t.down);
    }
    Obj loose;
    // An object that is not on the plane has null neighbours, whereas Next hands the same object
    // back.
    EXPECT_EQ(plane.Left(&loose), nullptr);
    EXPECT_EQ(plane.Down(nullptr), nullptr);

    EXPECT_EQ(plane.First(), &c[0]);
    EXPECT_EQ(plane.Last(), &c[5]);
    EXPECT_EQ(plane.Next(&c[2]), &c[3]);
    EXPECT_EQ(plane.Prev(&c[3]), &c[2]);
    EXPECT_EQ(plane.Next(&c[5]), &c[5]) << "the last steps to itself";
    EXPECT_EQ(plane.Prev(&c[0]), &c[0]);
    EXPECT_EQ(plane.Next(&loose), &loose);
}

TEST(RectPlane, SteppingGoesByBottomThenRight) {
    Plane plane;
    plane.SetWidth(500);
    Obj tall, shortRight, shortLeft;
    // Starts at the top left yet comes last, because its bottom is 100; the other two share bottom
    // 10 and are ordered by their right edges, 110 and 310.
    ASSERT_TRUE(plane.Place(&tall, {0, 0, 10, 100}));
    ASSERT_TRUE(plane.Place(&shortRight, {300, 0, 310, 10}));
    ASSERT_TRUE(plane.Place(&shortLeft, {100, 0, 110, 10}));
    EXPECT_EQ(plane.First(), &shortLeft);
    EXPECT_EQ(plane.Next(&shortLeft), &shortRight);
    EXPECT_EQ(plane.Next(&shortRight), &tall);
}

TEST(RectPlane, CompactionMovesUpKeepingTheSpacing) {
    Plane plane;
    plane.SetWidth(500);
    Obj a, b, c;
    ASSERT_TRUE(plane.Place(&a, {0, 50, 100, 80}));
    ASSERT_TRUE(plane.Place(&b, {0, 200, 100, 230}));
    ASSERT_TRUE(plane.Place(&c, {200, 300, 300, 310}));
    // a rises to 0 and ends at 30, so b starts at 30 + 10 = 40. c shares no columns with them and
    // rises to 0; heights and x positions stay.
    plane.Compact(10);
    CRect r;
    plane.RectOf(&a, r);
    EXPECT_EQ(r, (CRect{0, 0, 100, 30}));
    plane.RectOf(&b, r);
    EXPECT_EQ(r, (CRect{0, 40, 100, 70}));
    plane.RectOf(&c, r);
    EXPECT_EQ(r, (CRect{200, 0, 300, 10})) << "nothing above it";
}

TEST(RectPlane, PushMakesRoomForBlocksWiderThanAThousand) {
    Plane plane;
    plane.SetWidth(2000);
    Obj a, b, moved;
    ASSERT_TRUE(plane.Place(&a, {0, 0, 1500, 100}));
    ASSERT_TRUE(plane.Place(&b, {0, 110, 1500, 200}));
    // `moved` was not on the plane before, so this call also places it. It ends at 50, and 9 free
    // pixels put a at 50 + 9 + 1 = 60; b goes down by the same 60.
    ASSERT_TRUE(plane.MoveAndPush(&moved, 9, {0, 0, 1500, 50}));
    CRect r;
    ASSERT_TRUE(plane.RectOf(&a, r)) << "a wide block keeps a place";
    EXPECT_EQ(r, (CRect{0, 60, 1500, 160}));
    ASSERT_TRUE(plane.RectOf(&b, r));
    EXPECT_EQ(r, (CRect{0, 170, 1500, 260}));
    EXPECT_TRUE(plane.IndexesAgree());
}

TEST(RectPlane, ANewWidthRescalesHorizontally) {
    Plane plane;
    plane.SetWidth(1000);
    Obj a;
    ASSERT_TRUE(plane.Place(&a, {100, 5, 1000, 10}));
    // Halving the width halves x, so 100 to 1000 becomes 50 to 500, while y stays.
    plane.SetWidth(500);
    CRect r;
    ASSERT_TRUE(plane.RectOf(&a, r));
    EXPECT_EQ(r, (CRect{50, 5, 500, 10}));
}

// Random placements, removals, moves, pushes and compactions never leave two rectangles
// meeting, both indexes agree, and every query finds exactly what a scan finds.
TEST(RectPlane, RandomOperationsKeepThePlaneSound) {
    // The fixed seed repeats the same sequence from run to run, so a reported step can be reached
    // again.
    std::mt19937 random(20240611);
    auto pick = [&random](int lo, int hi) {
        return std::uniform_int_distribution<int>(lo, hi)(random);
    };
    auto randomRect = [&]() {
        // The ranges pass the plane's edges on purpose: left and top may be negative, right may
        // reach 1400 against a width of 1200, and a side may have no length.
        const int left = pick(-20, 1100), top = pick(-20, 3000);
        return CRect{left, top, left + pick(0, 300), top + pick(0, 200)};
    };
    Plane plane;
    plane.SetWidth(1200);
    // Sized once and not grown afterwards, as growing would move the objects and leave the plane
    // with dangling pointers.
    std::vector<Obj> objects(120);
    for (int step = 0; step < 3000; ++step) {
        Obj* obj = &objects[static_cast<size_t>(pick(0, 119))];
        // Results are ignored because a refused operation is a valid step too; it must leave the
        // plane just as sound.
        switch (pick(0, 9)) {
            case 0:
                plane.Remove(obj);
                break;
            case 1:
                plane.Move(obj, randomRect());
                break;
            case 2:
                plane.MoveAndPush(obj, pick(0, 12), randomRect());
                break;
            case 3:
                // Multiples of 50 are also multiples of 25, so a compaction is checked in the same
                // step.
                if (step % 50 == 0)
                    plane.Compact(pick(0, 12));
                break;
            default:
                plane.Place(obj, randomRect());
                break;
        }
        // The pair scan can reach 120 x 119 / 2 = 7140 comparisons, so it runs on one step in 25.
        if (step % 25 != 0)
            continue;
        ASSERT_TRUE(plane.IndexesAgree()) << "step " << step;
        const auto all = plane.All();
        for (size_t i = 0; i < all.size(); ++i) {
            for (size_t j = i + 1; j < all.size(); ++j)
                ASSERT_FALSE(Meet(all[i].rect, all[j].rect)) << "step " << step;
        }
        for (int q = 0; q < 10; ++q) {
            const CRect query = randomRect();
            std::vector<Obj*> expected;
            for (const auto& e : all) {
                if (Meet(e.rect, query))
                    expected.push_back(e.ptr);
            }
            std::vector<Obj*> found = Objects(plane.Query(query));
            // Query and All need not list entries in the same order, so both sides are sorted by
            // address and compared as sets.
            std::sort(found.begin(), found.end());
            std::sort(expected.begin(), expected.end());
            ASSERT_EQ(found, expected) << "step " << step;
        }
    }
}

}  // namespace
