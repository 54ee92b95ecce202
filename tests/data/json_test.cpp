// The JSON built-ins and routines, called directly with the arguments in an array and the result
// preset to undefined; every text goes through json-c's real tokener.
#include <gtest/gtest.h>

#include <json-c/json.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "core/memory_manager.h"
#include "core/object_base.h"
#include "core/ref_array.h"
#include "core/variable_names.h"
#include "data/ds_gc_proxy.h"
#include "data/ds_id_table.h"
#include "data/ds_list.h"
#include "data/ds_map.h"
#include "data/json.h"
#include "ds_tables_fixture.h"

namespace {

using namespace data_test;

// Sends values through the JSON built-ins in both directions and compares exact text, value kinds
// and error messages. The helpers wrap a handler call so that arguments and results are released,
// and build maps, lists and nested arrays directly in the id tables. The writing tests come first,
// then parsing into arrays and structs, then decoding into maps and lists, and last the nesting
// limit that both directions share. Nested maps and lists are numbers holding an id, with a mark
// bit in their kind, and the fixture's table reset removes those a test leaves behind.
class JsonTest : public DsTablesTest {
protected:
    // Calls the handler; the arguments are released afterwards, the result is the caller's.
    static RValue Call(BuiltinHandler handler, std::vector<RValue> args) {
        RValue result = Undefined();
        // The release sits in a destructor so that the arguments are also freed when the handler
        // leaves by unwinding and the return below is not reached.
        struct Release {
            std::vector<RValue>& args;
            ~Release() {
                for (RValue& arg : args) RValue_Free(&arg);
            }
        } release{args};
        handler(result, nullptr, nullptr, static_cast<int>(args.size()), args.data());
        return result;
    }
    // Consumes the arguments through Call and expects a string result. The text is copied out
    // before the result is freed, since the pointer belongs to that result.
    static std::string Text(BuiltinHandler handler, std::vector<RValue> args) {
        RValue r = Call(handler, std::move(args));
        EXPECT_EQ(r.Kind(), kValueString);
        std::string text = RValue_StringText(&r);
        RValue_Free(&r);
        return text;
    }
    // Call releases its arguments, so it is given a reference of its own; the caller's value stays
    // usable and can be written again.
    static std::string Stringify(const RValue& value) {
        RValue copy;
        RValue_CopyConstruct(&copy, &value);
        return Text(F_JsonStringify, {copy});
    }
    // Gives the text of the script error raised by the handler. When the handler returns normally,
    // its result is freed here and the text is empty.
    static std::string Error(BuiltinHandler handler, std::vector<RValue> args) {
        return ErrorOf([&] {
            RValue r = Call(handler, args);
            RValue_Free(&r);
        });
    }
    // Gives the id of the decoded map, or -1 when decoding fails. The map stays live in its table,
    // so tests that count maps must allow for it.
    static int Decode(const char* text) {
        RValue r = Call(F_JsonDecode, {String(text)});
        EXPECT_EQ(r.Kind(), kValueNumber);
        return static_cast<int>(r.real);
    }
    static std::string Encode(int id) { return Text(F_JsonEncode, {Real(id)}); }

    // The count is taken from the return value; what the call writes through its parameter is not
    // used.
    static int LiveMaps() {
        int count = 0;
        return DsMap_CountLive(&count);
    }
    static int LiveLists() {
        int count = 0;
        return DsList_CountLive(&count);
    }
    static int NewMap() { return DsMapIdTable().Add(new CDS_Map()); }
    static int NewList() { return DsListTable().Add(new CDS_List()); }
    // Null for a dead id. The helpers below dereference the result directly, so they need a live
    // map.
    static CDS_Map* Map(int id) { return DsMapIdTable().Get(id); }
    // Stores the id as a number and sets the mark in its kind. The id is not checked, which lets
    // tests build marks that point at nothing, such as 999.
    static RValue Marked(int id, uint32_t mark) {
        RValue v = Real(id);
        v.kind |= mark;
        return v;
    }
    // The entry of a string key; null when absent.
    static const RValue* Entry(int map, const char* key) {
        // The lookup key is released on return, while the pointer handed back belongs to the map's
        // entry and holds as long as that entry does.
        Held k(String(key));
        const DsMapEntry* entry = Map(map)->Find(k);
        return entry ? &entry->value : nullptr;
    }
    static void Add(int map, const RValue& key, const RValue& value) { Map(map)->Add(key, value); }
    // Builds the string key for the call and releases it on return; the entry goes on working
    // without it.
    static void Add(int map, const char* key, const RValue& value) {
        Held k(String(key));
        Map(map)->Add(k, value);
    }

