/*
 * Drives the script object property functions directly on small hand-built objects and checks
 * results, attribute flags and string reference counts. Attribute bits travel in the value's own
 * flags, so a test sets them before a define and reads them back through a lookup. Define answers
 * with a return code, delete with a bool in its out value, and strict failures of delete and put
 * surface as script errors. Array and arguments objects keep their elements in a second, backing
 * object, which the tests inspect directly. Steps within a test build on each other, since later
 * checks reuse the same objects and counts.
 */
#include "core/object_model.h"

#include <gtest/gtest.h>

#include <string>

#include "core/variable_names.h"
#include "support/script_error_catch.h"
#include "value_test_values.h"

using namespace value_test;

namespace {

class ObjectModelTest : public ::testing::Test {
protected:
    // A value with attribute bits.
    static RValue With(RValue value, uint32_t flags) {
        value.flags = flags;
        return value;
    }
    // An accessor pair: getter and setter function values or unset slots.
    RValue Accessor(BuiltinHandler getter, BuiltinHandler setter) {
        // Slot 0 holds the getter and slot 1 the setter. The returned value is a struct value
        // pointing at this pair object, which is what a define call stores for an accessor
        // property.
        HbObjectBase* pair = objects_.WithSlots(kObjectAccessorPair, 2);
        // Both slots are marked unset first, so a null handler reads as absent whatever WithSlots
        // put there.
        pair->m_slots[0] = RValue_Unset();
        pair->m_slots[1] = RValue_Unset();
        if (getter) pair->m_slots[0] = objects_.Function(getter);
        if (setter) pair->m_slots[1] = objects_.Function(setter);
        RValue value;
        value.obj = pair;
        value.flags = kPropertyDefault;
        value.kind = kValueStruct;
        return value;
    }
    // An "Array" (or "Arguments") object whose backing object holds `length` undefined elements.
    HbObjectBase* ArrayObject(const char* class_name, int32_t length) {
        // The outer object only refers to the elements; its length is the slot count of the
        // backing object.
        HbObjectBase* array = objects_.WithSlots(kObjectStruct, 2);
        array->m_className = class_name;
        HbObjectBase* backing = objects_.WithSlots(kObjectStruct, length);
        array->m_slots[kArrayBackingSlot].obj = backing;
        array->m_slots[kArrayBackingSlot].kind = kValueStruct;
        return array;
    }
    static HbObjectBase* BackingOf(HbObjectBase* array) { return array->m_slots[kArrayBackingSlot].obj; }

