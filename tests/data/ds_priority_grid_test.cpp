// The priority queue and the grid: extremes and removals, texts, geometry of regions and disks,
// cell operations, resizing, sorting, shuffling and the mixed-kind warnings.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/error_checking.h"
#include "core/random.h"
#include "core/stream.h"
#include "data/ds_gc_proxy.h"
#include "data/ds_grid.h"
#include "data/ds_priority.h"
#include "ds_tables_fixture.h"

namespace {

using namespace data_test;

// Drives the queue and grid classes directly and compares sizes, cells, serialised hex and console
// output with exact values. Strings come back through this helper, which turns null or a
// non-string into a marker, so a wrong kind shows up as a readable mismatch. Grid tests usually
// fill a grid so that a value names its own position, run one operation and read the cells back.
// Out parameters can own a string, so they are freed before being reused. Error checking and the
// random generator are process-wide state, so a test that needs a given setting or seed sets it
// itself.
std::string Text(const RValue* value) {
    return value && value->Kind() == kValueString ? RValue_StringText(value) : "<not a string>";
}

using PriorityTest = DsTablesTest;

TEST_F(PriorityTest, TheFirstOfEqualPrioritiesWinsAndARemovalMovesTheLastEntry) {
    CDS_Priority queue;
    Held a(String("a")), b(String("b")), c(String("c"));
    queue.Add(a, Real(2));
    queue.Add(b, Real(1));
    queue.Add(c, Real(1));
    // b and c share priority 1, and b was added first, so the search must keep the earlier entry
    // on a tie.
    EXPECT_EQ(Text(queue.FindMin()), "b");
    EXPECT_EQ(Text(queue.FindMax()), "a");
    RValue out = Undefined();
    // The removed value is handed to out, which then holds its own reference; that is why it is
    // freed below.
    queue.DeleteMin(&out);
    EXPECT_EQ(Text(&out), "b");
    RValue_Free(&out);
    EXPECT_EQ(queue.Size(), 2);
    EXPECT_EQ(Text(queue.FindMin()), "c");

    CDS_Priority close;
    close.Add(Real(10), Real(1.000000001));
    close.Add(Real(20), Real(1));
    // The priorities 1.000000001 and 1 differ by 1e-9 and count as equal, so both searches return
    // the first entry, 10. An exact comparison would give 20 as the minimum.
    EXPECT_EQ(close.FindMin()->real, 10);
    EXPECT_EQ(close.FindMax()->real, 10);
}

TEST_F(PriorityTest, AnEmptyQueueGivesNullAndTheNumberZero) {
    CDS_Priority queue;
    EXPECT_EQ(queue.FindMin(), nullptr);
    EXPECT_EQ(queue.FindMax(), nullptr);
    // Starting from a string shows that an empty queue still overwrites out, and with the number 0
    // rather than undefined.
    RValue out = String("old");
    queue.DeleteMax(&out);
    EXPECT_EQ(out.Kind(), kValueNumber);
    EXPECT_EQ(out.real, 0);
    EXPECT_TRUE(queue.Empty());
}

TEST_F(PriorityTest, ValueOperationsActOnTheFirstEqualValue) {
    CDS_Priority queue;
    // Entry i holds the value i % 2 at priority i, so the value 1 sits at priorities 1, 3, 5 up to
    // 19 and the value 0 at the even ones.
    for (int i = 0; i < 20; ++i) queue.Add(Real(i % 2), Real(i));  // grows past 16
    EXPECT_EQ(queue.Size(), 20);
    EXPECT_EQ(queue.ValueCapacity(), 32);
    // Just entry 1 moves from priority 1 to -5; the later entries with value 1 keep theirs. That
    // makes -5 the lowest priority, below the 0 of entry 0.
    queue.ChangePriority(Real(1), Real(-5));
    EXPECT_EQ(queue.FindPriority(Real(1))->real, -5);
    EXPECT_EQ(queue.FindMin()->real, 1);
    EXPECT_EQ(queue.FindPriority(Real(7)), nullptr);
    queue.DeleteValue(Real(0));  // entry 0 goes; the last entry (1, 19) takes its place
    EXPECT_EQ(queue.Size(), 19);
    EXPECT_EQ(queue.FindMax()->real, 1);
    // The moved entry now stands at index 0, ahead of the one with priority -5, so the first match
    // for the value 1 reports 19.
    EXPECT_EQ(queue.FindPriority(Real(1))->real, 19);
    // The value 7 was never added, so nothing is removed and no other entry moves.
    queue.DeleteValue(Real(7));
    EXPECT_EQ(queue.Size(), 19);
}

TEST_F(PriorityTest, TheTextHoldsTheCountThePrioritiesThenTheValues) {
    CDS_Priority queue;
    Held v(String("v"));
    queue.Add(v, Real(2));
    queue.Add(Real(9), Real(1));
    const std::string text = TakeText(queue.WriteText());
    // Integers are eight hex digits, lowest byte first. After the id comes the count 2, then both
    // priorities (2 and 1) in order of adding, then both values ("v" and 9) in the same order.
    // Each item starts with its kind.
    EXPECT_EQ(text,
              "F7010000"
              "02000000"
              "000000000000000000000040"
              "00000000000000000000F03F"
              "010000000100000076"
              "000000000000000000002240");
    CDS_Priority read;
    ASSERT_TRUE(read.ReadText(text.c_str(), false));
    EXPECT_EQ(read.Size(), 2);
    // Checking both extremes shows that each value was paired with its own priority again: 9 with
    // 1 and "v" with 2.
    EXPECT_EQ(read.FindMin()->real, 9);
    EXPECT_EQ(Text(read.FindMax()), "v");

    CDS_Priority copy;
    copy.CopyFrom(&read);
    EXPECT_EQ(copy.Size(), 2);
    EXPECT_EQ(Text(copy.FindMax()), "v");
    // A null source is accepted and empties the target.
    copy.CopyFrom(nullptr);
    EXPECT_TRUE(copy.Empty());

    // Refused texts leave the queue as it was.
    std::string huge = text;
    // Characters 8 to 15 are the count field. FFFFFF7F is 2147483647, far more entries than the
    // remaining bytes can hold; FEFFFFFF below is -2.
    huge.replace(8, 8, "FFFFFF7F");
    std::string negative = text;
    negative.replace(8, 8, "FEFFFFFF");
    for (const std::string& refused : {std::string("93010000"), huge, negative}) {
        EXPECT_FALSE(read.ReadText(refused.c_str(), false)) << refused;
        EXPECT_EQ(read.Size(), 2);
    }
}

// Both helpers walk x on the outside and y on the inside, so lists of expected cells must be
// written column by column.
class GridTest : public DsTablesTest {
protected:
    // A grid whose cell (x, y) holds x * 10 + y.
    static void Number(CDS_Grid& grid) {
        // Values stay unique only while the height is at most 10; in a taller grid cells (0, 10)
        // and (1, 0) would both hold 10.
        for (int32_t x = 0; x < grid.Width(); ++x)
            for (int32_t y = 0; y < grid.Height(); ++y) grid.SetCell(x, y, Real(x * 10 + y));
    }
    // The cells a walk touched, as x * 10 + y, read back from a grid that was filled with 0 and
    // had 1 applied by the walk.
    static std::vector<int> Touched(CDS_Grid& grid) {
        std::vector<int> cells;
        for (int32_t x = 0; x < grid.Width(); ++x)
            for (int32_t y = 0; y < grid.Height(); ++y)
                if (grid.Cell(x, y)->real != 0) cells.push_back(x * 10 + y);
        return cells;
    }
};

TEST_F(GridTest, TheTextRunsColumnByColumn) {
    CDS_Grid grid(3, 2);
    Number(grid);
    const std::string text = TakeText(grid.WriteText());
    CStream stream(0);
    stream.ConvertFromString(text.c_str());
    // The fields are the id 603, then width before height. Each cell follows as a kind, 0 for a
    // number, and a double.
    EXPECT_EQ(stream.ReadInteger(), 603);
    EXPECT_EQ(stream.ReadInteger(), 3);
    EXPECT_EQ(stream.ReadInteger(), 2);
    std::vector<int> order;
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(stream.ReadInteger(), 0);
        order.push_back(static_cast<int>(stream.ReadDouble()));
    }
    // y runs fastest: (0,0), (0,1), (1,0) and so on. Swapping the loops in the writer would give
    // 0, 10, 20, 1, 11, 21.
    EXPECT_EQ(order, (std::vector<int>{0, 1, 10, 11, 20, 21}));

