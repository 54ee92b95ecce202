// The priority and grid built-ins as scripts call them, the switch between the checking and the
// fast ds_grid_set / ds_grid_get, and the grid cell accessors of compiled code.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/error_checking.h"
#include "core/gc_roots.h"
#include "core/random.h"
#include "data/ds_builtins.h"
#include "data/ds_gc_proxy.h"
#include "data/ds_grid.h"
#include "data/ds_id_table.h"
#include "ds_builtins_fixture.h"

namespace {

using namespace data_test;

// The tests compare this with the whole raised message, and queues and grids share the wording, so
// changing the text in either container breaks both groups of tests.
constexpr const char* kDead = "Data structure with index does not exist.";

// Helpers reach the built-ins by script name, as a running script would, so they depend on the
// set-up done by the base fixture and on whichever handlers are bound at that moment. Ids are kept
// as doubles because that is the form in which scripts receive them.
class PriorityGridBuiltinsTest : public DsBuiltinsTest {
protected:
    void TearDown() override {
        // Passing true turns checking on and false turns it off. Two tests flip this switch, and
        // one of them ends with it off, so it is put back here before the base fixture tears down;
        // otherwise the next test could start with the fast handlers.
        Runner_SetReleaseMode(true);
        DsBuiltinsTest::TearDown();
    }
    // A grid of width x height whose cell (x, y) holds 10 * x + y.
    static double Numbered(int width, int height) {
        // The numbering makes a cell's value reveal its position: 21 can only be x = 2, y = 1.
        // That holds while the height is at most 10, since a taller grid would repeat values in
        // neighbouring columns.
        const double g = Num("ds_grid_create", {Real(width), Real(height)});
        for (int x = 0; x < width; ++x)
            for (int y = 0; y < height; ++y)
                Call("ds_grid_set", {Real(g), Real(x), Real(y), Real(10 * x + y)});
        return g;
    }
    // Flattens a grid into one string that a test can compare at once. Rows run from y = 0
    // downwards and are split by "|", cells within a row by ",", so a numbered 2 x 2 grid reads
    // "0,10|1,11". The size is read from the grid each time, so a resize shows in the result as
    // well.
    static std::string Cells(double g) {
        std::string out;
        const int w = static_cast<int>(Num("ds_grid_width", {Real(g)}));
        const int h = static_cast<int>(Num("ds_grid_height", {Real(g)}));
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                RValue v = Call("ds_grid_get", {Real(g), Real(x), Real(y)});
                // Numbers are cut to whole integers, so 2.5 and 2 would look the same here;
                // expected cells should therefore be whole numbers. Strings are added as they are,
                // without quotes.
                out += v.Kind() == kValueString ? RValue_StringText(&v)
                                                : std::to_string(static_cast<int>(v.real));
                out += x + 1 < w ? "," : "";
                // The text has been copied into out by now, so the fetched value can be released;
                // doing this earlier would leave the string read above without its owner.
                RValue_Free(&v);
            }
            out += y + 1 < h ? "|" : "";
        }
        return out;
    }
    // Goes from name to id to handler on every call and keeps nothing, so a test sees a handler
    // that was rebound a moment ago. The handler starts as null, which matches none of the
    // functions the tests compare it with.
    static BuiltinHandler HandlerOf(const char* name) {
        int32_t id = -1;
        BuiltinHandler handler = nullptr;
        Builtin_FindId(name, &id);
        Builtin_GetById(id, nullptr, &handler, nullptr);
        return handler;
    }
};