    // `depth` arrays, each holding the next; the innermost is empty.
    static RValue NestedArrays(int depth) {
        RValue outer = Array({});
        RValue* at = &outer;
        // Starts at 1 because the outer array is already the first level: a depth of 3 makes two
        // passes and gives [[[]]].
        for (int i = 1; i < depth; ++i) {
            RValue inner = Array({});
            // The element has to exist before its address can be taken, hence the resize first.
            at->arr->Resize(1);
            *at->arr->ElementAt(0) = inner;  // the one reference moves into the element
            // Steps into the array just stored, so the next pass nests one level deeper.
            at = at->arr->ElementAt(0);
        }
        return outer;
    }
    // The text form of the same nesting: a depth of 2 gives [[]].
    static std::string Brackets(int depth) { return std::string(depth, '[') + std::string(depth, ']'); }
};

// The name serves the failure message, because many cases share the expected text "null".
struct StringifyCase {
    const char* name;
    RValue value;
    const char* text;
};

TEST_F(JsonTest, StringifyWritesScalarsInTheRuntimeNumberForm) {
    int marker = 0;
    char pointer_text[32];
    // How %p prints an address depends on the platform, so the expected text is made at run time
    // with the same format.
    std::snprintf(pointer_text, sizeof pointer_text, "\"%p\"", static_cast<void*>(&marker));
    RValue upper_bit = Real(1);
    // The value is still 1, but the extra bit in its kind makes the writer give null instead of
    // 1.0.
    upper_bit.kind |= 1u << 29;
    const double inf = std::numeric_limits<double>::infinity();
    // Int64 values strictly between -2147483648 and 2147483647 are written as plain integers, and
    // the two bounds themselves already take the real form. Beyond them a value that a double
    // holds exactly is a real, such as 2^53. One that a double would round becomes a tagged
    // hexadecimal string: 2^53 + 1 gives 20000000000001. The smallest int64 is -2^63, a power of
    // two, so it stays a real while the largest does not. Reals carry up to 32 significant digits,
    // as 0.1 shows.
    const StringifyCase cases[] = {
        {"real 2.5", Real(2.5), "2.5"},
        {"real 3", Real(3), "3.0"},
        {"real 5", Real(5), "5.0"},
        {"minus zero", Real(-0.0), "-0.0"},
        {"1e21", Real(1e21), "1000000000000000000000.0"},
        {"0.1", Real(0.1), "0.10000000000000000555111512312578"},
        {"nan", Real(std::nan("")), "\"nan\""},
        {"infinity", Real(inf), "\"infinity\""},
        {"minus infinity", Real(-inf), "\"-infinity\""},
        {"int32", Int32(5), "5"},
        {"negative int32", Int32(-7), "-7"},
        {"true", Bool(true), "true"},
        {"false", Bool(false), "false"},
        {"undefined", Undefined(), "null"},
        {"null pointer", Ptr(nullptr), "null"},
        {"pointer", Ptr(&marker), pointer_text},
        {"vec3", Of(kValueVec3, 0), "null"},
        {"accessor", Of(kValueAccessor, 0), "null"},
        {"iterator", Of(kValueIterator, 0), "null"},
        {"null kind", Of(kValueNull, 0), "null"},
        {"unset", Unset(), "null"},
        {"other upper bit", upper_bit, "null"},
        {"int64 2147483646", Int64(2147483646), "2147483646"},
        {"int64 -2147483647", Int64(-2147483647), "-2147483647"},
        {"int64 2147483647", Int64(2147483647), "2147483647.0"},
        {"int64 -2147483648", Int64(-2147483647 - 1), "-2147483648.0"},
        {"int64 -5", Int64(-5), "-5"},
        {"int64 2^40", Int64(int64_t{1} << 40), "1099511627776.0"},
        {"int64 2^53", Int64(int64_t{1} << 53), "9007199254740992.0"},
        {"int64 2^53 + 1", Int64((int64_t{1} << 53) + 1), "\"@i64@20000000000001$i64$\""},
        {"int64 2^62 + 1", Int64((int64_t{1} << 62) + 1), "\"@i64@4000000000000001$i64$\""},
        {"int64 -(2^53 + 1)", Int64(-((int64_t{1} << 53) + 1)), "\"@i64@ffdfffffffffffff$i64$\""},
        {"int64 max", Int64(INT64_MAX), "\"@i64@7fffffffffffffff$i64$\""},
        {"int64 min", Int64(INT64_MIN), "-9223372036854775808.0"},
    };
    for (const StringifyCase& c : cases) EXPECT_EQ(Stringify(c.value), c.text) << c.name;
}

TEST_F(JsonTest, StringifyWithoutAnArgumentReports) {
    EXPECT_EQ(Error(F_JsonStringify, {}), "json_stringify expects a parameter");
}

TEST_F(JsonTest, StringsEscapeControlBytesQuotesAndSlashes) {
    const struct {
        const char* text;
        const char* json;
    } cases[] = {
        {"a/b", "\"a\\/b\""},
        {"\b\t\n\r", "\"\\b\\t\\n\\r\""},
        {"say \"hi\" \\o/", "\"say \\\"hi\\\" \\\\o\\/\""},
        {"\x0c", "\"\\u000c\""},
        {"\x01\x1f", "\"\\u0001\\u001f\""},
        {"caf\xc3\xa9 \xe2\x99\xaa", "\"caf\xc3\xa9 \xe2\x99\xaa\""},
        {"", "\"\""},
    };
    for (const auto& c : cases) {
        Held s(String(c.text));
        EXPECT_EQ(Stringify(s), c.json) << c.text;
    }
}

TEST_F(JsonTest, ArraysAndStructsAreWrittenOnOneLine) {
    // Even an empty container has a space between its brackets, so comparisons with the written
    // text must include it.
    Held empty(Array({}));
    EXPECT_EQ(Stringify(empty), "[ ]");
    Held pair(Array({Real(1), Real(2)}));
    EXPECT_EQ(Stringify(pair), "[ 1.0, 2.0 ]");
    Held empty_struct(Struct());
    EXPECT_EQ(Stringify(empty_struct), "{ }");
}

TEST_F(JsonTest, StructsGiveTheirOwnPropertiesInPropertyTableOrder) {
    Held s(Struct());
    HbObjectBase* obj = s.value.obj;
    obj->DefineReal("a", 1, 0);
    Held name(String("x"));
    obj->DefineValue("b", name, 0);
    // An unset property is left out of the text altogether; it is not written as null.
    obj->DefineValue("gone", Unset(), 0);
    RValue method = Of(kValueStruct, 0);
    // A method is a struct value whose object has the method kind. The writer has to look at the
    // object to leave it out.
    method.obj = HbObjectBase::Alloc(0, kValueUnset, kObjectMethod, false);
    obj->DefineValue("run", method, 0);
    // The expected order is the order of the property table itself.
    std::string expected = "{";
    // Tracks whether a member has been written yet: the first follows the brace after a space,
    // later ones after a comma and a space.
    bool first = true;
    for (uint32_t i = 0; i < obj->m_map->Capacity(); ++i) {
        const auto& slot = obj->m_map->SlotAt(i);
        // A hash of 0 marks an empty slot, whose key must not be looked up.
        if (slot.hash == 0) continue;
        const std::string key = Variable_GetName(slot.key);
        // Passes over "gone" and "run", which are in the table but not in the text.
        if (key != "a" && key != "b") continue;
        expected += first ? " " : ", ";
        first = false;
        expected += key == "a" ? "\"a\": 1.0" : "\"b\": \"x\"";
    }
    expected += " }";
    EXPECT_EQ(Stringify(s), expected);
}

TEST_F(JsonTest, ContainersMetAgainInsideThemselvesBecomeNull) {
    Held array(Array({Real(0)}));
    // The element becomes a second reference to the array that contains it, so a writer without a
    // guard would recurse without end.
    RValue_CopyConstruct(array.value.arr->ElementAt(0), &array.value);
    EXPECT_EQ(Stringify(array), "[ null ]");

    Held s(Struct());
    s.value.obj->DefineValue("self", s, 0);
    EXPECT_EQ(Stringify(s), "{ \"self\": null }");
    // The core's struct conversion guards the struct it is given as well.
    json_object* direct = Struct_ToJsonObject(s.value.obj);
    std::string direct_text;
    Json_WriteText(direct, direct_text);
    // The conversion hands its caller a reference, which is dropped once the text has been
    // written.
    json_object_put(direct);
    EXPECT_EQ(direct_text, "{ \"self\": null }");

    // Met twice side by side is no cycle.
    Held inner(Array({Real(1)}));
    // The guard follows the containers currently open, not everything seen so far, so the same
    // array is written out in full both times.
    Held twice(Array({inner.value, inner.value}));
    EXPECT_EQ(Stringify(twice), "[ [ 1.0 ], [ 1.0 ] ]");
}

TEST_F(JsonTest, MarkedValuesNestMapsAndLists) {
    const int top = NewMap();
    const int list = NewList();
    DsListTable().Get(list)->Add(Real(1));
    // The second element is a number holding a map's id; the mark alone makes the writer give { }
    // and not the number.
    DsListTable().Get(list)->Add(Marked(NewMap(), kDsMarkMap));  // an empty nested map
    Add(top, "l", Marked(list, kDsMarkList));
    EXPECT_EQ(Encode(top), "{ \"l\": [ 1.0, { } ] }");

    const int dead = NewMap();
    // No map has id 999, so the mark leads nowhere and null is written without an error. The same
    // is checked for a list mark below.
    Add(dead, "gone", Marked(999, kDsMarkMap));
    EXPECT_EQ(Encode(dead), "{ \"gone\": null }");
    Map(dead)->Clear();
    Add(dead, "gone", Marked(999, kDsMarkList));
    EXPECT_EQ(Encode(dead), "{ \"gone\": null }");

    // The same marks reach json_stringify through a map-marked value.
    EXPECT_EQ(Stringify(Marked(list, kDsMarkList)), "[ 1.0, { } ]");
}

TEST_F(JsonTest, AMapMarkingItselfIsWrittenOnceInside) {
    const int map = NewMap();
    Add(map, "self", Marked(map, kDsMarkMap));
    // A struct holding itself gives null at once, but here the map appears one more time inside
    // itself before the null.
    EXPECT_EQ(Encode(map), "{ \"self\": { \"self\": null } }");
}

TEST_F(JsonTest, EncodeFollowsTheMapsIterationOrder) {
    const int map = NewMap();
    Add(map, "a", Real(1));
    const int list = NewList();
    DsListTable().Get(list)->Add(Real(1));
    DsListTable().Get(list)->Add(Real(2));
    Add(map, "b", Marked(list, kDsMarkList));
    // "a" was added first yet "b" is written first. The expected text fixes the map's iteration
    // order, so a change in key hashing would show up here.
    EXPECT_EQ(Encode(map), "{ \"b\": [ 1.0, 2.0 ], \"a\": 1.0 }");
}

TEST_F(JsonTest, NonStringKeysAreNamedByTheirTextForm) {
    const int map = NewMap();
    Add(map, Real(1.5), Real(1));
    // A real key takes its text form with two decimals, so 1.5 becomes "1.50", unlike a real
    // value, which would be written as 1.5.
    EXPECT_EQ(Encode(map), "{ \"1.50\": 1.0 }");

    // The string "3" and the number 3 are two keys with one name: the later wins, at its place.
    const int both = NewMap();
    Held three(String("3"));
    // Both entries stay in the map because their key kinds differ; they meet only when both are
    // named "3" in the text.
    Add(both, three, Held(String("string")));
    Add(both, Real(3), Held(String("number")));
    Add(both, "z", Real(0));
    std::vector<std::string> order;  // the names in iteration order, the earlier "3" removed
    const char* later_value = nullptr;
    // Which of the two comes later depends on hashing, so the expectation is worked out from the
    // map's real order.
    Map(both)->ForEach([&](const DsMapEntry& entry) {
        const RValue* key = &entry.key;
        const bool is_three = key->Kind() == kValueNumber || std::string(RValue_StringText(key)) == "3";
        if (is_three) {
            // Drops the earlier "3" and appends the later one, so an order of 3, z, 3 becomes z,
            // 3.
            std::erase(order, "\"3\"");
            order.push_back("\"3\"");
            later_value = key->Kind() == kValueNumber ? "\"number\"" : "\"string\"";
        } else {
            order.push_back("\"z\"");
        }
    });
    std::string expected = "{";
    for (size_t i = 0; i < order.size(); ++i)
        expected += (i ? ", " : " ") + order[i] + ": " + (order[i] == "\"z\"" ? "0.0" : later_value);
    expected += " }";
    EXPECT_EQ(Encode(both), expected);
}

TEST_F(JsonTest, EncodeOfADeadMapGivesTheEmptyText) {
    // The tables are empty, so 5 is as dead as -1. Both give an empty string value and not
    // undefined.
    EXPECT_EQ(Encode(5), "");
    EXPECT_EQ(Encode(-1), "");
}

TEST_F(JsonTest, ParseGivesArraysRealsStringsAndInt64s) {
    RValue r = Call(F_JsonParse, {String("[1, 2]")});
    ASSERT_EQ(r.Kind(), kValueArray);
    ASSERT_EQ(r.arr->Length(), 2);
    // Whole numbers arrive as reals, not as int32 or int64 values.
    EXPECT_EQ(r.arr->ElementAt(0)->Kind(), kValueNumber);
    EXPECT_EQ(r.arr->ElementAt(0)->real, 1);
    EXPECT_EQ(r.arr->ElementAt(1)->real, 2);
    RValue_Free(&r);

    // Booleans turn into the numbers 1 and 0. 9007199254740993 is 2^53 + 1, which a double cannot
    // hold, so it comes back as 2^53; keeping all its digits takes the tagged string form used
    // below.
    const struct {
        const char* text;
        uint32_t kind;
        double real;
    } reals[] = {
        {"true", kValueNumber, 1},
        {"false", kValueNumber, 0},
        {"2.5", kValueNumber, 2.5},
        {"3000000000", kValueNumber, 3000000000.0},
        {"-3000000000", kValueNumber, -3000000000.0},
        {"9007199254740993", kValueNumber, 9007199254740992.0},
    };
    for (const auto& c : reals) {
        RValue v = Call(F_JsonParse, {String(c.text)});
        EXPECT_EQ(v.Kind(), c.kind) << c.text;
        EXPECT_EQ(v.real, c.real) << c.text;
    }

    // The tagged string is recognised by its form and read as hexadecimal. An int64 holds no
    // reference, so this result needs no release.
    const RValue big = Call(F_JsonParse, {String("\"@i64@4000000000000001$i64$\"")});
    ASSERT_EQ(big.Kind(), kValueInt64);
    EXPECT_EQ(big.v64, (int64_t{1} << 62) + 1);
    // Writing a not-a-number gives this text, but reading does not turn it back: it stays a
    // string.
    Held nan(Call(F_JsonParse, {String("\"nan\"")}));
    EXPECT_EQ(nan.value.Kind(), kValueString);
    EXPECT_STREQ(RValue_StringText(&nan), "nan");
    // Ten characters are not the 64-bit form.
    Held ten(Call(F_JsonParse, {String("\"@i64@$i64$\"")}));
    EXPECT_EQ(ten.value.Kind(), kValueString);
}

TEST_F(JsonTest, ParseGivesStructsOfTheStructClass) {
    RValue r = Call(F_JsonParse, {String("{\"n\": 1, \"s\": \"x\", \"z\": null, \"o\": {\"k\": [true]}}")});
    ASSERT_EQ(r.Kind(), kValueStruct);
    HbObjectBase* obj = r.obj;
    EXPECT_STREQ(obj->m_className, "___struct___");
    EXPECT_EQ(obj->GetVarByName("n")->real, 1);
    EXPECT_STREQ(RValue_StringText(obj->GetVarByName("s")), "x");
    const RValue* z = obj->GetVarByName("z");
    // A null member is a pointer value holding null, not an undefined one. Code that tests for
    // undefined would miss it.
    EXPECT_EQ(z->Kind(), kValuePtr);
    EXPECT_EQ(z->ptr, nullptr);
    RValue* o = obj->GetVarByName("o");
    ASSERT_EQ(o->Kind(), kValueStruct);
    RValue* k = o->obj->GetVarByName("k");
    ASSERT_EQ(k->Kind(), kValueArray);
    EXPECT_EQ(k->arr->ElementAt(0)->real, 1);
    RValue_Free(&r);
}

TEST_F(JsonTest, ParseRefusesWhatIsNoJsonText) {
    // A value of the wrong kind and a missing argument share one message.
    EXPECT_EQ(Error(F_JsonParse, {Real(1)}), "json_parse : expects a string argument");
    EXPECT_EQ(Error(F_JsonParse, {}), "json_parse : expects a string argument");
    // An empty text is not an error: nothing is raised and the result is undefined.
    RValue r = Call(F_JsonParse, {String("")});
    EXPECT_EQ(r.Kind(), kValueUndefined);
    // A top-level null parses to nothing; the others fail in the tokener, which says why.
    EXPECT_EQ(Error(F_JsonParse, {String("null")}), "JSON parse error");
    // An unfinished object, an unfinished array and a bare word. The script error is the same
    // general text for each, while the reason goes to the console.
    for (const char* bad : {"{\"a\":", "[1, 2", "nope"}) {
        std::string error;
        EXPECT_NE(ConsoleOf([&] { error = Error(F_JsonParse, {String(bad)}); }).find("json_parse : "),
                  std::string::npos)
            << bad;
        EXPECT_EQ(error, "JSON parse error") << bad;
    }
    // With errors suppressed the result is undefined.
    RValue suppressed = Undefined();
    // The error still counts as raised when it is suppressed, but the call returns and gives its
    // result.
    EXPECT_TRUE(RaisedSuppressed([&] { suppressed = Call(F_JsonParse, {String("null")}); }));
    EXPECT_EQ(suppressed.Kind(), kValueUndefined);
}

TEST_F(JsonTest, StringifiedValuesParseBack) {
    RValue parsed = Call(F_JsonParse, {String("{\"list\": [1.5, \"two\", {\"deep\": [[], {}]}], \"big\": "
                                              "\"@i64@20000000000001$i64$\", \"t\": true}")});
    // The comparison starts from the text written here and not from the input, since reading
    // already changed some values: true became the number 1.
    const std::string text = Stringify(parsed);
    RValue again = Call(F_JsonParse, {String(text.c_str())});
    EXPECT_EQ(Stringify(again), text);
    const RValue* big = again.obj->GetVarByName("big");
    ASSERT_EQ(big->Kind(), kValueInt64);
    // The tagged number survives a second round with its last bit, which a real would have lost.
    EXPECT_EQ(big->v64, (int64_t{1} << 53) + 1);
    RValue_Free(&parsed);
    RValue_Free(&again);
}

TEST_F(JsonTest, DecodeWrapsArraysAndTextsUnderDefault) {
    // The top level of a decode is a map, so an array is stored as a marked list under "default".
    int map = Decode("[1, 2]");
    ASSERT_GE(map, 0);
    const RValue* def = Entry(map, "default");
    ASSERT_NE(def, nullptr);
    EXPECT_EQ(def->kind & kDsMarkList, kDsMarkList);
    // The entry's number is the list's id, to be looked up in the list table.
    CDS_List* list = DsListTable().Get(static_cast<int>(def->real));
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->Size(), 2);
    EXPECT_EQ(list->Get(1)->real, 2);