    TrackedObjects objects_;
};

void GetsSeven(RValue& result, CInstance*, CInstance*, int, RValue*) {
    // The out value may already hold something counted, so it is released before being
    // overwritten.
    RValue_Free(&result);
    result = RValue_Real(7);
}

// File-level because the setter is a plain function and has nowhere else to leave what it
// received. A call with any argument count but one records unset instead.
RValue g_setterArgument;
void RecordsSetter(RValue&, CInstance*, CInstance*, int argc, RValue* args) {
    g_setterArgument = argc == 1 ? args[0] : RValue_Unset();
}

TEST_F(ObjectModelTest, OwnLookupCopiesWithoutAReferenceAndCreatesNoMap) {
    HbObjectBase* obj = objects_.Object();
    RValue out;
    JS_DefaultGetOwnProperty(obj, &out, "missing");
    EXPECT_EQ(out.Kind(), kValueUnset);
    EXPECT_EQ(obj->m_map, nullptr);

    RValue text = With(Str("kept"), kPropertyDefault);
    ASSERT_EQ(JS_DefineOwnProperty(obj, "name", &text, false), 1);
    JS_DefaultGetOwnProperty(obj, &out, "name");
    EXPECT_EQ(out.str, text.str);
    EXPECT_EQ(out.flags, kPropertyDefault);
    EXPECT_EQ(text.str->m_refCount, 2);  // the stored copy; the lookup took none
    // Gives up the test's own reference; the stored property keeps the other one.
    RValue_Free(&text);
}

TEST_F(ObjectModelTest, HooksComeFromTheObjectOrTheNearestPrototype) {
    // Static, so the lambda below can name it without a capture.
    static HbObjectBase* g_asked = nullptr;
    HbObjectBase* base = objects_.Object();
    base->m_getOwnProperty = [](HbObjectBase* obj, RValue* out, const char*) {
        g_asked = obj;
        *out = RValue_Undefined();
    };
    HbObjectBase* derived = objects_.Object();
    // With its own hooks null, derived has to borrow them from base through m_prototype.
    derived->m_getOwnProperty = nullptr;
    derived->m_defineOwnProperty = nullptr;
    derived->m_prototype = base;
    RValue out;
    JS_GetOwnProperty(derived, &out, "x");
    EXPECT_EQ(g_asked, derived);  // called with the object itself
    EXPECT_EQ(out.Kind(), kValueUndefined);

    // Now neither object has a define hook. The define still succeeds and the property lands on
    // derived itself.
    base->m_defineOwnProperty = nullptr;
    RValue one = With(Num(1), kPropertyDefault);
    EXPECT_EQ(JS_DefineOwnProperty(derived, "x", &one, false), 1);  // the default define
    EXPECT_TRUE(derived->FindVarByName("x"));

    // No hook here and no prototype set to supply one, so the lookup reports unset.
    HbObjectBase* bare = objects_.Object();
    bare->m_getOwnProperty = nullptr;
    JS_GetOwnProperty(bare, &out, "x");
    EXPECT_EQ(out.Kind(), kValueUnset);
}

TEST_F(ObjectModelTest, DefineRules) {
    HbObjectBase* obj = objects_.Object();
    RValue fixed = With(Num(1), 0);  // neither configurable nor writable
    ASSERT_EQ(JS_DefineOwnProperty(obj, "fixed", &fixed, false), 1);
    RValue other = With(Num(2), 0);
    EXPECT_EQ(JS_DefineOwnProperty(obj, "fixed", &other, false), 0);
    // The last argument changes only how a refusal is reported: 0 when false, 2 when true.
    EXPECT_EQ(JS_DefineOwnProperty(obj, "fixed", &other, true), 2);
    // Redefining with the same value and the same flags changes nothing, so even a fixed property
    // accepts it.
    RValue same = With(Num(1), 0);
    EXPECT_EQ(JS_DefineOwnProperty(obj, "fixed", &same, false), 1);
    // The value matches but the configurable bit would be added, and a non-configurable property
    // refuses that.
    RValue configurable = With(Num(1), kPropertyConfigurable);
    EXPECT_EQ(JS_DefineOwnProperty(obj, "fixed", &configurable, false), 0);
    // An unset value is accepted too, even against a fixed property.
    RValue unset = RValue_Unset();
    EXPECT_EQ(JS_DefineOwnProperty(obj, "fixed", &unset, false), 1);

    // A property holding undefined counts as absent, whatever its attributes.
    RValue hole = With(RValue_Undefined(), 0);
    ASSERT_EQ(JS_DefineOwnProperty(obj, "hole", &hole, false), 1);
    RValue filled = With(Num(5), 0);
    // With flags 0, replacing a real value such as the 1 in "fixed" is refused; here undefined
    // gives way to 5.
    EXPECT_EQ(JS_DefineOwnProperty(obj, "hole", &filled, false), 1);
    RValue out;
    JS_GetOwnProperty(obj, &out, "hole");
    EXPECT_EQ(out.real, 5.0);

    // Created before the extensible bit is cleared, because afterwards a new name is refused.
    RValue second_hole = With(RValue_Undefined(), 0);
    ASSERT_EQ(JS_DefineOwnProperty(obj, "second_hole", &second_hole, false), 1);
    obj->m_flags &= ~kObjectExtensible;
    RValue late = With(Num(1), kPropertyDefault);
    EXPECT_EQ(JS_DefineOwnProperty(obj, "late", &late, false), 0);
    // The hole counts as absent, so filling it means adding a property, which a non-extensible
    // object refuses.
    EXPECT_EQ(JS_DefineOwnProperty(obj, "second_hole", &late, true), 2);
    // The rest of the test adds "w" to this same object and needs it extensible again.
    obj->m_flags |= kObjectExtensible;

    // Writable data changes; a data property turned accessor loses the bits it lacked.
    RValue writable = With(Num(1), kPropertyWritable | kPropertyConfigurable);
    ASSERT_EQ(JS_DefineOwnProperty(obj, "w", &writable, false), 1);
    RValue accessor = Accessor(GetsSeven, nullptr);  // flags 7
    // Turning data into an accessor is allowed here because "w" is configurable.
    EXPECT_EQ(JS_DefineOwnProperty(obj, "w", &accessor, false), 1);
    JS_GetOwnProperty(obj, &out, "w");
    EXPECT_TRUE(JS_IsAccessor(&out));
    EXPECT_EQ(out.flags, kPropertyWritable | kPropertyConfigurable);

    RValue second = Accessor(nullptr, nullptr);
    // With the flags matched, the two pairs differ only in their contents. Redefining an accessor
    // with another accessor ends in a script error instead of a return code.
    second.flags = out.flags;
    EXPECT_EQ(ScriptErrorOf([&] { JS_DefineOwnProperty(obj, "w", &second, false); }),
              "these are both accessors i guess??");
}

TEST_F(ObjectModelTest, DeleteRules) {
    HbObjectBase* obj = objects_.Object();
    // Writable but not configurable: being writable does not make a property deletable.
    RValue fixed = With(Num(1), kPropertyWritable);
    JS_DefineOwnProperty(obj, "fixed", &fixed, false);
    RValue loose = With(Num(1), kPropertyDefault);
    JS_DefineOwnProperty(obj, "loose", &loose, false);
    RValue out;
    // The outcome is a bool in out, 0 for refused. The strict flag turns the same refusal into a
    // script error.
    JS_DeleteProperty(obj, &out, "fixed", false);
    EXPECT_EQ(out.Kind(), kValueBool);
    EXPECT_EQ(out.real, 0.0);
    EXPECT_EQ(ScriptErrorOf([&] { JS_DeleteProperty(obj, &out, "fixed", true); }),
              "Trying to delete a non-configurable variable in a strict mode script.");
    JS_DeleteProperty(obj, &out, "loose", false);
    EXPECT_EQ(out.real, 1.0);
    EXPECT_FALSE(JS_HasProperty(obj, "loose"));
    // Deleting a name the object lacks counts as success, even in strict mode.
    JS_DeleteProperty(obj, &out, "never-named-anywhere", true);
    EXPECT_EQ(out.real, 1.0);
}

TEST_F(ObjectModelTest, AccessorsAndPuts) {
    HbObjectBase* obj = objects_.Object();
    RValue getter_only = Accessor(GetsSeven, nullptr);
    JS_DefineOwnProperty(obj, "seven", &getter_only, false);
    // An accessor without a setter cannot take a put. A strict put raises an error, while a
    // non-strict one is dropped silently and ScriptErrorOf returns an empty string.
    EXPECT_FALSE(JS_CanPut(obj, "seven"));
    RValue value = Num(1);
    EXPECT_EQ(ScriptErrorOf([&] { JS_Put(obj, &value, "seven", true); }), "NoMessage");
    EXPECT_EQ(ScriptErrorOf([&] { JS_Put(obj, &value, "seven", false); }), "");
    RValue out;
    // JS_Get runs the getter and yields 7, whereas JS_GetProperty hands back the accessor pair
    // itself.
    JS_Get(obj, &out, "seven");
    EXPECT_EQ(out.real, 7.0);
    JS_GetProperty(obj, &out, "seven");
    EXPECT_TRUE(JS_IsAccessor(&out));

    RValue no_getter = Accessor(nullptr, RecordsSetter);
    JS_DefineOwnProperty(obj, "sink", &no_getter, false);
    // Reading an accessor that has only a setter gives undefined, not an error.
    JS_Get(obj, &out, "sink");
    EXPECT_EQ(out.Kind(), kValueUndefined);
    EXPECT_TRUE(JS_CanPut(obj, "sink"));

    // A setter up the chain takes the put.
    HbObjectBase* derived = objects_.Object();
    derived->m_prototype = obj;
    RValue nine = Num(9);
    JS_Put(derived, &nine, "sink", true);
    EXPECT_EQ(g_setterArgument.real, 9.0);
    // JS_HasProperty follows the prototype chain, so this holds through obj and does not show that
    // derived owns "sink".
    EXPECT_TRUE(JS_HasProperty(derived, "sink"));
    EXPECT_FALSE(JS_HasProperty(derived, "nowhere"));

    // A plain put defines with attributes 7, later puts keep the flags.
    JS_Put(derived, &nine, "plain", true);
    JS_GetOwnProperty(derived, &out, "plain");
    EXPECT_EQ(out.real, 9.0);
    EXPECT_EQ(out.flags, kPropertyDefault);
    RValue ten = Num(10);
    JS_Put(derived, &ten, "plain", true);
    JS_GetOwnProperty(derived, &out, "plain");
    EXPECT_EQ(out.real, 10.0);
    EXPECT_EQ(out.flags, kPropertyDefault);

    EXPECT_TRUE(JS_IsPrimitive(&out));
    const RValue kinds_primitive[] = {
        Num(0), I32(0), I64(0), Bool(false), RValue_Undefined(), OfKind(kValueNull)};
    for (const RValue& v : kinds_primitive) EXPECT_TRUE(JS_IsPrimitive(&v));
    // Unset is not primitive, although undefined and null are.
    const RValue kinds_not[] = {OfKind(kValueArray), OfKind(kValueStruct), OfKind(kValuePtr), RValue_Unset()};
    for (const RValue& v : kinds_not) EXPECT_FALSE(JS_IsPrimitive(&v));
}

TEST_F(ObjectModelTest, ArrayAndArgumentsObjects) {
    HbObjectBase* array = ArrayObject("Array", 2);
    RValue out;
    // Index 3 lies outside the two elements, and the delete reports 0.
    JS_DefaultDeleteProperty(array, &out, "3", false);
    EXPECT_EQ(out.real, 0.0);
    BackingOf(array)->m_slots[1] = Num(4);
    // Deleting an element in range leaves undefined in its slot and does not shorten the array, so
    // the length stays 2.
    JS_DefaultDeleteProperty(array, &out, "1", false);
    EXPECT_EQ(out.real, 1.0);
    EXPECT_EQ(BackingOf(array)->m_slots[1].Kind(), kValueUndefined);
    EXPECT_EQ(JS_ArrayGetLength(array), 2.0);

    HbObjectBase* empty = ArrayObject("Array", 0);
    RValue text = Str("ten");
    // Takes the backing object, not the array. Writing index 10 into zero elements grows it to 11
    // and fills 0 to 9 with undefined.
    JS_ArraySetElement(BackingOf(empty), 10, &text);
    HbObjectBase* backing = BackingOf(empty);
    EXPECT_EQ(JS_ArrayGetLength(empty), 11.0);
    for (int i = 0; i < 10; ++i) EXPECT_EQ(backing->m_slots[i].Kind(), kValueUndefined) << i;
    EXPECT_EQ(backing->m_slots[10].flags, 6u);
    // One reference is the test's, the other belongs to the element.
    EXPECT_EQ(text.str->m_refCount, 2);

    RValue key = Num(10);
    const RValue not_an_object = Num(1);
    // A first argument that is not an object makes the call return false.
    EXPECT_FALSE(JS_GetByValue(&not_an_object, &key, &out));
    RValue array_value;
    array_value.obj = empty;
    array_value.flags = 0;
    array_value.kind = kValueStruct;
    out = RValue_Undefined();
    EXPECT_TRUE(JS_GetByValue(&array_value, &key, &out));
    EXPECT_STREQ(RValue_StringText(&out), "ten");
    // JS_GetByValue returned a counted string, so it must be released or the count checked after
    // the cut would be one too high.
    RValue_Free(&out);
    key = Num(99);
    // Reading past the end gives undefined.
    JS_GetByValue(&array_value, &key, &out);
    EXPECT_EQ(out.Kind(), kValueUndefined);

    // Cuts elements 3 to 10, including the string at index 10, and the slot capacity shrinks along
    // with the length.
    JS_ArraySetLength(empty, 3);
    EXPECT_EQ(JS_ArrayGetLength(empty), 3.0);
    EXPECT_EQ(backing->m_slotCapacity, 3);
    EXPECT_EQ(text.str->m_refCount, 1);  // the cut element was released
    // Growing again adds undefined elements at 3 and 4; the cut string does not come back.
    JS_ArraySetLength(empty, 5);
    EXPECT_EQ(backing->m_slotCapacity, 5);
    EXPECT_EQ(backing->m_slots[4].Kind(), kValueUndefined);
    // A plain object without array backing reports length 0.
    EXPECT_EQ(JS_ArrayGetLength(objects_.Object()), 0.0);

    RValue name_key = Str("label");
    RValue label = With(Num(3), kPropertyDefault);
    // A key that is not an index becomes a named property, readable again through a string key.
    JS_ArrayPut(empty, "label", &label, false);
    JS_GetByValue(&array_value, &name_key, &out);
    EXPECT_EQ(out.real, 3.0);
    RValue_Free(&name_key);

    HbObjectBase* arguments = ArrayObject("Arguments", 2);
    // Unlike the default lookup, this hook hands out a counted reference, so its result has to be
    // freed.
    arguments->m_getOwnProperty = JS_ArgumentsGetOwnProperty;
    // The count was back at 1. The test's value, this slot and the looked-up copy then hold one
    // each, making 3, and all three are freed below.
    BackingOf(arguments)->m_slots[0] = text;
    JS_GetOwnProperty(arguments, &out, "0");
    EXPECT_EQ(out.str, text.str);
    EXPECT_EQ(text.str->m_refCount, 3);  // counted
    RValue_Free(&out);
    // Index 2 is just past the two elements; an own lookup answers unset here, where JS_GetByValue
    // gave undefined.
    JS_GetOwnProperty(arguments, &out, "2");
    EXPECT_EQ(out.Kind(), kValueUnset);
    RValue five = Num(5);
    JS_ArgumentsPut(arguments, "1", &five, false);
    EXPECT_EQ(BackingOf(arguments)->m_slots[1].real, 5.0);
    RValue_Free(&BackingOf(arguments)->m_slots[0]);
    // Leaves no pointer to the released string in the backing object.
    RValue_MakeUndefined(&BackingOf(arguments)->m_slots[0]);
    RValue_Free(&text);
}

}  // namespace