    // Starting at 1 by 1 makes the read replace the size as well as the cells.
    CDS_Grid read(1, 1);
    ASSERT_TRUE(read.ReadText(text.c_str(), false));
    EXPECT_EQ(read.Width(), 3);
    EXPECT_EQ(read.Cell(2, 1)->real, 21);

    // Refused: other ids, negative sizes, more cells than the bytes left.
    std::string negative = text;
    negative.replace(8, 8, "FFFFFFFF");
    std::string huge = text;
    // Sixteen digits cover width and height, each becoming 65535. Their product, 4294836225, would
    // wrap to -131071 in a signed 32-bit integer, so the cell count has to be worked out more
    // widely before it is compared with the bytes left.
    huge.replace(8, 16, "FFFF0000FFFF0000");
    for (const std::string& refused : {std::string("2F010000"), negative, huge}) {
        EXPECT_FALSE(read.ReadText(refused.c_str(), false)) << refused;
        EXPECT_EQ(read.Width(), 3);
        EXPECT_EQ(read.Cell(2, 1)->real, 21);
    }
}

TEST_F(GridTest, ApplyAtOutsideTheGridPrintsAndChangesNothing) {
    CDS_Grid grid(5, 5);
    // Valid x runs from 0 to 4, so 5 is the first position outside. The 7 is the grid number
    // passed in, and its one use here is in the message.
    const std::string printed = ConsoleOf([&] { grid.ApplyAt(7, kDsOpSet, 5, 0, Real(1)); });
    EXPECT_EQ(printed, "Grid 7, index out of bounds writing [5,0] - size is [5,5]\n");
    // The last valid cell starts at 0, so adding 3 leaves 3.
    grid.ApplyAt(7, kDsOpAdd, 4, 4, Real(3));
    EXPECT_EQ(grid.Cell(4, 4)->real, 3);
}