TEST_F(PriorityGridBuiltinsTest, PriorityQueues) {
    const double q = Num("ds_priority_create", {});
    // Empty: the finds give undefined, the deletes the number 0.
    for (const char* name : {"ds_priority_find_min", "ds_priority_find_max"})
        EXPECT_EQ(Call(name, {Real(q)}).Kind(), kValueUndefined) << name;
    for (const char* name : {"ds_priority_delete_min", "ds_priority_delete_max"}) {
        RValue r = Call(name, {Real(q)});
        // The kind is checked apart from the number, because a zero in the real field alone would
        // not tell the number 0 from undefined.
        EXPECT_EQ(r.Kind(), kValueNumber) << name;
        EXPECT_EQ(r.real, 0) << name;
    }
    EXPECT_EQ(Num("ds_priority_empty", {Real(q)}), 1);
    // The priorities are added out of order as 2, 1, 5, 3, so the lowest ("b") and the highest
    // ("c") are neither the first nor the last value added. A queue that merely kept insertion
    // order would fail the finds below.
    Call("ds_priority_add", {Real(q), String("a"), Real(2)});
    Call("ds_priority_add", {Real(q), String("b"), Real(1)});
    Call("ds_priority_add", {Real(q), String("c"), Real(5)});
    Call("ds_priority_add", {Real(q), String("d"), Real(3)});
    EXPECT_EQ(Num("ds_priority_size", {Real(q)}), 4);
    EXPECT_EQ(Num("ds_priority_empty", {Real(q)}), 0);
    EXPECT_EQ(Text("ds_priority_find_min", {Real(q)}), "b");
    EXPECT_EQ(Text("ds_priority_find_max", {Real(q)}), "c");
    EXPECT_EQ(Num("ds_priority_find_priority", {Real(q), String("d")}), 3);
    EXPECT_EQ(Call("ds_priority_find_priority", {Real(q), String("zz")}).Kind(), kValueUndefined);
    // Moving "d" from 3 to 0 puts it below "b" at 1, so the next delete_min must return "d" and
    // not "b".
    Call("ds_priority_change_priority", {Real(q), String("d"), Real(0)});
    EXPECT_EQ(Text("ds_priority_delete_min", {Real(q)}), "d");
    // Removing the highest value by name leaves "a" at 2 and "b" at 1. delete_max then has to give
    // "a", and "b" is the one entry that gets written out below.
    Call("ds_priority_delete_value", {Real(q), String("c")});
    EXPECT_EQ(Text("ds_priority_delete_max", {Real(q)}), "a");
    EXPECT_EQ(Num("ds_priority_size", {Real(q)}), 1);

    // Text round trip into a second queue; the copy needs both ids live.
    const std::string text = Text("ds_priority_write", {Real(q)});
    const double r = Num("ds_priority_create", {});
    Call("ds_priority_read", {Real(r), String(text.c_str())});
    EXPECT_EQ(Text("ds_priority_find_min", {Real(r)}), "b");
    // The second entry makes the queues differ in size: r holds "b" and "e" while q holds just
    // "b". The size of 2 after the copy therefore shows that q, the first argument, is the
    // destination.
    Call("ds_priority_add", {Real(r), String("e"), Real(9)});
    Call("ds_priority_copy", {Real(q), Real(r)});
    EXPECT_EQ(Num("ds_priority_size", {Real(q)}), 2);
    // Id 7 was never created. It stands first as the destination and then as the source, so each
    // of the two id checks is exercised alone.
    EXPECT_EQ(Error("ds_priority_copy", {Real(7), Real(r)}), kDead);
    EXPECT_EQ(Error("ds_priority_copy", {Real(q), Real(7)}), kDead);
    Call("ds_priority_clear", {Real(q)});
    EXPECT_EQ(Num("ds_priority_size", {Real(q)}), 0);
    Call("ds_priority_destroy", {Real(q)});
    for (const char* name :
         {"ds_priority_destroy", "ds_priority_size", "ds_priority_find_min", "ds_priority_write"})
        EXPECT_EQ(Error(name, {Real(q)}), kDead) << name;
}

