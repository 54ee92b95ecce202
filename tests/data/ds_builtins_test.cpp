// The stack, queue, list and map built-ins as scripts call them: through the registered table
// entry, with the arguments in an array and the result preset to undefined.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "core/arg_access.h"
#include "core/builtin_table.h"
#include "core/ref_array.h"
#include "core/thread.h"
#include "data/ds_builtins.h"
#include "data/ds_list.h"
#include "data/ds_lock.h"
#include "data/ds_map.h"
#include "ds_builtins_fixture.h"

namespace {

using namespace data_test;

// The text a built-in raises for an id that names no live structure. Error returns the whole
// message, or "" when nothing was raised, so comparing against this constant tells a dead id apart
// both from an argument error and from a silent return.
constexpr const char* kDead = "Data structure with index does not exist.";

// One expected table entry. Its place in kExpected matters as much as its content, because the
// registration test compares the two tables index by index.
struct Row {
    const char* name;
    // A count of -1 marks the built-ins that take a varying number of arguments, such as
    // ds_stack_push with its list of values. The fixture's Call passes its own argument count
    // straight to the handler, so these numbers don't limit what the other tests may pass.
    int32_t args;
};

// The registration order and argument counts of the ds_* built-ins.
const Row kExpected[] = {
    {"ds_set_precision", 1},
    {"ds_exists", 2},
    {"ds_stack_create", 0},
    {"ds_stack_destroy", 1},
    {"ds_stack_clear", 1},
    {"ds_stack_copy", 2},
    {"ds_stack_size", 1},
    {"ds_stack_empty", 1},
    {"ds_stack_push", -1},
    {"ds_stack_pop", 1},
    {"ds_stack_top", 1},
    {"ds_stack_write", 1},
    {"ds_stack_read", 2},
    {"ds_queue_create", 0},
    {"ds_queue_destroy", 1},
    {"ds_queue_clear", 1},
    {"ds_queue_copy", 2},
    {"ds_queue_size", 1},
    {"ds_queue_empty", 1},
    {"ds_queue_enqueue", -1},
    {"ds_queue_dequeue", 1},
    {"ds_queue_head", 1},
    {"ds_queue_tail", 1},
    {"ds_queue_write", 1},
    {"ds_queue_read", 2},
    {"ds_list_create", 0},
    {"ds_list_destroy", 1},
    {"ds_list_clear", 1},
    {"ds_list_copy", 2},
    {"ds_list_size", 1},
    {"ds_list_empty", 1},
    {"ds_list_add", -1},
    {"ds_list_insert", 3},
    {"ds_list_replace", 3},
    {"ds_list_delete", 2},
    {"ds_list_find_index", 2},
    {"ds_list_find_value", 2},
    {"ds_list_is_map", 2},
    {"ds_list_is_list", 2},
    {"ds_list_mark_as_list", 2},
    {"ds_list_mark_as_map", 2},
    {"ds_list_sort", 2},
    {"ds_list_shuffle", 1},
    {"ds_list_write", 1},
    {"ds_list_read", 2},
    {"ds_list_set", 3},
    {"ds_list_set_post", 3},
    {"ds_list_set_pre", 3},
    {"ds_map_create", 0},
    {"ds_map_destroy", 1},
    {"ds_map_clear", 1},
    {"ds_map_copy", 2},
    {"ds_map_size", 1},
    {"ds_map_empty", 1},
    {"ds_map_add", 3},
    {"ds_map_set", 3},
    {"ds_map_set_pre", 3},
    {"ds_map_set_post", 3},
    {"ds_map_add_list", 3},
    {"ds_map_add_map", 3},
    {"ds_map_replace", 3},
    {"ds_map_replace_list", 3},
    {"ds_map_replace_map", 3},
    {"ds_map_delete", 2},
    {"ds_map_exists", 2},
    {"ds_map_keys_to_array", -1},
    {"ds_map_values_to_array", -1},
    {"ds_map_find_value", 2},
    {"ds_map_is_map", 2},
    {"ds_map_is_list", 2},
    {"ds_map_find_previous", 2},
    {"ds_map_find_next", 2},
    {"ds_map_find_first", 1},
    {"ds_map_find_last", 1},
    {"ds_map_write", 1},
    {"ds_map_read", 2},
    {"ds_map_secure_save", 2},
    {"ds_map_secure_load", 1},
    {"ds_map_secure_load_buffer", 1},
    {"ds_map_secure_save_buffer", 2},
    {"ds_priority_create", 0},
    {"ds_priority_destroy", 1},
    {"ds_priority_clear", 1},
    {"ds_priority_copy", 2},
    {"ds_priority_size", 1},
    {"ds_priority_empty", 1},
    {"ds_priority_add", 3},
    {"ds_priority_change_priority", 3},
    {"ds_priority_find_priority", 2},
    {"ds_priority_delete_value", 2},
    {"ds_priority_delete_min", 1},
    {"ds_priority_find_min", 1},
    {"ds_priority_delete_max", 1},
    {"ds_priority_find_max", 1},
    {"ds_priority_write", 1},
    {"ds_priority_read", 2},
    {"ds_grid_create", 2},
    {"ds_grid_destroy", 1},
    {"ds_grid_copy", 2},
    {"ds_grid_resize", 3},
    {"ds_grid_width", 1},
    {"ds_grid_height", 1},
    {"ds_grid_clear", 2},
    {"ds_grid_set", 4},
    {"ds_grid_set_pre", 4},
    {"ds_grid_set_post", 4},
    {"ds_grid_add", 4},
    {"ds_grid_multiply", 4},
    {"ds_grid_set_region", 6},
    {"ds_grid_add_region", 6},
    {"ds_grid_multiply_region", 6},
    {"ds_grid_set_disk", 5},
    {"ds_grid_add_disk", 5},
    {"ds_grid_multiply_disk", 5},
    {"ds_grid_set_grid_region", 8},
    {"ds_grid_add_grid_region", 8},
    {"ds_grid_multiply_grid_region", 8},
    {"ds_grid_get", 3},
    {"ds_grid_get_sum", 5},
    {"ds_grid_get_max", 5},
    {"ds_grid_get_min", 5},
    {"ds_grid_get_mean", 5},
    {"ds_grid_get_disk_sum", 4},
    {"ds_grid_get_disk_max", 4},
    {"ds_grid_get_disk_min", 4},
    {"ds_grid_get_disk_mean", 4},
    {"ds_grid_value_exists", 6},
    {"ds_grid_value_x", 6},
    {"ds_grid_value_y", 6},
    {"ds_grid_value_disk_exists", 5},
    {"ds_grid_value_disk_x", 5},
    {"ds_grid_value_disk_y", 5},
    {"ds_grid_shuffle", 1},
    {"ds_grid_write", 1},
    {"ds_grid_read", 2},
    {"ds_grid_sort", 3},
};

// SetUp clears the table before InitDSFunctions runs, so index 0 is the first ds_* name and
// kExpected can be matched by position. A built-in that is added, dropped or moved needs the same
// change in kExpected.
TEST_F(DsBuiltinsTest, RegistersEveryNameInOrderWithItsCount) {
    constexpr int kCount = sizeof(kExpected) / sizeof(kExpected[0]);
    // Fatal on purpose: with a different count, the loop below would compare names with the wrong
    // rows.
    ASSERT_EQ(g_BuiltinTable.count, kCount);
    for (int i = 0; i < kCount; ++i) {
        EXPECT_STREQ(g_BuiltinTable.entries[i].name, kExpected[i].name) << i;
        EXPECT_EQ(g_BuiltinTable.entries[i].argumentCount, kExpected[i].args) << kExpected[i].name;
    }
    // The last name in the table is also called. No grid exists in this test, so reaching the
    // handler with grid 0 has to end in the dead-id message.
    EXPECT_EQ(Error("ds_grid_sort", {Real(0), Real(0), Real(1)}), kDead) << "every name has its handler";
}

// Fixes the order of checks inside a built-in: arguments are converted first, and the id is looked
// up afterwards.
TEST_F(DsBuiltinsTest, ArgumentsAreReadBeforeTheIdIsChecked) {
    // No list exists here, so an id lookup would fail as well. Getting another message, one that
    // names the built-in and the argument counted from 1, shows that the conversion failed first.
    const std::string message = Error("ds_list_size", {String("x")});
    EXPECT_NE(message, kDead);
    EXPECT_NE(message.find("ds_list_size argument 1"), std::string::npos) << message;
    const double s = Num("ds_stack_create", {});
    // Copying needs both stacks alive: s is live and 7 was never created, and the dead id is
    // refused in either position.
    EXPECT_EQ(Error("ds_stack_copy", {Real(s), Real(7)}), kDead);
    EXPECT_EQ(Error("ds_stack_copy", {Real(7), Real(s)}), kDead);
}

// With errors suppressed, a raising built-in returns normally, so the result it had set before the
// id check becomes visible. Without suppression the exception would leave Call and that result
// would be lost, hence RaisedSuppressed around the calls and r declared outside the lambdas.
TEST_F(DsBuiltinsTest, DeadIdsKeepThePresetResults) {
    EXPECT_EQ(Error("ds_list_size", {Real(3)}), kDead);
    RValue r;
    EXPECT_TRUE(RaisedSuppressed([&] { r = Call("ds_list_size", {Real(3)}); }));
    EXPECT_EQ(r.Kind(), kValueNumber);
    EXPECT_EQ(r.real, 0);
    // The fallback differs by built-in: 0 for a size or a failed add, -1 for a mark.
    EXPECT_TRUE(RaisedSuppressed([&] { r = Call("ds_list_mark_as_map", {Real(3), Real(0)}); }));
    EXPECT_EQ(r.real, -1);
    EXPECT_TRUE(RaisedSuppressed([&] { r = Call("ds_map_add", {Real(3), String("a"), Real(1)}); }));
    EXPECT_EQ(r.Kind(), kValueNumber);
    EXPECT_EQ(r.real, 0);
    // Here the handler leaves the result alone, so the undefined value that Call puts there comes
    // back.
    EXPECT_TRUE(RaisedSuppressed([&] { r = Call("ds_map_keys_to_array", {Real(3)}); }));
    EXPECT_EQ(r.Kind(), kValueUndefined);
    // The pre form answers with the value it was given, 3, even though there is no map 999 to
    // store it in.
    EXPECT_TRUE(RaisedSuppressed([&] { r = Call("ds_map_set_pre", {Real(999), String("a"), Real(3)}); }));
    EXPECT_EQ(r.Kind(), kValueNumber);
    EXPECT_EQ(r.real, 3);
}

TEST_F(DsBuiltinsTest, StacksAndQueues) {
    const double s = Num("ds_stack_create", {});
    // Values after the id are pushed from left to right, so 3 ends on top. The pop removes it, top
    // then reads 2 without removing it, and two values remain.
    Call("ds_stack_push", {Real(s), Real(1), Real(2), Real(3)});
    EXPECT_EQ(Num("ds_stack_pop", {Real(s)}), 3);
    EXPECT_EQ(Num("ds_stack_top", {Real(s)}), 2);
    EXPECT_EQ(Num("ds_stack_size", {Real(s)}), 2);
    // A push with nothing but the id is accepted and adds nothing.
    Call("ds_stack_push", {Real(s)});
    EXPECT_EQ(Num("ds_stack_size", {Real(s)}), 2);
    Call("ds_stack_clear", {Real(s)});
    EXPECT_EQ(Num("ds_stack_empty", {Real(s)}), 1);
    // Taking from an empty stack isn't an error: no message is raised and the result is undefined.
    EXPECT_EQ(Error("ds_stack_pop", {Real(s)}), "");
    EXPECT_EQ(Call("ds_stack_pop", {Real(s)}).Kind(), kValueUndefined);
    EXPECT_EQ(Call("ds_stack_top", {Real(s)}).Kind(), kValueUndefined);

    const double q = Num("ds_queue_create", {});
    // The queue runs the other way from the stack: 1 leaves first, head is then 2, the next to
    // leave, and tail is 3, the last one added.
    Call("ds_queue_enqueue", {Real(q), Real(1), Real(2), Real(3)});
    Call("ds_queue_enqueue", {Real(q)});
    EXPECT_EQ(Num("ds_queue_dequeue", {Real(q)}), 1);
    EXPECT_EQ(Num("ds_queue_head", {Real(q)}), 2);
    EXPECT_EQ(Num("ds_queue_tail", {Real(q)}), 3);
    EXPECT_EQ(Num("ds_queue_size", {Real(q)}), 2);
    Call("ds_queue_clear", {Real(q)});
    for (const char* name : {"ds_queue_dequeue", "ds_queue_head", "ds_queue_tail"})
        EXPECT_EQ(Call(name, {Real(q)}).Kind(), kValueUndefined) << name;

    // A second destroy of a stack or queue raises the dead-id message, unlike the lists and maps
    // in the next test.
    Call("ds_stack_destroy", {Real(s)});
    EXPECT_EQ(Error("ds_stack_destroy", {Real(s)}), kDead);
    Call("ds_queue_destroy", {Real(q)});
    EXPECT_EQ(Error("ds_queue_destroy", {Real(q)}), kDead);
}

// For lists and maps, an id that was handed out and then freed is told apart from one that never
// existed. Destroying the first kind again does nothing; the second kind raises.
TEST_F(DsBuiltinsTest, ListDestroyAndMapDestroyAreSilentForAFreedId) {
    const double l = Num("ds_list_create", {});
    const double m = Num("ds_map_create", {});
    Call("ds_list_destroy", {Real(l)});
    Call("ds_map_destroy", {Real(m)});
    EXPECT_EQ(Error("ds_list_destroy", {Real(l)}), "");
    EXPECT_EQ(Error("ds_map_destroy", {Real(m)}), "");
    // Just one list and one map were created, so 5 and -1 were never handed out.
    EXPECT_EQ(Error("ds_list_destroy", {Real(5)}), kDead);
    EXPECT_EQ(Error("ds_map_destroy", {Real(-1)}), kDead);
}

TEST_F(DsBuiltinsTest, ListFindValueReadsIdsAndPositionsAsTheirLow32Bits) {
    Num("ds_list_create", {});  // list 0 stays empty, so a wrong id reads nothing
    const double l = Num("ds_list_create", {});
    Call("ds_list_add", {Real(l), Real(10), Real(20), Real(30)});
    constexpr double k2To32 = 4294967296.0;
    // Here l is 1. The id l + 2^32 has low 32 bits of 1 and still finds list 1, and l - 2^32 does
    // the same. Position 2^32 + 2 becomes 2 and -2^32 becomes 0. Fractions are cut off, so 2.9
    // reads position 2 and id 1.5 reads list 1, while NaN counts as 0. Positions -1 and 3 lie
    // outside the three entries and give undefined.
    const struct {
        double id;
        double position;
        double expected;  // -1: undefined
    } cases[] = {
        {l, 2, 30}, {l + k2To32, 1, 20}, {l, k2To32 + 2, 30},   {l, 2.9, 30},        {l, -1, -1},
        {l, 3, -1}, {l, -k2To32, 10},    {l, std::nan(""), 10}, {l - k2To32, 0, 10}, {l + 0.5, 1, 20},
    };
    for (const auto& c : cases) {
        RValue r = Call("ds_list_find_value", {Real(c.id), Real(c.position)});
        // A negative number can stand for undefined because the list holds just 10, 20 and 30.
        if (c.expected < 0) {
            EXPECT_EQ(r.Kind(), kValueUndefined) << c.id << " " << c.position;
        } else {
            // Compares the raw kind field instead of Kind(), so a result with any extra bits in
            // that field would fail.
            EXPECT_EQ(r.kind, static_cast<uint32_t>(kValueNumber)) << c.id << " " << c.position;
            EXPECT_EQ(r.real, c.expected) << c.id << " " << c.position;
        }
    }
    // A result that holds a string is released before the entry is copied in.
    RValue result;
    // Call presets the result to undefined, so this case finds the handler and calls it directly,
    // with a result that already holds a string.
    RValue_InitString(&result, "old");
    result.flags = 0;
    RValue args[2] = {Real(l), Real(0)};
    int32_t id = -1;
    BuiltinHandler handler = nullptr;
    ASSERT_TRUE(Builtin_FindId("ds_list_find_value", &id));
    Builtin_GetById(id, nullptr, &handler, nullptr);
    handler(result, nullptr, nullptr, 2, args);
    EXPECT_EQ(result.kind, static_cast<uint32_t>(kValueNumber));
    EXPECT_EQ(result.real, 10);
}

TEST_F(DsBuiltinsTest, ListPositionsMarksAndSets) {
    const double l = Num("ds_list_create", {});
    Call("ds_list_add", {Real(l), Real(10), Real(20), Real(30)});
    Call("ds_list_add", {Real(l)});
    EXPECT_EQ(Num("ds_list_size", {Real(l)}), 3);
    EXPECT_EQ(Call("ds_list_find_value", {Real(l), Real(99)}).Kind(), kValueUndefined);
    EXPECT_EQ(Call("ds_list_is_map", {Real(l), Real(99)}).Kind(), kValueUndefined);
    // Marking returns the entry's own value, 10. It doesn't ask for a live map with that id, since
    // no map exists in this test.
    EXPECT_EQ(Num("ds_list_mark_as_map", {Real(l), Real(0)}), 10);
    RValue is_map = Call("ds_list_is_map", {Real(l), Real(0)});
    EXPECT_EQ(is_map.Kind(), kValueBool);
    EXPECT_EQ(is_map.real, 1);
    EXPECT_EQ(Call("ds_list_is_list", {Real(l), Real(0)}).real, 0);
    // The mark shows through ds_list_is_map but not in the value read back, whose raw kind is that
    // of a plain number.
    RValue plain = Call("ds_list_find_value", {Real(l), Real(0)});
    EXPECT_EQ(plain.kind, static_cast<uint32_t>(kValueNumber));
    EXPECT_EQ(plain.real, 10);
    EXPECT_EQ(Num("ds_list_find_index", {Real(l), Real(30)}), 2);
    EXPECT_EQ(Num("ds_list_find_index", {Real(l), Real(31)}), -1);

    const double two = Num("ds_list_create", {});
    Call("ds_list_add", {Real(two), Real(1), Real(2)});
    // Marking past the end returns -1 and, unlike ds_list_set, doesn't lengthen the list.
    EXPECT_EQ(Num("ds_list_mark_as_list", {Real(two), Real(5)}), -1);
    EXPECT_EQ(Num("ds_list_size", {Real(two)}), 2);

    // The plain set reports a negative index on the console and raises nothing, while the pre and
    // post forms raise an error. The 1 in the text is the list's id, as this is the second list
    // created.
    const std::string console = ConsoleOf([&] { Call("ds_list_set", {Real(two), Real(-1), Real(9)}); });
    EXPECT_EQ(console, "LIST 1 index is negative (-1)\n");
    EXPECT_EQ(Num("ds_list_size", {Real(two)}), 2);
    EXPECT_EQ(Error("ds_list_set_post", {Real(two), Real(-1), Real(9)}), "DS_LIST index is negative (-1)\n");
    EXPECT_EQ(Error("ds_list_set_pre", {Real(two), Real(-1), Real(9)}), "DS_LIST index is negative (-1)\n");
    // The post form returns the value that was there before, 2, and the pre form returns the one
    // just stored, 8.
    EXPECT_EQ(Num("ds_list_set_post", {Real(two), Real(1), Real(7)}), 2);
    EXPECT_EQ(Num("ds_list_set_pre", {Real(two), Real(1), Real(8)}), 8);
    EXPECT_EQ(Num("ds_list_find_value", {Real(two), Real(1)}), 8);

    const double empty = Num("ds_list_create", {});
    // Setting past the end grows the list: position 10 in an empty list makes 11 entries.
    Call("ds_list_set", {Real(empty), Real(10), Real(4)});
    EXPECT_EQ(Num("ds_list_size", {Real(empty)}), 11);
    EXPECT_EQ(Num("ds_list_find_value", {Real(empty), Real(10)}), 4);

    // The list starts as 1, 8. The insert gives 5, 1, 8, deleting position 2 gives 5, 1, and
    // replacing position 1 gives 5, 6. Sorting with 1 is ascending and keeps that order; a
    // descending sort would swap the two.
    Call("ds_list_insert", {Real(two), Real(0), Real(5)});
    Call("ds_list_delete", {Real(two), Real(2)});
    Call("ds_list_replace", {Real(two), Real(1), Real(6)});
    Call("ds_list_sort", {Real(two), Real(1)});
    EXPECT_EQ(Num("ds_list_find_value", {Real(two), Real(0)}), 5);
    EXPECT_EQ(Num("ds_list_find_value", {Real(two), Real(1)}), 6);
}

// A mark turns a stored number into ownership: clearing the list also destroys the map whose id
// the marked entry holds.
TEST_F(DsBuiltinsTest, ClearingAListDestroysTheMapItMarks) {
    const double l = Num("ds_list_create", {});
    const double m = Num("ds_map_create", {});
    Call("ds_list_add", {Real(l), Real(m)});
    Call("ds_list_mark_as_map", {Real(l), Real(0)});
    Call("ds_list_clear", {Real(l)});
    // The second argument picks the kind to look for, 1 for maps here. It matters because lists
    // and maps are numbered separately: both ids are 0 in this test, and list 0 is still alive on
    // the next line.
    EXPECT_EQ(Num("ds_exists", {Real(m), Real(1)}), 0);
    EXPECT_EQ(Num("ds_list_empty", {Real(l)}), 1);
}

TEST_F(DsBuiltinsTest, TextsRoundTripAndABadTextChangesNothing) {
    const double s = Num("ds_stack_create", {});
    const double q = Num("ds_queue_create", {});
    const double l = Num("ds_list_create", {});
    const double m = Num("ds_map_create", {});
    for (double v : {1.5, 2.0, 3.0}) {
        Call("ds_stack_push", {Real(s), Real(v)});
        Call("ds_queue_enqueue", {Real(q), Real(v)});
        Call("ds_list_add", {Real(l), Real(v)});
        Call("ds_map_set", {Real(m), Real(v), Real(v * 2)});
    }
    Call("ds_list_add", {Real(l), String("text")});
    const struct {
        const char* write;
        const char* read;
        const char* clear;
        const char* size;
        double id;
    } kinds[] = {
        {"ds_stack_write", "ds_stack_read", "ds_stack_clear", "ds_stack_size", s},
        {"ds_queue_write", "ds_queue_read", "ds_queue_clear", "ds_queue_size", q},
        {"ds_list_write", "ds_list_read", "ds_list_clear", "ds_list_size", l},
        {"ds_map_write", "ds_map_read", "ds_map_clear", "ds_map_size", m},
    };
    for (const auto& kind : kinds) {
        const std::string text = Text(kind.write, {Real(kind.id)});
        const double size = Num(kind.size, {Real(kind.id)});
        // An array can't serve as the text. The read must raise and leave the content as it was,
        // which the size check after it confirms.
        EXPECT_TRUE(RaisedSuppressed([&] { Call(kind.read, {Real(kind.id), Array({})}); })) << kind.read;
        EXPECT_EQ(Num(kind.size, {Real(kind.id)}), size) << kind.read;
        // Clearing first means that the size seen after the read can come only from the text.
        Call(kind.clear, {Real(kind.id)});
        Call(kind.read, {Real(kind.id), String(text.c_str())});
        EXPECT_EQ(Num(kind.size, {Real(kind.id)}), size) << kind.read;
        // Writing again must give the identical text, so order and values are covered as well as
        // the count.
        EXPECT_EQ(Text(kind.write, {Real(kind.id)}), text) << kind.write;
    }
    // The contents are then read through the normal calls: the stack still gives its last value
    // first, the queue its first, and the list keeps its string as the fourth entry.
    EXPECT_EQ(Num("ds_stack_pop", {Real(s)}), 3);
    EXPECT_EQ(Num("ds_queue_dequeue", {Real(q)}), 1.5);
    EXPECT_EQ(Text("ds_list_find_value", {Real(l), Real(3)}), "text");
    EXPECT_EQ(Num("ds_map_find_value", {Real(m), Real(2)}), 4);
}

// A global because the failure handler is a plain function that gets no pointer to the test's
// state. It is reset to 0 before each read.
int g_memoryFailures = 0;

void CountMemoryFailure(const char*, int) {
    ++g_memoryFailures;
}

// Counts and indices that the text's own bytes cannot back are refused before anything is
// allocated for them: the container keeps its content (a map is left empty), the heap is asked
// for nothing near the claimed size, and nothing is reported.
TEST_F(DsBuiltinsTest, ReadsRefuseCountsTheTextCannotHold) {
    const double m = Num("ds_map_create", {});
    Call("ds_map_set", {Real(m), String("a"), Real(1)});
    std::string map_text = Text("ds_map_write", {Real(m)});
    // Each byte is written as two hex digits, low byte first, so characters 8 to 15 are the second
    // 32-bit word. FFFFFF7F therefore reads as 0x7FFFFFFF entries, while the text behind it still
    // holds a single one.
    map_text.replace(8, 8, "FFFFFF7F");  // the entry count
    const struct {
        const char* kind;
        const char* add;  // null: the map
        std::string text;
    } cases[] = {
        {"list", "ds_list_add", "2F010000FFFFFF7F"},     // 0x7FFFFFFF entries
        {"stack", "ds_stack_push", "67000000FFFFFFFF"},  // -1 values
        {"queue", "ds_queue_enqueue",
         "CB000000"  // tail 1, head 2, capacity 2
         "01000000"
         "02000000"
         "02000000" +
             std::string(48, '0')},
        {"map", nullptr, map_text},
    };
    for (const auto& c : cases) {
        const std::string prefix = std::string("ds_") + c.kind + "_";
        // The list, stack and queue are each the first of their kind, so they all get id 0, which
        // the checks after the loop use. The map case reuses m, which already has an entry.
        const double id = c.add ? Num((prefix + "create").c_str(), {}) : m;
        // One known value goes in first, so that a size of 1 afterwards shows the old content
        // survived the refused read.
        if (c.add) Call(c.add, {Real(id), Real(8)});
        g_memoryFailures = 0;
        // The counting handler and the 65536-byte heap setting surround just the read under test,
        // so the setup calls above don't run under them.
        MemoryManager_SetFailureHandler(CountMemoryFailure);
        MemoryManager_SetHeapFailureForTest(size_t{1} << 16);
        std::string error;
        const std::string console = ConsoleOf([&] {
            // Error catches a script error inside the capture, so even a raising read lets
            // ConsoleOf finish and the two resets below run.
            error = Error((prefix + "read").c_str(), {Real(id), String(c.text.c_str())});
        });
        // Reset before the checks, so the remaining cases and later tests run with normal memory
        // handling.
        MemoryManager_SetHeapFailureForTest(0);
        MemoryManager_SetFailureHandler(nullptr);
        EXPECT_EQ(error, "") << c.kind;
        EXPECT_EQ(console, "") << c.kind;
        EXPECT_EQ(g_memoryFailures, 0) << c.kind;
        EXPECT_EQ(Num((prefix + "size").c_str(), {Real(id)}), c.add ? 1 : 0) << c.kind;
    }
    EXPECT_EQ(Num("ds_stack_top", {Real(0)}), 8);
    EXPECT_EQ(Num("ds_queue_head", {Real(0)}), 8);
    EXPECT_EQ(Num("ds_list_find_value", {Real(0), Real(0)}), 8);
}

TEST_F(DsBuiltinsTest, ListReadTakesTheLegacyFlagAsAnInteger) {
    const double l = Num("ds_list_create", {});
    Call("ds_list_add", {Real(l), Real(1)});
    const std::string text = Text("ds_list_write", {Real(l)});
    // Looks at the list object directly. The pointer stays usable across the reads because they
    // refill the list under the same id instead of making a new one.
    const auto* list = DsListTable().Get(static_cast<int64_t>(l));
    // In the legacy format a value of kind 0 is a real either way; a fractional flag is no flag.
    Call("ds_list_read", {Real(l), String(text.c_str()), Real(0.5)});
    EXPECT_EQ(list->Size(), 1);
    // The list isn't cleared between reads, so a size that stays at 1 also shows that reading
    // replaces the content and doesn't append to it.
    Call("ds_list_read", {Real(l), String(text.c_str()), Real(1)});
    EXPECT_EQ(list->Size(), 1);
}

TEST_F(DsBuiltinsTest, MapAddSetReplace) {
    const double m = Num("ds_map_create", {});
    EXPECT_EQ(Num("ds_map_add", {Real(m), String("a"), Real(1)}), 1);
    // Adding under an existing key returns 0 and keeps the old value 1; changing it takes
    // ds_map_set.
    EXPECT_EQ(Num("ds_map_add", {Real(m), String("a"), Real(2)}), 0);
    EXPECT_EQ(Num("ds_map_find_value", {Real(m), String("a")}), 1);
    Call("ds_map_set", {Real(m), String("a"), Real(2)});
    EXPECT_EQ(Num("ds_map_find_value", {Real(m), String("a")}), 2);
    // Replacing a missing key still stores the value. The result tells whether the key was there
    // before: 0 the first time, 1 the second.
    EXPECT_EQ(Num("ds_map_replace", {Real(m), String("b"), Real(5)}), 0);
    EXPECT_EQ(Num("ds_map_replace", {Real(m), String("b"), Real(6)}), 1);
    EXPECT_EQ(Num("ds_map_set_post", {Real(m), String("a"), Real(3)}), 2);
    // With no earlier value to return, the post form gives back the one it just stored, 4.
    EXPECT_EQ(Num("ds_map_set_post", {Real(m), String("c"), Real(4)}), 4);
    EXPECT_EQ(Num("ds_map_set_pre", {Real(m), String("c"), Real(9)}), 9);
    EXPECT_EQ(Num("ds_map_size", {Real(m)}), 3);
    EXPECT_EQ(Num("ds_map_exists", {Real(m), String("b")}), 1);
    Call("ds_map_delete", {Real(m), String("b")});
    EXPECT_EQ(Num("ds_map_exists", {Real(m), String("b")}), 0);
    EXPECT_EQ(Error("ds_map_find_value", {Real(m), String("missing")}), "");
    EXPECT_EQ(Call("ds_map_find_value", {Real(m), String("missing")}).Kind(), kValueUndefined);
    // Iteration follows the hash buckets: walk from either end.
    const std::string first = Text("ds_map_find_first", {Real(m)});
    // With b deleted, just a and c remain, so the key after the first must be the last and the
    // other way round. The test compares the ends with each other because which of the two comes
    // first depends on the hash.
    const std::string last = Text("ds_map_find_last", {Real(m)});
    EXPECT_NE(first, last);
    EXPECT_EQ(Text("ds_map_find_next", {Real(m), String(first.c_str())}), last);
    EXPECT_EQ(Text("ds_map_find_previous", {Real(m), String(last.c_str())}), first);
    EXPECT_EQ(Call("ds_map_find_next", {Real(m), String(last.c_str())}).Kind(), kValueUndefined);
    EXPECT_EQ(Call("ds_map_find_previous", {Real(m), String(first.c_str())}).Kind(), kValueUndefined);

    // An optional argument sets the initial bucket count: 3 becomes 4, and a negative size gives
    // 256.
    const double copy = Num("ds_map_create", {Real(3)});
    EXPECT_EQ(DsMapIdTable().Get(static_cast<int64_t>(copy))->BucketCount(), 4);
    Call("ds_map_copy", {Real(copy), Real(m)});
    EXPECT_EQ(Num("ds_map_size", {Real(copy)}), 2);
    EXPECT_EQ(DsMapIdTable().Get(static_cast<int64_t>(Num("ds_map_create", {Real(-5)})))->BucketCount(), 256);
}

TEST_F(DsBuiltinsTest, NestedIdsAreCheckedAndMarked) {
    const double m = Num("ds_map_create", {});
    Num("ds_list_create", {});
    Num("ds_list_create", {});
    Num("ds_list_create", {});
    // List ids count from 0 independently of the map created above, so the fourth list gets id 3.
    // The string cases below need a list with exactly that id.
    const double l3 = Num("ds_list_create", {});
    ASSERT_EQ(l3, 3);
    // ds_map_add_list refuses the string "3" although list 3 exists, and stores nothing.
    // ds_map_replace_list below accepts the same string, and its 0 means that the key was new.
    EXPECT_EQ(Error("ds_map_add_list", {Real(m), String("l"), String("3")}), "Invalid list index for value");
    EXPECT_EQ(Num("ds_map_exists", {Real(m), String("l")}), 0);
    EXPECT_EQ(Error("ds_map_add_list", {Real(m), String("l"), Real(9)}), "Invalid list index for value");
    EXPECT_EQ(Num("ds_map_replace_list", {Real(m), String("l"), String("3")}), 0);
    EXPECT_EQ(Call("ds_map_is_list", {Real(m), String("l")}).real, 1);

    // Replace refuses a map as its own value and leaves the key out, whereas ds_map_add_map
    // accepts it.
    EXPECT_EQ(Error("ds_map_replace_map", {Real(m), String("self"), Real(m)}),
              "Unable to use same map for replace");
    EXPECT_EQ(Error("ds_map_replace_map", {Real(m), String("x"), Real(7)}), "Invalid map index for value");
    EXPECT_EQ(Num("ds_map_exists", {Real(m), String("self")}), 0);
    EXPECT_EQ(Num("ds_map_add_map", {Real(m), String("self"), Real(m)}), 1);

    const double inner = Num("ds_map_create", {});
    EXPECT_EQ(Num("ds_map_add_map", {Real(m), String("in"), Real(inner)}), 1);
    RValue is_map = Call("ds_map_is_map", {Real(m), String("in")});
    EXPECT_EQ(is_map.Kind(), kValueBool);
    EXPECT_EQ(is_map.real, 1);
    // A missing key gives undefined and not false, so a script can tell it from an unmarked value.
    EXPECT_EQ(Call("ds_map_is_map", {Real(m), String("none")}).Kind(), kValueUndefined);
    RValue plain = Call("ds_map_find_value", {Real(m), String("in")});
    EXPECT_EQ(plain.kind, static_cast<uint32_t>(kValueNumber));
    EXPECT_EQ(plain.real, inner);

    const double l = Num("ds_list_create", {});
    EXPECT_EQ(Num("ds_map_add_list", {Real(m), String("list"), Real(l)}), 1);
    Call("ds_map_delete", {Real(m), String("self")});  // the map names itself: keep it out of the clear
    // Clearing destroys the nested structures along with their entries: the inner map, type 1 for
    // ds_exists, and the list, type 2.
    Call("ds_map_clear", {Real(m)});
    EXPECT_EQ(Num("ds_exists", {Real(inner), Real(1)}), 0);
    EXPECT_EQ(Num("ds_exists", {Real(l), Real(2)}), 0);
}

TEST_F(DsBuiltinsTest, KeysAndValuesToArray) {
    const double m = Num("ds_map_create", {});
    // An empty map gives undefined and not an array of length 0.
    EXPECT_EQ(Call("ds_map_keys_to_array", {Real(m)}).Kind(), kValueUndefined);
    Call("ds_map_set", {Real(m), String("a"), Real(1)});
    Call("ds_map_set", {Real(m), String("b"), Real(2)});

    Held keys(Call("ds_map_keys_to_array", {Real(m)}));
    ASSERT_EQ(keys.value.Kind(), kValueArray);
    EXPECT_EQ(keys.value.arr->Length(), 2);

    Held values(Call("ds_map_values_to_array", {Real(m)}));
    ASSERT_EQ(values.value.Kind(), kValueArray);
    double sum = 0;
    // The order of the values follows the hash buckets, so their sum, 1 + 2, is checked and not
    // their positions.
    for (int i = 0; i < 2; ++i) sum += values.value.arr->ElementAt(i)->real;
    EXPECT_EQ(sum, 3);

    Held a(Array({Real(7), Real(8)}));
    RValue arg = a.value;
    // Call releases its arguments, so it is given a counted copy of the array. The reference held
    // by a stays valid until the end of the scope.
    RValue_CopyConstruct(&arg, &a.value);
    Held into(Call("ds_map_keys_to_array", {Real(m), arg}));
    ASSERT_EQ(into.value.Kind(), kValueArray);
    // The keys go after what the array already holds: 7 and 8 keep positions 0 and 1, and the two
    // keys take 2 and 3.
    ASSERT_EQ(into.value.arr->Length(), 4);
    EXPECT_EQ(into.value.arr->ElementAt(0)->real, 7);
    EXPECT_EQ(into.value.arr->ElementAt(2)->Kind(), kValueString);

    EXPECT_EQ(Error("ds_map_keys_to_array", {Real(m), Real(5)}), "expected array got number\n");
}

// A script error is an exception, so the lock has to be released while the stack unwinds. A second
// thread then takes the lock; if the failed call had kept it, that thread would wait and the test
// would hang at Join.
TEST_F(DsBuiltinsTest, MapBuiltinsReleaseTheLockWhenAnErrorUnwinds) {
    EXPECT_EQ(Error("ds_map_size", {Real(42)}), kDead);
    bool taken = false;
    Thread thread;
    ASSERT_TRUE(Thread::Start(
        &thread,
        [](Thread* t) {
            DsLockScope lock;
            *static_cast<bool*>(t->argument) = true;
        },
        &taken, "lock", 0));
    // The thread writes to the local variable taken through its argument pointer, so it must have
    // finished before taken is read or goes out of scope.
    Thread::Join(&thread);
    EXPECT_TRUE(taken);
}

}  // namespace