TEST_F(GridTest, RegionsAndDisksCoverTheirClippedCells) {
    // The operation is a plain function pointer, so the lambdas in the table cannot capture
    // anything.
    struct Case {
        const char* name;
        void (*apply)(CDS_Grid&);
        std::vector<int> cells;
    };
    // On a 3 by 3 grid the corners 4,4 and 1,1 are put in order and cut to 1..2 on both axes. The
    // disk of radius 1 around (1,1) includes cells at distance exactly 1 but not the corners, at
    // about 1.41. The far disk has a centre no 32-bit integer can hold and must still come out as
    // no cells.
    const Case cases[] = {
        {"region 4,4,1,1",
         [](CDS_Grid& g) { g.ApplyRegion(kDsOpSet, 4, 4, 1, 1, Real(1)); },
         {11, 12, 21, 22}},
        {"region outside", [](CDS_Grid& g) { g.ApplyRegion(kDsOpSet, 5, 5, 9, 9, Real(1)); }, {}},
        {"disk 1,1,1", [](CDS_Grid& g) { g.ApplyDisk(kDsOpSet, Real(1), 1, 1, 1); }, {1, 10, 11, 12, 21}},
        {"disk far away", [](CDS_Grid& g) { g.ApplyDisk(kDsOpSet, Real(1), 1e30, -1e30, 2); }, {}},
    };
    for (const Case& c : cases) {
        CDS_Grid grid(3, 3);
        c.apply(grid);
        EXPECT_EQ(Touched(grid), c.cells) << c.name;
    }
}