TEST_F(PriorityGridBuiltinsTest, TheLegacyFlagIsABooleanForQueuesAndAnIntegerForGrids) {
    // Texts in the old format (id 501 for queues, 601 for grids) load only as legacy reads.
    const double q = Num("ds_priority_create", {});
    Call("ds_priority_add", {Real(q), Real(4), Real(1)});
    std::string queue_text = Text("ds_priority_write", {Real(q)});
    // One numbered cell gives a 1 x 1 grid, whose width differs from the 3 x 3 targets used below.
    const double g = Numbered(1, 1);
    std::string grid_text = Text("ds_grid_write", {Real(g)});
    // The type id is the first 32-bit word: 503 = F7 01 00 00, 603 = 5B 02 00 00 in hex.
    ASSERT_EQ(queue_text.substr(0, 8), "F7010000");
    ASSERT_EQ(grid_text.substr(0, 8), "5B020000");

    struct Case {
        double flag;
        bool queue_legacy;  // Arg_GetBool: above 0.5
        bool grid_legacy;   // integer above 0
    };
    // 0.7 is the value that separates the two readings: it is above 0.5, so true for a queue, but
    // becomes the integer 0 for a grid. Rounding to the nearest integer would give 1 and break
    // that row. 2.2 becomes 2, which still counts as legacy.
    const Case cases[] = {{0.7, true, false}, {0.4, false, false}, {1, true, true}, {2.2, true, true}};
    for (const Case& c : cases) {
        // A legacy read of a current text is refused; a current read accepts it.
        const double target_q = Num("ds_priority_create", {});
        Call("ds_priority_read", {Real(target_q), String(queue_text.c_str()), Real(c.flag)});
        // The target starts empty, so size 0 means the text was refused and size 1 means the
        // single entry was loaded.
        EXPECT_EQ(Num("ds_priority_size", {Real(target_q)}), c.queue_legacy ? 0 : 1) << c.flag;
        const double target_g = Num("ds_grid_create", {Real(3), Real(3)});
        Call("ds_grid_read", {Real(target_g), String(grid_text.c_str()), Real(c.flag)});
        // A refused read leaves the target at its own width of 3, while an accepted one replaces
        // the size with the 1 x 1 of the text.
        EXPECT_EQ(Num("ds_grid_width", {Real(target_g)}), c.grid_legacy ? 3 : 1) << c.flag;
    }
}

TEST_F(PriorityGridBuiltinsTest, CheckingSetAndGetReportCellsOutsideTheGridOnTheConsole) {
    const double g = Num("ds_grid_create", {Real(5), Real(5)});
    // The start value differs from both an empty string and a message, so the later check for ""
    // proves that the lambda ran and that nothing was raised.
    std::string error = "unset";
    const std::string set_line = ConsoleOf([&] {
        error = Error("ds_grid_set", {Real(g), Real(5), Real(0), Real(1)});
    });
    EXPECT_EQ(error, "");
    // Valid columns are 0 to 4, so 5 is the first one outside. Such a write is reported on the
    // console and not as a script error. The 0 in the line is the grid's id, so creating another
    // grid earlier in this test would change the expected text.
    EXPECT_EQ(set_line, "Grid 0, index out of bounds writing [5,0] - size is [5,5]\n");
    RValue got = Undefined();
    const std::string get_line = ConsoleOf([&] { got = Call("ds_grid_get", {Real(g), Real(0), Real(5)}); });
    EXPECT_EQ(get_line, "Grid 0, index out of bounds reading [0,5] - size is [5,5]\n");
    EXPECT_EQ(got.Kind(), kValueUndefined);
    EXPECT_EQ(ConsoleOf([&] {
                  Call("ds_grid_set", {Real(g), Real(-1), Real(2), Real(1)});
              }),
              "Grid 0, index out of bounds writing [-1,2] - size is [5,5]\n");
    // add and multiply outside the grid write the "writing" line too.
    EXPECT_EQ(ConsoleOf([&] {
                  Call("ds_grid_add", {Real(g), Real(0), Real(7), Real(1)});
              }),
              "Grid 0, index out of bounds writing [0,7] - size is [5,5]\n");
    EXPECT_EQ(ConsoleOf([&] {
                  Call("ds_grid_multiply", {Real(g), Real(9), Real(9), Real(1)});
              }),
              "Grid 0, index out of bounds writing [9,9] - size is [5,5]\n");
    // Both corners are inclusive, so 0,0 to 4,4 covers all 25 cells. A stray write or add of 1
    // that landed inside the grid would make the sum differ from 0.
    EXPECT_EQ(Num("ds_grid_get_sum", {Real(g), Real(0), Real(0), Real(4), Real(4)}), 0) << "nothing changed";

    // Dead ids: the message; width and height give 0.
    Call("ds_grid_destroy", {Real(g)});
    for (const char* name : {"ds_grid_width", "ds_grid_height"}) {
        EXPECT_EQ(Error(name, {Real(g)}), kDead) << name;
        // Error yields just the message, so the call is made again with the error suppressed to
        // look at the value it returns.
        RValue r;
        EXPECT_TRUE(RaisedSuppressed([&] { r = Call(name, {Real(g)}); }));
        EXPECT_EQ(r.Kind(), kValueNumber);
        EXPECT_EQ(r.real, 0);
    }
    EXPECT_EQ(Error("ds_grid_set", {Real(g), Real(0), Real(0), Real(1)}), kDead);
    EXPECT_EQ(Error("ds_grid_get", {Real(g), Real(0), Real(0)}), kDead);
}