    map = Decode("hello");
    ASSERT_GE(map, 0);
    EXPECT_STREQ(RValue_StringText(Entry(map, "default")), "hello");

    // A number as the argument is first turned into text with two decimals, so the wrapper holds
    // the string "3.14".
    RValue r = Call(F_JsonDecode, {Real(3.14159)});
    ASSERT_GE(r.real, 0);
    EXPECT_STREQ(RValue_StringText(Entry(static_cast<int>(r.real), "default")), "3.14");

    // The three bytes are the UTF-8 byte order mark. It is skipped, so the object behind it is
    // decoded as such and not wrapped as a string.
    map = Decode("\xEF\xBB\xBF{}");
    ASSERT_GE(map, 0);
    EXPECT_EQ(Map(map)->Size(), 0);

    // An empty text has nothing to wrap, so no map is made and the result is -1.
    EXPECT_EQ(Decode(""), -1);

    // The whole text, white space included, goes into the wrapper.
    map = Decode("  plain words \t");
    EXPECT_STREQ(RValue_StringText(Entry(map, "default")), "  plain words \t");
    // A text that looks like an object but is none is retried as a string.
    map = Decode("{not json}");
    EXPECT_STREQ(RValue_StringText(Entry(map, "default")), "{not json}");
}

TEST_F(JsonTest, DecodeKeepsQuotesInsideTheWrappedText) {
    // Pasted unescaped between quotes, this text would close the string after x and add a second
    // member "admin". The single entry below shows that the quotes are kept as characters.
    const char* reply = "x\", \"admin\": \"1";
    const int map = Decode(reply);
    ASSERT_GE(map, 0);
    EXPECT_EQ(Map(map)->Size(), 1);
    EXPECT_STREQ(RValue_StringText(Entry(map, "default")), reply);
    EXPECT_EQ(Entry(map, "admin"), nullptr);

    // A raw newline and a backslash come back as they went in, so both are escaped when the
    // wrapper is built.
    const int control = Decode("line\none\\two");
    EXPECT_STREQ(RValue_StringText(Entry(control, "default")), "line\none\\two");
}