TEST_F(GridTest, GridRegionsCopyOntoThemselvesAndClipNegativeCorners) {
    CDS_Grid row(3, 1);
    Held a(String("a")), b(String("b")), c(String("c"));
    row.SetCell(0, 0, a);
    row.SetCell(1, 0, b);
    row.SetCell(2, 0, c);
    // Cells 0 and 1 are copied to 1 and 2 of the same row. Copying left to right in place would
    // read cell 1 after it had become "a" and give "aaa".
    row.ApplyGridRegion(kDsOpSet, row, 0, 0, 1, 0, 1, 0);
    EXPECT_EQ(Text(row.Cell(0, 0)) + Text(row.Cell(1, 0)) + Text(row.Cell(2, 0)), "aab");

    CDS_Grid source(2, 1), target(8, 1);
    source.SetCell(0, 0, Real(1));
    source.SetCell(1, 0, Real(2));
    // The source columns -2..1 are cut to 0..1, while the target still starts at 5. Shifting the
    // target along with the cut corner would put the first value at 7 and lose the second.
    target.ApplyGridRegion(kDsOpSet, source, -2, 0, 1, 0, 5, 0);
    EXPECT_EQ(target.Cell(5, 0)->real, 1);
    EXPECT_EQ(target.Cell(6, 0)->real, 2);
    EXPECT_EQ(target.Cell(7, 0)->real, 0);
    EXPECT_EQ(target.Cell(4, 0)->real, 0);
}

TEST_F(GridTest, ApplyOpFollowsTheKindsOfBothSides) {
    struct Case {
        int32_t op;
        RValue destination, source;
        const char* text;  // expected string, or null for a number
        double real;
    };
    // Adding takes over the source when the kinds differ: "ab" plus 3 gives 3, and 3 plus "x"
    // gives "x". Multiplying a string leaves it alone, and so does the unknown operation 9.
    const Case cases[] = {
        {kDsOpAdd, String("ab"), String("cd"), "abcd", 0}, {kDsOpAdd, String("ab"), Real(3), nullptr, 3},
        {kDsOpMultiply, String("ab"), Real(2), "ab", 0},   {kDsOpAdd, Real(3), Real(2), nullptr, 5},
        {kDsOpAdd, Real(3), String("x"), "x", 0},          {kDsOpMultiply, Int32(3), Bool(true), nullptr, 3},
        {kDsOpSet, Real(3), String("s"), "s", 0},          {9, Real(3), Real(4), nullptr, 3},
    };
    for (const Case& c : cases) {
        Held destination(c.destination), source(c.source);
        DsApplyOp(c.op, &destination.value, &source.value);
        if (c.text) {
            EXPECT_EQ(Text(&destination.value), c.text);
        } else {
            // Int32 and Bool operands also end as a plain number: 3 times true is stored as the
            // double 3.
            EXPECT_EQ(destination.value.Kind(), kValueNumber);
            EXPECT_EQ(destination.value.real, c.real);
        }
    }
}

TEST_F(GridTest, AStringAddKeeps1023BytesAndSaysSo) {
    Held destination(String(std::string(1000, 'a').c_str())), source(String(std::string(100, 'b').c_str()));
    const std::string printed = ConsoleOf([&] { DsApplyOp(kDsOpAdd, &destination.value, &source.value); });
    // 1000 + 100 bytes exceed the limit, so 1023 - 1000 = 23 of the b's survive.
    EXPECT_EQ(std::string(RValue_StringText(&destination.value)),
              std::string(1000, 'a') + std::string(23, 'b'));
    EXPECT_NE(printed.find("1023"), std::string::npos);
}

TEST_F(GridTest, SumsMeansAndSearches) {
    CDS_Grid grid(3, 1);
    Held x(String("x"));
    grid.SetCell(0, 0, Real(1));
    grid.SetCell(1, 0, x);
    grid.SetCell(2, 0, Real(3));
    RValue out = Undefined();
    // The string is left out of both the sum and the divisor: (1 + 3) / 2 = 2. Dividing by all
    // three cells would give 1.33.
    grid.GetMean(&out, 0, 0, 2, 0);
    EXPECT_EQ(out.real, 2);
    grid.SetCell(1, 0, Bool(true));
    // A Bool does count, as 1, so the sum is 1 + 1 + 3 = 5.
    grid.GetSum(&out, 0, 0, 2, 0);
    EXPECT_EQ(out.real, 5);
    grid.GetSum(&out, 5, 5, 9, 9);
    EXPECT_EQ(out.real, 0);

    grid.SetCell(1, 0, Real(3));
    grid.ValueX(&out, 0, 0, 2, 0, Real(3));
    EXPECT_EQ(out.real, 1);  // the first of the two
    grid.ValueExists(&out, 0, 0, 2, 0, Real(4));
    EXPECT_EQ(out.real, 0);
    // Radius 5 covers the whole row, yet 4 is not in it; a failed position search gives -1.
    grid.ValueDiskY(&out, Real(4), 1, 0, 5);
    EXPECT_EQ(out.real, -1);
    // All three cells lie within distance 1 of (1,0), giving 1 + 3 + 3 = 7. The radius of 0.5
    // below reaches just its own cell.
    grid.GetDiskSum(&out, 1, 0, 1);
    EXPECT_EQ(out.real, 7);
    grid.GetDiskMean(&out, 2, 0, 0.5);
    EXPECT_EQ(out.real, 3);
}

