/*
 * Drives the type tests, conversions, methods and weak references by their registered names and
 * compares the kind, value or error message that comes back. Small builders make arguments of a
 * chosen kind: simple ones fill an RValue by hand and pass it to V::Of, while structs and arrays
 * create their object first and free the local value once V holds it. The tests feed these to
 * Call, CallArgs or ExpectCalls and look into Raw() where the kind or the identity of an object
 * matters. The method test also touches a shared prototype, which it releases as its last step.
 */
#include "builtins/type_builtins.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "builtin_test_values.h"
#include "core/gc_roots.h"
#include "core/ref_array.h"
#include "core/runtime_error.h"
#include "core/script_objects.h"
#include "core/script_ref.h"
#include "core/weak_ref.h"
#include "run/instance.h"
#include "support/script_error_catch.h"

namespace {

using TypeBuiltinsTest = MathFamilyTest;

// Writes the integer payload directly so that the value has kind int64; a plain literal in an
// argument list becomes a number instead.
V Int64(int64_t x) {
    RValue v;
    v.v64 = x;
    v.flags = 0;
    v.kind = kValueInt64;
    return V::Of(v);
}

// A bool keeps its payload in the real member as 1.0 or 0.0, so the kind is all that separates it
// from a number.
V Bool(bool b) {
    RValue v;
    v.real = b ? 1.0 : 0.0;
    v.flags = 0;
    v.kind = kValueBool;
    return V::Of(v);
}

// Gives a value with just its kind set and a zero payload. That is enough where the kind alone
// decides; with kValueArray it makes an array value that has no array behind it, which one of the
// weak_ref_any_alive error rows needs.
V Kind(uint32_t kind) {
    RValue v;
    v.v64 = 0;
    v.flags = 0;
    v.kind = kind;
    return V::Of(v);
}

// V::Of has to run before RValue_Free, because it reads the value that the free gives up. Without
// a class name the struct stays unnamed, a case that instanceof reports in its own way.
V Struct(const char* class_name = nullptr) {
    RValue v;
    v.flags = 0;
    RValue_NewStruct(&v);
    v.obj->m_className = class_name;
    V held = V::Of(v);
    RValue_Free(&v);
    return held;
}

// Builds a real array value from held values. IncRef gives the local result its own reference,
// which RValue_Free gives up after V::Of has made the value that is returned.
V Array(const std::vector<V>& items) {
    std::vector<RValue*> pointers;
    for (const V& a : items) pointers.push_back(const_cast<RValue*>(&a.Raw()));
    RValue result = RValue_Undefined();
    RefDynamicArrayOfRValue* array = RefDynamicArrayOfRValue::New();
    array->IncRef();
    result.arr = array;
    result.kind = kValueArray;
    array->m_owner = 1;
    // The slots must exist before ElementAt can hand them out, so the array is sized once, up
    // front. An empty list gives size 0 and the copy loop does not run.
    array->Resize(static_cast<int64_t>(items.size()));
    for (size_t i = 0; i < items.size(); ++i)
        RValue_CopyConstruct(array->ElementAt(static_cast<int32_t>(i)), &items[i].Raw());
    V held = V::Of(result);
    RValue_Free(&result);
    return held;
}

// The starting value of -1 is an id for which the method built-in answers undefined, so it cannot
// be taken for a registered function.
int32_t IdOf(const char* name) {
    int32_t id = -1;
    Builtin_FindId(name, &id);
    return id;
}

// Content does not make up for the wrong kind: the text "1" is neither real nor numeric. An int64
// is numeric but not real, and a bool is numeric too.
TEST_F(TypeBuiltinsTest, TypeTestsLookAtTheKind) {
    const double kInf = std::numeric_limits<double>::infinity();
    // is_matrix also looks inside an array: sixteen numbers pass, fifteen fail on the length, and
    // sixteen with a text at index 3 fail on that element.
    std::vector<V> sixteen(16, V(1));
    std::vector<V> fifteen(15, V(1));
    std::vector<V> with_text(16, V(1));
    with_text[3] = V("x");
    ExpectCalls({
        {"is_real", {1}, 1},
        {"is_real", {Int64(1)}, 0},
        {"is_real", {"1"}, 0},
        {"is_string", {"a"}, 1},
        {"is_string", {1}, 0},
        {"is_int64", {Int64(1)}, 1},
        {"is_int32", {Int64(1)}, 0},
        {"is_int32", {Kind(kValueInt32)}, 1},
        {"is_bool", {Bool(true)}, 1},
        {"is_bool", {1}, 0},
        {"is_numeric", {Bool(true)}, 1},
        {"is_numeric", {Int64(2)}, 1},
        {"is_numeric", {Kind(kValueInt32)}, 1},
        {"is_numeric", {"1"}, 0},
        {"is_undefined", {V::Undefined()}, 1},
        {"is_undefined", {0}, 0},
        {"is_ptr", {Kind(kValuePtr)}, 1},
        {"is_vec3", {Kind(kValueVec3)}, 1},
        {"is_vec4", {Kind(kValueVec4)}, 1},
        {"is_array", {Array({1})}, 1},
        {"is_array", {1}, 0},
        {"is_matrix", {Array(sixteen)}, 1},
        {"is_matrix", {Array(fifteen)}, 0},
        {"is_matrix", {Array(with_text)}, 0},
        {"is_matrix", {Kind(kValueVec44)}, 1},
        {"is_nan", {"abc"}, 0},
        {"is_nan", {std::nan("")}, 1},
        {"is_infinity", {kInf}, 1},
        {"is_infinity", {-kInf}, 1},
        {"is_infinity", {1}, 0},
        {"is_struct", {Struct()}, 1},
        {"is_struct", {1}, 0},
        {"is_method", {Struct()}, 0},
        {"is_method", {1}, 0},
    });
    // Reading "abc" as a number leaves no message and no error flag behind.
    g_RuntimeErrorFlag = false;
    EXPECT_EQ(ScriptErrorOf([&] { Call("is_nan", {"abc"}); }), "");
    // Checked apart from the message, because the flag can be set while no message is raised, as
    // happens when errors are suppressed.
    EXPECT_FALSE(g_RuntimeErrorFlag);
}

// The later steps rebind the first method, so they depend on the ASSERT that it came back as a
// struct.
TEST_F(TypeBuiltinsTest, MethodsAndInstancesAsStructs) {
    const V method = Call("method", {V::Undefined(), IdOf("is_real")});
    ASSERT_EQ(method.Raw().Kind(), kValueStruct);
    EXPECT_EQ(Call("is_struct", {method}).Real(), 1);
    EXPECT_EQ(Call("is_method", {method}).Real(), 1);
    EXPECT_EQ(Call("typeof", {method}).Text(), "method");
    EXPECT_EQ(Call("instanceof", {method}).Text(), "function");
    EXPECT_EQ(Call("method_get_index", {method}).Real(), IdOf("is_real"));
    EXPECT_TRUE(Call("method_get_self", {method}).Raw().Kind() == kValueUndefined);

    // A struct bound as self comes back as itself.
    const V target = Struct();
    // The second argument may be a method instead of an id; here the function gets target as its
    // self.
    const V bound = Call("method", {target, method});
    const V self = Call("method_get_self", {bound});
    ASSERT_EQ(self.Raw().Kind(), kValueStruct);
    // Compares object pointers, so a copy of the struct would fail here even with equal contents.
    EXPECT_EQ(self.Raw().obj, target.Raw().obj);
    EXPECT_EQ(bound.Raw().obj->m_prototype, Method_SharedPrototype());
    ASSERT_NE(Method_SharedPrototype(), nullptr);
    EXPECT_STREQ(Method_SharedPrototype()->m_className, "[[Method]]");

    // -16 binds nothing; a number naming no instance is refused.
    const V unbound = Call("method", {-16, method});
    ASSERT_EQ(unbound.Raw().Kind(), kValueStruct);
    EXPECT_TRUE(Call("method_get_self", {unbound}).Raw().Kind() == kValueUndefined);
    EXPECT_EQ(ScriptErrorOf([&] {
                  Call("method", {123456, method});
              }),
              "Unable to find instance for id 123456");

    // A built-in id gives that built-in's function object, bound to nothing.
    const auto* function = static_cast<const CScriptRef*>(method.Raw().obj);
    EXPECT_STREQ(function->m_className, "Function");
    EXPECT_EQ(function->m_builtin, F_IsReal);
    // Neither -1 nor 0x1FFFFFF names a function. Both give undefined, whereas an unknown instance
    // as self raises an error.
    EXPECT_TRUE(Call("method", {V::Undefined(), -1}).Raw().Kind() == kValueUndefined);
    EXPECT_TRUE(Call("method", {V::Undefined(), 0x1000000 | 0xFFFFFF}).Raw().Kind() == kValueUndefined);

    // A bound instance comes back as its id.
    auto* instance_object = new CInstance(0, 0, 100777, 0, true);
    instance_object->SetId(100777, true);
    RValue instance_value = RValue_Undefined();
    // The value has kind struct, just as target had, so the value's kind cannot be what makes this
    // self come back as the number 100777.
    instance_value.obj = reinterpret_cast<HbObjectBase*>(instance_object);
    instance_value.kind = kValueStruct;
    const V on_instance = Call("method", {V::Of(instance_value), method});
    EXPECT_EQ(Call("method_get_self", {on_instance}).Real(), 100777);
    delete instance_object;

    // An object of the instance kind is not a struct and shows as "instance".
    const V instance = Struct();
    instance.Raw().obj->m_kind = kObjectInstance;
    EXPECT_EQ(Call("is_struct", {instance}).Real(), 0);
    EXPECT_EQ(Call("instanceof", {instance}).Text(), "instance");
    // The object was created as a struct, so its kind is put back before it is released.
    instance.Raw().obj->m_kind = kObjectStruct;
    // Comes after the last use of the prototype, which the methods share and the test has to give
    // up itself.
    Method_ReleaseSharedPrototype();
}

TEST_F(TypeBuiltinsTest, TypeofAndInstanceof) {
    EXPECT_EQ(Call("typeof", {V::Undefined()}).Text(), "undefined");
    EXPECT_EQ(Call("typeof", {Int64(3)}).Text(), "int64");
    EXPECT_EQ(Call("typeof", {1}).Text(), "number");
    EXPECT_EQ(Call("typeof", {"s"}).Text(), "string");
    EXPECT_EQ(Call("typeof", {Array({})}).Text(), "array");
    EXPECT_EQ(Call("typeof", {Struct()}).Text(), "struct");
    EXPECT_EQ(ScriptErrorOf([&] { Call("typeof", {Kind(kValueUnset)}); }), "typeof : argument is unset");

    // A prefix decides the shown name: tsk_Script_Foo loses its prefix and gives Foo,
    // ___struct___7 gives plain struct, and Bar stays as it is.
    EXPECT_EQ(Call("instanceof", {Struct("tsk_Script_Foo")}).Text(), "Foo");
    EXPECT_EQ(Call("instanceof", {Struct("Bar")}).Text(), "Bar");
    EXPECT_EQ(Call("instanceof", {Struct("___struct___7")}).Text(), "struct");
    EXPECT_EQ(Call("instanceof", {Struct()}).Text(), "<unknown>");
    EXPECT_TRUE(Call("instanceof", {1}).Raw().Kind() == kValueUndefined);
    EXPECT_EQ(ScriptErrorOf([&] { Call("instanceof", {1, 2}); }), "too many arguments to instanceof");
}

TEST_F(TypeBuiltinsTest, Conversions) {
    const V real = Call("real", {"2.5"});
    EXPECT_TRUE(real.IsNumber());
    EXPECT_EQ(real.Real(), 2.5);
    EXPECT_EQ(Call("real", {Int64(7)}).Real(), 7);
    // Numbers become bools around one half: 0.6 gives true and 0.4 gives false.
    const V b = Call("bool", {0.6});
    EXPECT_EQ(b.Raw().Kind(), kValueBool);
    EXPECT_EQ(b.Raw().real, 1.0);
    EXPECT_EQ(Call("bool", {0.4}).Raw().real, 0.0);
    const V i = Call("int64", {3});
    EXPECT_EQ(i.Raw().Kind(), kValueInt64);
    EXPECT_EQ(i.Raw().v64, 3);
    // Pointer text is read as hexadecimal even without a 0x prefix, so ff gives 15 * 16 + 15 =
    // 255.
    const V p = Call("ptr", {"ff"});
    EXPECT_EQ(p.Raw().Kind(), kValuePtr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(p.Raw().ptr), 0xffu);
    EXPECT_TRUE(Call("hbAsm", {"x"}).Raw().Kind() == kValueUndefined);
}

// The optional second and third arguments are a start position and a count. With w1 at 0 and w2 at
// 1, start 1 covers w2 alone, and start 0 with count 1 covers w1 alone.
TEST_F(TypeBuiltinsTest, WeakRefAnyAlive) {
    const V a = Struct();
    const V b = Struct();
    const V w1 = Call("weak_ref_create", {a});
    const V w2 = Call("weak_ref_create", {b});
    const V both = Array({w1, w2});
    EXPECT_EQ(Call("weak_ref_any_alive", {both}).Raw().real, 1.0);
    // One element that is no weak reference makes the answer undefined, although w1 before it is
    // alive.
    EXPECT_TRUE(Call("weak_ref_any_alive", {Array({w1, 5})}).Raw().Kind() == kValueUndefined);
    // Only w2 is looked at: with it cleared the answer is false although w1 is alive.
    b.Raw().obj->ClearWeakRefs();
    const V second = Call("weak_ref_any_alive", {both, 1});
    // The kind is checked too, since undefined is another possible answer and does not mean false.
    EXPECT_EQ(second.Raw().Kind(), kValueBool);
    EXPECT_EQ(second.Raw().real, 0.0);
    EXPECT_EQ(Call("weak_ref_any_alive", {both, 0, 1}).Raw().real, 1.0);
    // Starts and counts outside the array never read past it.
    for (const std::vector<V>& args : std::vector<std::vector<V>>{
             {both, 2}, {both, 5}, {both, 0, 0}, {both, 0, -3}, {both, -5, 1}, {both, 1, 2000000000}})
        EXPECT_TRUE(CallArgs("weak_ref_any_alive", args).Raw().Kind() == kValueUndefined ||
                    CallArgs("weak_ref_any_alive", args).Raw().Kind() == kValueBool);
    // Start -1 with count 2 covers positions -1 and 0. Position 0 is the one that exists, so w1
    // decides and the cleared w2 is not reached.
    EXPECT_EQ(Call("weak_ref_any_alive", {both, -1, 2}).Raw().real, 1.0);  // w1 only

    // One to three arguments are accepted, so none and four fail on the count. The last row has
    // the array kind but no array behind it, which is told apart from a value of another kind.
    const struct {
        std::vector<V> args;
        const char* message;
    } errors[] = {
        {{}, "incorrect number of arguments to weak_ref_any_alive"},
        {{both, 0, 1, 2}, "incorrect number of arguments to weak_ref_any_alive"},
        {{5}, "first argument to weak_ref_any_alive is not an array"},
        {{Kind(kValueArray)}, "array passed to weak_ref_any_alive is invalid"},
    };
    for (const auto& e : errors)
        EXPECT_EQ(ScriptErrorOf([&] { CallArgs("weak_ref_any_alive", e.args); }), e.message);
}

}  // namespace