TEST_F(PriorityGridBuiltinsTest, SetPostGivesTheOldValueAndSetPreTheNewOne) {
    const double g = Num("ds_grid_create", {Real(3), Real(3)});
    Call("ds_grid_set", {Real(g), Real(1), Real(1), String("a")});
    // The cell goes from "a" to "b" to "c". The post form hands back what was there before, the
    // pre form what was just stored, and the get after each one confirms that both really write.
    EXPECT_EQ(Text("ds_grid_set_post", {Real(g), Real(1), Real(1), String("b")}), "a");
    EXPECT_EQ(Text("ds_grid_get", {Real(g), Real(1), Real(1)}), "b");
    EXPECT_EQ(Text("ds_grid_set_pre", {Real(g), Real(1), Real(1), String("c")}), "c");
    EXPECT_EQ(Text("ds_grid_get", {Real(g), Real(1), Real(1)}), "c");
    EXPECT_EQ(ConsoleOf([&] {
                  Call("ds_grid_set_post", {Real(g), Real(3), Real(0), String("x")});
              }),
              "Grid 0, index out of bounds writing [3,0] - size is [3,3]\n");
}

TEST_F(PriorityGridBuiltinsTest, CellOperationsFollowTheContainer) {
    struct Case {
        const char* name;
        std::vector<double> args;  // after the grid id
        const char* cells;         // of a 3 x 3 grid numbered 10 * x + y
    };
    // Regions take two corners and disks a centre and a radius. The set_region row gives its
    // corners as 4,4 and 1,1: they are put in order and cut to the grid, so x and y both run from
    // 1 to 2. A disk of radius 1 takes the centre and its four direct neighbours but no diagonals,
    // and radius 0 takes the centre alone.
    const Case cases[] = {
        {"ds_grid_add", {1, 2, 5}, "0,10,20|1,11,21|2,17,22"},
        {"ds_grid_multiply", {2, 0, 3}, "0,10,60|1,11,21|2,12,22"},
        {"ds_grid_set_region", {4, 4, 1, 1, 7}, "0,10,20|1,7,7|2,7,7"},
        {"ds_grid_add_region", {0, 0, 1, 0, 1}, "1,11,20|1,11,21|2,12,22"},
        {"ds_grid_multiply_region", {0, 2, 2, 2, 2}, "0,10,20|1,11,21|4,24,44"},
        {"ds_grid_set_disk", {1, 1, 1, 9}, "0,9,20|9,9,9|2,9,22"},
        {"ds_grid_add_disk", {0, 0, 1, 100}, "100,110,20|101,11,21|2,12,22"},
        {"ds_grid_multiply_disk", {2, 2, 0, 0}, "0,10,20|1,11,21|2,12,0"},
        {"ds_grid_clear", {5}, "5,5,5|5,5,5|5,5,5"},
        {"ds_grid_resize", {2, 2}, "0,10|1,11"},
    };
    for (const Case& c : cases) {
        // Each case gets a fresh grid, so an expected string depends on one operation and not on
        // the rows before it.
        const double g = Numbered(3, 3);
        std::vector<RValue> args = {Real(g)};
        for (double a : c.args) args.push_back(Real(a));
        Call(c.name, args);
        EXPECT_EQ(Cells(g), c.cells) << c.name;
        Call("ds_grid_destroy", {Real(g)});
    }
}