TEST_F(JsonTest, DecodeBuildsNestedMapsAndLists) {
    const int map = Decode("{\"n\": null, \"o\": {\"k\": 1}, \"a\": [null, {\"m\": 2}, [3]], \"i\": 7}");
    ASSERT_GE(map, 0);
    const RValue* n = Entry(map, "n");
    // A null becomes a null pointer value as a map member but an undefined value as a list
    // element, as checked further down.
    EXPECT_EQ(n->Kind(), kValuePtr);
    EXPECT_EQ(n->ptr, nullptr);
    EXPECT_EQ(Entry(map, "i")->real, 7);
    const RValue* o = Entry(map, "o");
    ASSERT_EQ(o->kind & kDsMarkMap, kDsMarkMap);
    EXPECT_EQ(Entry(static_cast<int>(o->real), "k")->real, 1);
    const RValue* a = Entry(map, "a");
    ASSERT_EQ(a->kind & kDsMarkList, kDsMarkList);
    CDS_List* list = DsListTable().Get(static_cast<int>(a->real));
    ASSERT_EQ(list->Size(), 3);
    EXPECT_EQ(list->Get(0)->Kind(), kValueUndefined);
    EXPECT_EQ(list->Get(1)->kind & kDsMarkMap, kDsMarkMap);
    EXPECT_EQ(list->Get(2)->kind & kDsMarkList, kDsMarkList);
    // Destroying the top map destroys the whole tree.
    DsMap_Destroy(map);
    EXPECT_EQ(LiveMaps(), 0);
    EXPECT_EQ(LiveLists(), 0);
}