TEST_F(GridTest, ExtremesPrintTheMixedKindWarningOncePerCallWhileCheckingIsOn) {
    CDS_Grid grid(4, 1);
    Held a(String("a")), b(String("b"));
    grid.SetCell(0, 0, Real(1));
    grid.SetCell(1, 0, a);
    grid.SetCell(2, 0, Real(2));
    grid.SetCell(3, 0, b);
    RValue out = Undefined();
    // GetDiskMax prints this same text, so one string serves both maximum calls; the two minimum
    // calls each have their own.
    const std::string max_warning =
        "Warning:: ds_grid_get_max called on grid with mix of strings and numerical values\n";
    // Numbers and strings alternate, so the kinds clash more than once during the walk. Comparing
    // the whole console output proves a single warning.
    EXPECT_EQ(ConsoleOf([&] { grid.GetMax(&out, 0, 0, 3, 0); }), max_warning);
    RValue_Free(&out);
    EXPECT_EQ(ConsoleOf([&] { grid.GetDiskMax(&out, 1, 0, 3); }), max_warning);
    RValue_Free(&out);
    EXPECT_EQ(ConsoleOf([&] { grid.GetMin(&out, 0, 0, 3, 0); }),
              "Warning:: ds_grid_get_min called on grid with mix of strings and numerical values\n");
    RValue_Free(&out);
    EXPECT_EQ(ConsoleOf([&] { grid.GetDiskMin(&out, 1, 0, 3); }),
              "Warning:: ds_grid_get_disk_min called on grid with mix of strings and numerical values\n");
    RValue_Free(&out);
    // This flag is global. It is set back right after the one silent call, or later tests would
    // miss their warnings.
    ErrorChecking = false;
    EXPECT_EQ(ConsoleOf([&] { grid.GetMax(&out, 0, 0, 3, 0); }), "");
    ErrorChecking = true;
    RValue_Free(&out);

    CDS_Grid numbers(3, 1);
    numbers.SetCell(0, 0, Real(2));
    numbers.SetCell(1, 0, Real(5));
    numbers.SetCell(2, 0, Real(5.000000001));
    out = Real(-1);
    numbers.GetMax(&out, 0, 0, 2, 0);
    // 5 and 5.000000001 count as equal, so the earlier cell is kept and the result is exactly 5.
    EXPECT_EQ(out.real, 5);  // the first of equal extremes
    numbers.GetMin(&out, 0, 0, 2, 0);
    EXPECT_EQ(out.real, 2);
    out = Real(-1);
    numbers.GetMin(&out, 7, 7, 9, 9);
    EXPECT_EQ(out.real, -1);  // nothing visited: left alone
}

TEST_F(GridTest, ResizeKeepsTheOverlapAndSetSizeKeepsOddSizes) {
    CDS_Grid grid(2, 2);
    Number(grid);
    // This cell lies in the row that the resize cuts off, so 99 must not turn up anywhere
    // afterwards.
    grid.SetCell(1, 1, Real(99));
    // Row 0 survives as 0 and 10, and the new third column is filled with 0.
    grid.Resize(3, 1);
    EXPECT_EQ(grid.Width(), 3);
    EXPECT_EQ(grid.Height(), 1);
    EXPECT_EQ(grid.Cell(0, 0)->real, 0);
    EXPECT_EQ(grid.Cell(1, 0)->real, 10);
    EXPECT_EQ(grid.Cell(2, 0)->real, 0);

    grid.SetSize(0, 5);
    EXPECT_EQ(grid.Width(), 0);
    EXPECT_EQ(grid.Height(), 5);
    EXPECT_EQ(grid.Cell(0, 0), nullptr);
    grid.Shuffle();  // nothing to swap
    // Both sizes are stored as given although there are no cells. Their product is +6, so a test
    // of the product alone would take the grid for a filled one.
    grid.SetSize(-2, -3);
    grid.Shuffle();
    EXPECT_EQ(grid.Width(), -2);
}