TEST_F(PriorityGridBuiltinsTest, GridRegionFormsNeedBothGridsLive) {
    struct Case {
        const char* name;
        const char* cells;
    };
    // Source column 0..1, row 0 of a numbered 3 x 2 grid onto a grid of ones at (1, 1).
    const Case cases[] = {
        {"ds_grid_set_grid_region", "1,1,1|1,0,10"},
        {"ds_grid_add_grid_region", "1,1,1|1,1,11"},
        {"ds_grid_multiply_grid_region", "1,1,1|1,0,10"},
    };
    for (const Case& c : cases) {
        const double source = Numbered(3, 2);
        const double g = Num("ds_grid_create", {Real(3), Real(2)});
        Call("ds_grid_clear", {Real(g), Real(1)});
        Call(c.name, {Real(g), Real(source), Real(0), Real(0), Real(1), Real(0), Real(1), Real(1)});
        EXPECT_EQ(Cells(g), c.cells) << c.name;
        // The dead id 99 is tried as the source here and as the destination next, with the other
        // grid live each time.
        EXPECT_EQ(Error(c.name, {Real(g), Real(99), Real(0), Real(0), Real(1), Real(0), Real(1), Real(1)}),
                  kDead);
        EXPECT_EQ(
            Error(c.name, {Real(99), Real(source), Real(0), Real(0), Real(1), Real(0), Real(1), Real(1)}),
            kDead);
        EXPECT_EQ(Cells(g), c.cells) << c.name << " unchanged by the failed calls";
        Call("ds_grid_destroy", {Real(g)});
        Call("ds_grid_destroy", {Real(source)});
    }
}

