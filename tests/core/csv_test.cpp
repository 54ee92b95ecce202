#include "core/csv.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "core/hooks.h"
#include "data/data_install.h"
#include "save_area_fixture.h"

namespace {

// A grid as rows of cells; "<0>" marks a cell that kept the grid's initial value.
using Rows = std::vector<std::vector<std::string>>;

// The grid hooks as they were, put back when the scope ends.
class SavedGridHooks {
public:
    ~SavedGridHooks() {
        DsGrid_Create = create_;
        DsGrid_SetCellText = store_;
        DsGrid_Destroy = destroy_;
        DsGrid_GetSize = size_;
        DsGrid_GetCellText = cell_;
    }

private:
    decltype(DsGrid_Create) create_ = DsGrid_Create;
    decltype(DsGrid_SetCellText) store_ = DsGrid_SetCellText;
    decltype(DsGrid_Destroy) destroy_ = DsGrid_Destroy;
    decltype(DsGrid_GetSize) size_ = DsGrid_GetSize;
    decltype(DsGrid_GetCellText) cell_ = DsGrid_GetCellText;
};

// Files are looked up through the save area, then the bundle.
class CsvTest : public tessel_test::GameFilesTest {
protected:
    // The grids are the data module's, as after start-up.
    void SetUp() override {
        GameFilesTest::SetUp();
        Data_InstallHooks();
    }
    void TearDown() override {
        for (int id : made_) DsGrid_Destroy(id);
        GameFilesTest::TearDown();
    }
    SavedGridHooks saved_;
    int Keep(int id) {
        if (id >= 0) made_.push_back(id);
        return id;
    }
    int LoadText(const std::string& text) {
        // An exactly sized copy, so any read past the block is caught by the sanitizer build.
        std::vector<char> block(text.begin(), text.end());
        return Keep(CSV_LoadBlock(block.data(), block.size()));
    }
    static Rows Cells(int id) {
        int width = 0, height = 0;
        EXPECT_TRUE(DsGrid_GetSize(id, &width, &height));
        Rows rows(height, std::vector<std::string>(width));
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                const char* text = DsGrid_GetCellText(id, x, y);
                rows[y][x] = text ? text : "<0>";
            }
        return rows;
    }

    std::vector<int> made_;
};

TEST_F(CsvTest, FileWithAnEmptyLineAndAQuotedCommaGivesATwoByTwoGrid) {
    Put(SaveFile("table.csv"), "a,b\n\n1,\"x,y\"\n");
    const int id = Keep(CSV_Load("Table.CSV"));
    ASSERT_GE(id, 0);
    EXPECT_EQ(Cells(id), (Rows{{"a", "b"}, {"1", "x,y"}}));
}

TEST_F(CsvTest, TheSaveAreaCopyWinsOverTheBundledOne) {
    Put(BundleFile("levels/map.csv"), "bundled");
    const int from_bundle = Keep(CSV_Load("levels/map.csv"));
    ASSERT_GE(from_bundle, 0);
    EXPECT_EQ(Cells(from_bundle), (Rows{{"bundled"}}));

    Put(SaveFile("levels/map.csv"), "saved");
    const int from_save = Keep(CSV_Load("levels/map.csv"));
    ASSERT_GE(from_save, 0);
    EXPECT_EQ(Cells(from_save), (Rows{{"saved"}}));
}

TEST_F(CsvTest, EmptyAndMissingFilesGiveMinusOne) {
    Put(SaveFile("empty.csv"), "");
    Put(SaveFile("blank.csv"), "\r\n\n\r\r\n");
    EXPECT_EQ(CSV_Load("empty.csv"), -1);
    EXPECT_EQ(CSV_Load("blank.csv"), -1);
    EXPECT_EQ(CSV_Load("absent.csv"), -1);
    EXPECT_EQ(CSV_Load(nullptr), -1);
    EXPECT_EQ(CSV_LoadBlock(nullptr, 0), -1);
}