TEST_F(GridTest, AGridTooLargeForTheCellsIsReportedAndLeftEmpty) {
    // 65536 * 65536 is 2^32, which wraps to 0 in 32 bits. The sizes must drop to 0 too, or they
    // would describe cells that do not exist.
    CDS_Grid grid(65536, 65536);
    EXPECT_EQ(grid.Cell(0, 0), nullptr);
    EXPECT_EQ(grid.Width(), 0);
    EXPECT_EQ(grid.Height(), 0);
}

TEST_F(GridTest, SortRowsMovesWholeRowsAndIgnoresAColumnOutsideTheGrid) {
    CDS_Grid grid(2, 4);
    const double keys[] = {3, 1, 4, 2};
    for (int y = 0; y < 4; ++y) {
        grid.SetCell(0, y, Real(keys[y]));
        // Column 1 records the original row, which shows whether the rest of a row follows its
        // key.
        grid.SetCell(1, y, Real(y));
    }
    // The columns are 0 and 1, so sorting by column 2 has to leave the first key at 3.
    grid.SortRows(2, 1);
    EXPECT_EQ(grid.Cell(0, 0)->real, 3);
    grid.SortRows(0, 1);
    for (int y = 0; y < 4; ++y) EXPECT_EQ(grid.Cell(0, y)->real, y + 1);
    EXPECT_EQ(grid.Cell(1, 0)->real, 1);  // the row of key 1 came along
    // A negative second argument sorts downwards, which brings key 4 to the top.
    grid.SortRows(0, -1);
    EXPECT_EQ(grid.Cell(0, 0)->real, 4);

    // Mixed kinds end in some order of the same rows.
    Held s(String("s"));
    grid.SetCell(0, 1, s);
    grid.SetCell(0, 2, Undefined());
    grid.SortRows(0, 1);
    // No order is promised for mixed kinds, so just the sum of the row numbers, 6, is checked.
    double row_sum = 0;
    for (int y = 0; y < 4; ++y) row_sum += grid.Cell(1, y)->real;
    EXPECT_EQ(row_sum, 0 + 1 + 2 + 3);
}

TEST_F(GridTest, ShuffleDrawsFourNumbersPerStep) {
    CDS_Grid grid(3, 2);
    Number(grid);
    Random_Seed(42);
    grid.Shuffle();
    const uint32_t after_shuffle = Random_Next();
    Random_Seed(42);
    // Eight steps for each of the 6 cells make 48 steps, and at four draws each that is 192
    // numbers. The next draw matches only if the shuffle used exactly as many.
    for (int i = 0; i < 8 * 3 * 2 * 4; ++i) Random_Next();
    EXPECT_EQ(Random_Next(), after_shuffle);
    double sum = 0;
    for (int x = 0; x < 3; ++x)
        for (int y = 0; y < 2; ++y) sum += grid.Cell(x, y)->real;
    EXPECT_EQ(sum, 0 + 1 + 10 + 11 + 20 + 21);
}

TEST_F(GridTest, AStructInACellMakesTheProxyAndTheGridMarksIt) {
    CDS_Grid grid(2, 2);
    RValue st = Struct();
    grid.SetCell(1, 1, st);
    ASSERT_NE(grid.Proxy(), nullptr);
    EXPECT_EQ(grid.Proxy()->m_dsKind, kDsKindGrid);
    CDS_Grid copy(1, 1);
    // The target grows from 1 by 1 to 2 by 2 and gets a proxy of its own, while the struct is
    // shared: both cells point to the same object.
    copy.CopyFrom(grid);
    EXPECT_NE(copy.Proxy(), nullptr);
    EXPECT_EQ(copy.Cell(1, 1)->obj, st.obj);
}

}  // namespace