TEST_F(PriorityGridBuiltinsTest, SumsMeansExtremesAndSearches) {
    const double g = Numbered(3, 3);
    // Replaces the 22 in the corner with text, so the numeric queries must cope with a string
    // cell. It also means that no cell holds 22 for the searches below.
    Call("ds_grid_set", {Real(g), Real(2), Real(2), String("x")});
    struct Case {
        const char* name;
        std::vector<RValue> args;  // after the grid id
        double expected;
    };
    // The text cell counts neither in a sum nor in the number of cells averaged: column 2 holds
    // 20, 21 and "x", so its mean is 41 / 2 = 20.5 and not 41 / 3. The disk around (2, 2) likewise
    // averages 12 and 21 to 16.5. A position search that finds nothing gives -1, which cannot be a
    // real column or row.
    const Case cases[] = {
        {"ds_grid_get_sum", {Real(0), Real(0), Real(1), Real(1)}, 22},
        {"ds_grid_get_max", {Real(0), Real(0), Real(1), Real(2)}, 12},
        {"ds_grid_get_min", {Real(1), Real(0), Real(2), Real(1)}, 10},
        {"ds_grid_get_mean", {Real(2), Real(0), Real(2), Real(2)}, 20.5},
        {"ds_grid_get_disk_sum", {Real(0), Real(0), Real(1)}, 11},
        {"ds_grid_get_disk_max", {Real(0), Real(0), Real(1)}, 10},
        {"ds_grid_get_disk_min", {Real(1), Real(1), Real(1)}, 1},
        {"ds_grid_get_disk_mean", {Real(2), Real(2), Real(1)}, 16.5},
        {"ds_grid_value_exists", {Real(0), Real(0), Real(2), Real(2), Real(21)}, 1},
        {"ds_grid_value_exists", {Real(0), Real(0), Real(1), Real(1), Real(21)}, 0},
        {"ds_grid_value_x", {Real(0), Real(0), Real(2), Real(2), Real(21)}, 2},
        {"ds_grid_value_y", {Real(0), Real(0), Real(2), Real(2), Real(21)}, 1},
        {"ds_grid_value_x", {Real(0), Real(0), Real(2), Real(2), Real(99)}, -1},
        {"ds_grid_value_y", {Real(0), Real(0), Real(2), Real(2), Real(99)}, -1},
        {"ds_grid_value_disk_exists", {Real(1), Real(1), Real(1), Real(12)}, 1},
        {"ds_grid_value_disk_exists", {Real(1), Real(1), Real(1), Real(22)}, 0},
        {"ds_grid_value_disk_x", {Real(1), Real(1), Real(1), Real(21)}, 2},
        {"ds_grid_value_disk_y", {Real(1), Real(1), Real(1), Real(21)}, 1},
        {"ds_grid_value_disk_x", {Real(0), Real(0), Real(1), Real(22)}, -1},
        {"ds_grid_value_disk_y", {Real(0), Real(0), Real(1), Real(22)}, -1},
    };
    for (const Case& c : cases) {
        std::vector<RValue> args = {Real(g)};
        args.insert(args.end(), c.args.begin(), c.args.end());
        EXPECT_EQ(Num(c.name, args), c.expected) << c.name;
    }
    // Searches match strings too, and the stored "x" sits at (2, 2). The disk search after this
    // one has radius 0, so it looks at that cell alone.
    EXPECT_EQ(Num("ds_grid_value_x", {Real(g), Real(0), Real(0), Real(2), Real(2), String("x")}), 2);
    EXPECT_EQ(Num("ds_grid_value_disk_y", {Real(g), Real(2), Real(2), Real(0), String("x")}), 2);
}

TEST_F(PriorityGridBuiltinsTest, ShuffleSortWriteAndRead) {
    const double g = Numbered(2, 4);
    // The direction flag is passed as a boolean here and as the number 1 below, so both kinds are
    // covered. Each row keeps its pair, for example 3 with 13, which shows that cells of one row
    // move together.
    Call("ds_grid_sort", {Real(g), Real(0), Bool(false)});
    EXPECT_EQ(Cells(g), "3,13|2,12|1,11|0,10") << "descending by column 0, whole rows";
    Call("ds_grid_sort", {Real(g), Real(1), Real(1)});
    EXPECT_EQ(Cells(g), "0,10|1,11|2,12|3,13");

    const std::string text = Text("ds_grid_write", {Real(g)});
    // The targets of the read and of the copy start at 1 x 1, so matching the 2 x 4 grid requires
    // them to take over its size as well as its cells.
    const double copy = Num("ds_grid_create", {Real(1), Real(1)});
    Call("ds_grid_read", {Real(copy), String(text.c_str())});
    EXPECT_EQ(Cells(copy), Cells(g));
    const double other = Num("ds_grid_create", {Real(1), Real(1)});
    Call("ds_grid_copy", {Real(other), Real(g)});
    EXPECT_EQ(Cells(other), Cells(g));

    // A fixed seed keeps the outcome repeatable; with a free one the shuffle could now and then
    // give back the same order and fail the comparison.
    Random_Seed(7);
    Call("ds_grid_shuffle", {Real(g)});
    EXPECT_NE(Cells(g), Cells(copy)) << "seed 7 moves some cell";
    // Covers all eight cells, so both sides come to 0 + 1 + 2 + 3 + 10 + 11 + 12 + 13 = 52
    // wherever the shuffle put them.
    EXPECT_EQ(Num("ds_grid_get_sum", {Real(g), Real(0), Real(0), Real(1), Real(3)}),
              Num("ds_grid_get_sum", {Real(copy), Real(0), Real(0), Real(1), Real(3)}))
        << "the same values";
}

