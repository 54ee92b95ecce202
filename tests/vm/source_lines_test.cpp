// Code offsets to source lines: the line-table search, the text of a line cut to the buffer on a
// character boundary, and line numbers with "#line" directives; tables and texts that are short,
// unsorted or overlong are read only inside what holds them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/rvalue.h"
#include "core/vm_buffer.h"
#include "vm/source_lines.h"
#include "vm/vm_write_buffer.h"

namespace {

// A line table of {offset, position} pairs.
struct Table {
    explicit Table(const std::vector<uint32_t>& words) : buffer(16) {
        for (uint32_t w : words) buffer.Write(w);
    }
    VMWriteBuffer buffer;
};

// The source position a lookup of `offset` lands on, -1 for none.
int64_t PositionAt(const VMBuffer* table, uint32_t offset) {
    const LineTableEntry e = LineTable_Find(table, offset);
    return e ? static_cast<int64_t>(LineTableEntry_Position(e)) : -1;
}

TEST(LineTable, FindsTheLastPairNotAboveTheOffset) {
    Table sorted({4, 10, 12, 20, 12, 25, 40, 30});
    struct Case {
        uint32_t offset;
        int64_t position;
    };
    for (const Case& c : {Case{0, -1}, Case{3, -1}, Case{4, 10}, Case{11, 10}, Case{12, 25}, Case{39, 25},
                          Case{40, 30}, Case{100000, 30}})
        EXPECT_EQ(PositionAt(&sorted.buffer, c.offset), c.position) << c.offset;

    EXPECT_EQ(LineTable_Find(nullptr, 0), nullptr);
    Table empty({}), short_table({0});
    EXPECT_EQ(LineTable_Find(&empty.buffer, 0), nullptr);
    EXPECT_EQ(LineTable_Find(&short_table.buffer, 0), nullptr) << "less than one pair";
    // A trailing half pair is not read.
    Table ragged({0, 5, 8});
    EXPECT_EQ(PositionAt(&ragged.buffer, 100), 5);
    // Unsorted pairs give some pair of the table, never a read outside it.
    Table unsorted({0, 1, 50, 2, 10, 3, 5, 4});
    const LineTableEntry e = LineTable_Find(&unsorted.buffer, 20);
    ASSERT_NE(e, nullptr);
    EXPECT_GE(e, unsorted.buffer.m_pBuffer);
    EXPECT_LT(e, unsorted.buffer.m_pBuffer + unsorted.buffer.m_size);
}

// An entry pointing at a source position.
struct At {
    explicit At(uint32_t position) : table(16) {
        table.Write(0u);
        table.Write(position);
    }
    LineTableEntry entry() const { return LineTable_Find(&table, 0); }
    VMWriteBuffer table;
};

TEST(SourceLineText, TheLineHoldingThePosition) {
    const char* source = "first\nsecond line\n\n\xC3\xA9t\xC3\xA9\nlast";
    struct Case {
        uint32_t position;
        const char* text;
    };
    for (const Case& c : {
             Case{0, "first"}, Case{5, "first"}, Case{6, "second line"}, Case{17, "second line"},
             Case{18, ""},                                                  // an empty line
             Case{19, "\xC3\xA9t\xC3\xA9"}, Case{21, "\xC3\xA9t\xC3\xA9"},  // positions count characters
             Case{23, "last"}, Case{26, "last"}, Case{1000, "last"},  // past the text: its last character
         })
        EXPECT_STREQ(SourceLine_GetText(At(c.position).entry(), source), c.text) << c.position;
    EXPECT_STREQ(SourceLine_GetText(nullptr, source), "<unknown source line>");
    EXPECT_STREQ(SourceLine_GetText(At(0).entry(), nullptr), "<unknown source line>");
    EXPECT_STREQ(SourceLine_GetText(At(0).entry(), ""), "");
}

TEST(SourceLineText, LongLinesAreCutAt255BytesOnACharacterBoundary) {
    const std::string ascii = "x\n" + std::string(300, 'a');
    EXPECT_EQ(std::string(SourceLine_GetText(At(2).entry(), ascii.c_str())), std::string(255, 'a'));
    // 127 two-byte characters fill 254 bytes; the 128th would need byte 256.
    std::string wide;
    for (int i = 0; i < 200; ++i) wide += "\xC3\xA9";
    const std::string got = SourceLine_GetText(At(0).entry(), wide.c_str());
    EXPECT_EQ(got.size(), 254u);
    EXPECT_EQ(got, wide.substr(0, 254));
}

TEST(SourceLineNumber, LinesAndDirectives) {
    // Line 3 is a directive after one leading character: it has number 40 and name f.
    const char* source = "a\nb\n #line f 40\nc\nd";
    struct Case {
        uint32_t position;
        int32_t line;
        const char* name;  // null: none known
    };
    for (const Case& c : {
             Case{0, 1, nullptr}, Case{1, 2, nullptr},  // the line feed opens the next line's entry
             Case{2, 2, nullptr}, Case{4, 40, "f"}, Case{10, 40, "f"}, Case{15, 41, "f"}, Case{17, 42, "f"},
             Case{18, 42, "f"}, Case{999, 42, "f"},  // past the text: its last character
         }) {
        RValue name = RValue_Undefined();
        EXPECT_EQ(SourceLine_GetNumber(At(c.position).entry(), source, &name), c.line) << c.position;
        if (c.name) {
            EXPECT_STREQ(RValue_StringText(&name), c.name) << c.position;
        } else {
            EXPECT_EQ(name.Kind(), kValueUndefined) << c.position;
        }
        RValue_Free(&name);
    }
    EXPECT_EQ(SourceLine_GetNumber(nullptr, source, nullptr), -1);
    EXPECT_EQ(SourceLine_GetNumber(At(0).entry(), nullptr, nullptr), -1);
    EXPECT_EQ(SourceLine_GetNumber(At(0).entry(), "", nullptr), -1) << "an empty text has no line";
    EXPECT_EQ(SourceLine_GetNumber(At(0).entry(), "only", nullptr), 1);
}

TEST(SourceLineNumber, DirectivesThatOverflowOrEndTheText) {
    struct Case {
        const char* source;
        uint32_t position;
        int32_t line;
        const char* name;
    };
    for (const Case& c : {
             Case{"a\n.#line big 99999999999999\nz", 3, 2147483647, "big"},  // clamped
             Case{"a\n.#line big 99999999999999\nz", 30, 2147483647, "big"},
             Case{"a\n.#line g 7", 5, 7, "g"},  // on the last line
             Case{"a\n.#line name_to_the_end", 5, 0, "name_to_the_end"},
             Case{"a\n#line h 9\nb", 12, 3, nullptr},  // no leading character: not a directive
             Case{"a\n.#line  5\nb", 4, 5, nullptr},   // no name
         }) {
        RValue name = RValue_Undefined();
        EXPECT_EQ(SourceLine_GetNumber(At(c.position).entry(), c.source, &name), c.line) << c.source;
        if (c.name) {
            EXPECT_STREQ(RValue_StringText(&name), c.name) << c.source;
        }
        RValue_Free(&name);
    }
}

}  // namespace