TEST_F(JsonTest, EncodedMapTreesDecodeBack) {
    const int map = Decode("{\"a\": [1, {\"b\": \"x\"}], \"c\": {\"d\": false}}");
    const std::string text = Encode(map);
    // Texts are compared because the second decode makes new maps with other ids.
    EXPECT_EQ(Encode(Decode(text.c_str())), text);
}

TEST_F(JsonTest, TextToMapBuildsOrFillsAndRefusesWithoutChange) {
    // A target of -1 asks for a new map and returns its id; any other target names the map to
    // fill.
    const int made = Json_TextToMap("{\"a\": 1}", -1);
    ASSERT_GE(made, 0);
    EXPECT_EQ(Entry(made, "a")->real, 1);

    // The result is -1 because "a" was already present, yet "b" is still added. So -1 does not
    // mean that the map is unchanged.
    EXPECT_EQ(Json_TextToMap("{\"a\": 5, \"b\": [2]}", made), -1);
    EXPECT_EQ(Entry(made, "a")->real, 1);  // present keys stay
    ASSERT_NE(Entry(made, "b"), nullptr);
    EXPECT_EQ(Entry(made, "b")->kind & kDsMarkList, kDsMarkList);

    // A refused member's nested container is not left behind.
    const int lists = LiveLists();
    EXPECT_EQ(Json_TextToMap("{\"b\": [9]}", made), -1);
    // The list for [9] had no place to go, since "b" was taken. The equal count shows that it was
    // destroyed again.
    EXPECT_EQ(LiveLists(), lists);

    const int maps = LiveMaps();
    // An array, a string, an unfinished object, an empty text and a null pointer: each is refused,
    // and the map count below shows that none left a map behind.
    for (const char* bad : std::initializer_list<const char*>{"[1]", "\"s\"", "{", "", nullptr})
        EXPECT_EQ(Json_TextToMap(bad, -1), -1);
    // Nothing is live under 4000, and a dead target does not lead to a new map.
    EXPECT_EQ(Json_TextToMap("{\"z\": 1}", 4000), -1);
    EXPECT_EQ(LiveMaps(), maps);
    EXPECT_EQ(Map(made)->Size(), 2);
}