TEST_F(PriorityGridBuiltinsTest, AStoredObjectMakesTheGridProxyOnceAndTheRootStackIsBalanced) {
    const double g = Num("ds_grid_create", {Real(2), Real(2)});
    // Looks up the native object behind the script id, since the proxy cannot be seen through the
    // built-ins.
    CDS_Grid* grid = DsGridTable().Get(static_cast<int64_t>(g));
    ASSERT_NE(grid, nullptr);
    Call("ds_grid_set", {Real(g), Real(0), Real(0), String("no object")});
    // Storing a string must not create a proxy; it appears with the first array or struct.
    EXPECT_EQ(grid->Proxy(), nullptr);
    // Taken before any object is stored. Every later store has to bring the root stack back to
    // this depth, so a push without its matching pop shows up at once.
    const int depth = g_GCRootStack.count;
    struct Case {
        const char* what;
        RValue (*make)();
    };
    const Case cases[] = {
        {"array (kind 2)", [] { return Array({Real(1)}); }},
        {"struct (kind 6)", [] { return Struct(); }},
    };
    DS_GCProxy* first = nullptr;
    for (const Case& c : cases) {
        RValue value = c.make();
        Call("ds_grid_set", {Real(g), Real(1), Real(0), value});
        ASSERT_NE(grid->Proxy(), nullptr) << c.what;
        EXPECT_EQ(grid->Proxy()->m_dsKind, kDsKindGrid);
        // The array case sets this and the struct case is compared with it, so a second proxy made
        // for the same grid would be caught.
        if (!first) first = grid->Proxy();
        EXPECT_EQ(grid->Proxy(), first) << c.what << ": one proxy";
        EXPECT_EQ(g_GCRootStack.count, depth) << c.what;
    }
    // The third kind is stored through the entry point for compiled code and not through
    // ds_grid_set, so that path is held to the same two rules: keep the existing proxy and leave
    // the root stack level.
    RValue accessor = Of(kValueAccessor, 0);
    DsGrid_SetValue(static_cast<int>(g), 1, 1, &accessor);
    EXPECT_EQ(grid->Proxy(), first);
    EXPECT_EQ(g_GCRootStack.count, depth);
}

TEST_F(PriorityGridBuiltinsTest, ReleaseModeBindsTheFastHandlersAndBack) {
    EXPECT_EQ(HandlerOf("ds_grid_set"), F_DsGridSet) << "InitDSFunctions starts with the checking forms";
    EXPECT_EQ(HandlerOf("ds_grid_get"), F_DsGridGet);
    // False selects the fast forms: it clears the global flag and rebinds both names, and the
    // checks below look at each of these effects.
    Runner_SetReleaseMode(false);
    EXPECT_FALSE(ErrorChecking);
    EXPECT_EQ(HandlerOf("ds_grid_set"), F_DsGridSetUnchecked);
    EXPECT_EQ(HandlerOf("ds_grid_get"), F_DsGridGetUnchecked);

    // The fast forms still never touch a cell outside the grid, and a dead id raises nothing.
    const double g = Num("ds_grid_create", {Real(5), Real(5)});
    Call("ds_grid_set", {Real(g), Real(4), Real(4), Real(3)});
    EXPECT_EQ(Num("ds_grid_get", {Real(g), Real(4), Real(4)}), 3);
    struct Case {
        double id, x, y;
        const char* set_line;
    };
    // The first three rows miss a live grid: one past the right edge, one before the left edge,
    // and a hugely negative y that must be refused and printed in full. The last two use dead ids,
    // which the fast form reports on the console as a grid of size [0,0].
    const Case cases[] = {
        {g, 5, 0, "Grid 0, index out of bounds writing [5,0] - size is [5,5]\n"},
        {g, -1, 0, "Grid 0, index out of bounds writing [-1,0] - size is [5,5]\n"},
        {g, 0, -2147483647, "Grid 0, index out of bounds writing [0,-2147483647] - size is [5,5]\n"},
        {3, 0, 0, "Grid 3, index out of bounds writing [0,0] - size is [0,0]\n"},
        {-1, 0, 0, "Grid -1, index out of bounds writing [0,0] - size is [0,0]\n"},
    };
    for (const Case& c : cases) {
        std::string error = "unset";
        EXPECT_EQ(ConsoleOf([&] {
                      error = Error("ds_grid_set", {Real(c.id), Real(c.x), Real(c.y), Real(9)});
                  }),
                  c.set_line);
        EXPECT_EQ(error, "");
        // Starts as a number, so undefined afterwards must have come from the call.
        RValue got = Real(1);
        ConsoleOf([&] { got = Call("ds_grid_get", {Real(c.id), Real(c.x), Real(c.y)}); });
        EXPECT_EQ(got.Kind(), kValueUndefined);
    }
    // The 3 stored at (4, 4) is the whole sum, so none of the refused writes of 9 reached a cell.
    EXPECT_EQ(Num("ds_grid_get_sum", {Real(g), Real(0), Real(0), Real(4), Real(4)}), 3);

    Runner_SetReleaseMode(true);
    EXPECT_EQ(HandlerOf("ds_grid_set"), F_DsGridSet);
    EXPECT_EQ(HandlerOf("ds_grid_get"), F_DsGridGet);
    // Id 3 gave just a console line with the fast form; with checking back on, the same write
    // raises the message again.
    EXPECT_EQ(Error("ds_grid_set", {Real(3), Real(0), Real(0), Real(1)}), kDead);
}