TEST_F(CsvTest, FieldRules) {
    struct Case {
        std::string text;
        Rows expected;
    };
    const Case cases[] = {
        {"p,q\"\"r", {{"p", "q\"r"}}},
        {"ab\"c,d", {{"abc", "d"}}},                       // a single stray quote disappears
        {"\"a\"\"b\",c", {{"a\"b", "c"}}},                 // doubled quote inside a quoted field
        {"\"x\",\"\"", {{"x", ""}}},                       // a quoted empty field
        {"a,,b,", {{"a", "", "b", ""}}},                   // empty fields count
        {"\"open,never closed", {{"open,never closed"}}},  // the line end ends the last field
        {"1,2.5,-3", {{"1", "2.5", "-3"}}},                // numbers stay text
        {"a,b\r\nc,d", {{"a", "b"}, {"c", "d"}}},          // a last line without terminator counts
        {"\r\r\n\na\n\n\r\nb\r", {{"a"}, {"b"}}},          // every run of CR and LF ends one line
        {"a,b,c\nd,e,f,g,h\ni", {{"a", "b", "c"}, {"d", "e", "f"}, {"i", "<0>", "<0>"}}},
        {"x\"y,z\"w", {{"xy", "z\"w"}}},  // a held quote waits for the next one on the line
        {std::string("a,b\0c\nd", 7), {{"a", "b"}, {"d", "<0>"}}},
    };
    for (const Case& c : cases) {
        const int id = LoadText(c.text);
        ASSERT_GE(id, 0) << c.text;
        EXPECT_EQ(Cells(id), c.expected) << c.text;
    }
    // A zero byte ends its line's text but not the line.
    const std::string with_zero("a,b\0junk,more\nc", 15);
    const int id = LoadText(with_zero);
    EXPECT_EQ(Cells(id), (Rows{{"a", "b"}, {"c", "<0>"}}));
}

// Grid services that count calls and can fail, standing in for the data module.
struct CountingGrid {
    static int creates, stores, destroys, fail_after;
    static int Create(int, int) { return ++creates, 41; }
    static bool Store(int, int, int, const char*) { return ++stores <= fail_after; }
    static void Destroy(int id) {
        EXPECT_EQ(id, 41);
        ++destroys;
    }
    static bool Size(int, int*, int*) { return false; }
    static const char* Cell(int, int, int) { return nullptr; }
    static void Install(int fail) {
        creates = stores = destroys = 0;
        fail_after = fail;
        DsGrid_Create = Create;
        DsGrid_SetCellText = Store;
        DsGrid_Destroy = Destroy;
        DsGrid_GetSize = Size;
        DsGrid_GetCellText = Cell;
    }
};
int CountingGrid::creates, CountingGrid::stores, CountingGrid::destroys, CountingGrid::fail_after;

TEST_F(CsvTest, AGridThatCannotBeFilledIsDestroyed) {
    CountingGrid::Install(3);
    EXPECT_EQ(CSV_LoadBlock("a,b\nc,d\n", 8), -1);
    EXPECT_EQ(CountingGrid::creates, 1);
    EXPECT_EQ(CountingGrid::destroys, 1);

    CountingGrid::Install(100);
    EXPECT_EQ(CSV_LoadBlock("a,b\nc,d,e\n", 10), 41);
    EXPECT_EQ(CountingGrid::stores, 4);  // the field beyond the width is dropped
    EXPECT_EQ(CountingGrid::destroys, 0);
}

// 65536 columns by 32769 lines is more cells than a grid can hold: refused before any grid exists.
TEST_F(CsvTest, AGridTooBigForTheContainerIsRefused) {
    std::string text(65535, ',');
    text += '\n';
    for (int i = 0; i < 32768; ++i) text += "x\n";
    CountingGrid::Install(1 << 30);
    EXPECT_EQ(CSV_LoadBlock(text.data(), text.size()), -1);
    EXPECT_EQ(CountingGrid::creates, 0);
}

TEST_F(CsvTest, ArbitraryBytesNeverReadPastTheBlock) {
    std::mt19937 rng(7);
    const char alphabet[] = {',', '"', '\r', '\n', '\0', 'a', 'b', '\xff'};
    for (int round = 0; round < 300; ++round) {
        std::string text(rng() % 64, ' ');
        for (char& c : text) c = alphabet[rng() % sizeof alphabet];
        const int id = LoadText(text);
        if (id >= 0) {
            int width = 0, height = 0;
            ASSERT_TRUE(DsGrid_GetSize(id, &width, &height));
            EXPECT_GE(width, 1);
            EXPECT_GE(height, 1);
        }
    }
}

}  // namespace

namespace {

// Before the data module installs its grids no grid can be made, and the reader says so.
TEST(CsvWithoutGrids, GivesMinusOne) {
    EXPECT_EQ(CSV_LoadBlock("a,b\n", 4), -1);
    EXPECT_EQ(DsGrid_Create(2, 2), -1);
}

}  // namespace