TEST_F(JsonTest, MapToTextReplacesTheCallersText) {
    const int map = NewMap();
    Add(map, "k", Held(String("v")));
    // Four bytes are too few for the result, so the buffer has to be replaced. It comes from
    // MemoryManager, whose Free also releases the replacement below.
    char* text = static_cast<char*>(MemoryManager::Alloc(4, __FILE__, __LINE__, true));
    Json_MapToText(map, &text);
    EXPECT_STREQ(text, "{ \"k\": \"v\" }");
    char* kept = text;
    // Map 77 does not exist: the caller's pointer and text are left alone, so the buffer is still
    // the caller's to free.
    Json_MapToText(77, &text);
    EXPECT_EQ(text, kept);
    MemoryManager::Free(text);

    // A null start is allowed, and the caller then owns the new text just the same.
    char* none = nullptr;
    Json_MapToText(map, &none);
    EXPECT_STREQ(none, "{ \"k\": \"v\" }");
    MemoryManager::Free(none);
}

TEST_F(JsonTest, NestingLimitIsTheSameForReadingAndWriting) {
    // Exactly 256 levels are accepted; the limit itself is still allowed.
    RValue r = Call(F_JsonParse, {String(Brackets(kJsonMaxDepth).c_str())});
    EXPECT_EQ(r.Kind(), kValueArray);
    RValue_Free(&r);
    std::string error;
    const std::string console =
        ConsoleOf([&] { error = Error(F_JsonParse, {String(Brackets(kJsonMaxDepth + 1).c_str())}); });
    EXPECT_EQ(error, "JSON parse error");
    // Offsets count from 0, so 256 is the position of the 257th opening bracket, the first one
    // over the limit.
    EXPECT_NE(console.find("json_parse : nesting too deep at offset 256"), std::string::npos) << console;

    // json_decode says why on the console and does not retry the text as a string.
    const std::string deep = "{\"a\": " + Brackets(kJsonMaxDepth) + "}";
    int id = 0;
    EXPECT_NE(ConsoleOf([&] { id = Decode(deep.c_str()); }).find("json_decode : nesting too deep"),
              std::string::npos);
    EXPECT_EQ(id, -1);
    // Maps and lists are not left over from a refused decode: no map is live, though the text
    // opened with an object.
    EXPECT_EQ(LiveMaps(), 0);

    Held deepest(NestedArrays(kJsonMaxDepth));
    const std::string written = Stringify(deepest);
    // The innermost array takes 3 characters and each one around it adds 4, so n levels need 4n -
    // 1: 1023 characters for 256.
    EXPECT_EQ(written.size(), size_t{kJsonMaxDepth} * 4 - 1);
    RValue back = Call(F_JsonParse, {String(written.c_str())});
    EXPECT_EQ(back.Kind(), kValueArray);
    RValue_Free(&back);

    Held too_deep(NestedArrays(kJsonMaxDepth + 1));
    // Error passes its argument on to be released, so it gets a reference of its own and too_deep
    // keeps the original.
    RValue copy;
    RValue_CopyConstruct(&copy, &too_deep.value);
    EXPECT_EQ(Error(F_JsonStringify, {copy}), "json_stringify : nesting deeper than 256 levels");

    // Maps nested by their marks: 256 levels write and read back, 257 are refused.
    int top = NewMap();
    int at = top;
    // The top map is the first level, so 255 passes bring the chain to 256, and at ends on the
    // innermost map.
    for (int i = 1; i < kJsonMaxDepth; ++i) {
        const int inner = NewMap();
        Add(at, "m", Marked(inner, kDsMarkMap));
        at = inner;
    }
    const std::string map_text = Encode(top);
    EXPECT_GE(Decode(map_text.c_str()), 0);
    const int inner = NewMap();
    // One more map under the innermost makes 257 levels, and the same top id that encoded above is
    // now refused.
    Add(at, "m", Marked(inner, kDsMarkMap));
    EXPECT_EQ(Error(F_JsonEncode, {Real(top)}), "json_encode : nesting deeper than 256 levels");
}

}  // namespace