TEST_F(PriorityGridBuiltinsTest, CompiledCodeAccessorsFollowTheCheckingSwitch) {
    const int g = static_cast<int>(Num("ds_grid_create", {Real(2), Real(2)}));
    const RValue seven = Real(7);
    DsGrid_SetValue(g, 1, 1, &seven);
    RValue out = Undefined();
    // The getter returns the pointer it was given, so compiled code can use the call directly as
    // an operand.
    EXPECT_EQ(DsGrid_GetValue(&out, g, 1, 1), &out);
    EXPECT_EQ(out.real, 7);
    for (bool checking : {true, false}) {
        Runner_SetReleaseMode(checking);
        // On a live grid a cell outside the bounds behaves the same in both modes: a console line
        // and no write.
        EXPECT_EQ(ConsoleOf([&] { DsGrid_SetValue(g, -1, 0, &seven); }),
                  "Grid 0, index out of bounds writing [-1,0] - size is [2,2]\n");
        out = Real(1);
        EXPECT_EQ(ConsoleOf([&] { DsGrid_GetValue(&out, g, 0, 2); }),
                  "Grid 0, index out of bounds reading [0,2] - size is [2,2]\n");
        EXPECT_EQ(out.Kind(), kValueUndefined);
        // A dead id: the message while checking, else the console line.
        std::string error = "unset";
        // The two captures are nested so that a single call yields both the raised message and the
        // console text. In each mode exactly one of them is filled.
        const std::string console =
            ConsoleOf([&] { error = ErrorOf([&] { DsGrid_SetValue(5, 0, 0, &seven); }); });
        EXPECT_EQ(error, checking ? kDead : "") << checking;
        EXPECT_EQ(console, checking ? "" : "Grid 5, index out of bounds writing [0,0] - size is [0,0]\n");
        // Set back to a number so that the last check shows the getter writing undefined for a
        // dead id, even when it also raises the error.
        out = Real(1);
        ConsoleOf([&] { error = ErrorOf([&] { DsGrid_GetValue(&out, 5, 0, 0); }); });
        EXPECT_EQ(error, checking ? kDead : "");
        EXPECT_EQ(out.Kind(), kValueUndefined);
    }
    // Only the 7 at (1, 1) is left in the sum, so the writes to x = -1 changed nothing in either
    // mode.
    EXPECT_EQ(Num("ds_grid_get_sum", {Real(g), Real(0), Real(0), Real(1), Real(1)}), 7);
}

}  // namespace
