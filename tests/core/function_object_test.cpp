// Calls of function objects (compiled, native and interpreted), accessors, wrapped handlers and
// the instanceof test.
#include "core/function_object.h"

#include <gtest/gtest.h>

#include <vector>

#include "core/code_object.h"
#include "core/error_object.h"
#include "core/gc_roots.h"
#include "core/hooks.h"
#include "core/memory_manager.h"
#include "core/object_model.h"
#include "core/script.h"
#include "core/script_objects.h"
#include "script_test_support.h"

namespace {

using script_test::ScriptTest;

// What a called function was handed. An argc of -1 means that nothing ran, since a real call
// records 0 or more.
struct Seen {
    CInstance* self = nullptr;
    CInstance* other = nullptr;
    HbObjectBase* rootTop = nullptr;
    int argc = -1;
    std::vector<uint32_t> kinds;
    std::vector<double> numbers;
};
// Global because the handlers are plain function pointers and have no parameter through which a
// test could pass its own record.
Seen g_seen;

void Record(CInstance* self, CInstance* other, int argc) {
    g_seen.self = self;
    g_seen.other = other;
    // Has to be read during the call, because the entry is popped again before the caller gets
    // control back.
    g_seen.rootTop = GCRoot_Top();
    g_seen.argc = argc;
}

// Native handlers receive their arguments as one array of values. The numbers are read without a
// check of their kind, so the tests must pass only numbers here.
void NativeHandler(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    Record(self, other, argc);
    for (int i = 0; i < argc; ++i) g_seen.numbers.push_back(args[i].real);
    // Releases whatever the result held before it is overwritten.
    RValue_Free(&result);
    result = RValue_Real(11);
}

// Compiled functions receive an array of pointers to values and return the result by reference,
// unlike native handlers. The different result, 22 instead of 11, tells a test which of the two
// ran.
RValue& CompiledBody(CInstance* self, CInstance* other, RValue& result, int argc, RValue** args) {
    Record(self, other, argc);
    for (int i = 0; i < argc; ++i) g_seen.numbers.push_back(args[i]->real);
    result = RValue_Real(22);
    return result;
}

// What the interpreter is handed.
struct VMCall {
    int calls = 0;
    int argc = -1;
    std::vector<uint32_t> kinds;
    HbObjectBase* localsPrototype = nullptr;
    const char* localsClass = nullptr;
    HbObjectBase* arguments = nullptr;
    double argumentsLength = -1;
    uint32_t lengthFlags = 0;
    int32_t backingCount = -1;
    uint32_t backingFlags = 0;
    HbObjectBase* callee = nullptr;
    uint32_t calleeFlags = 0;
    // Set by a test before the call, unlike the other fields, to choose whether the recorded run
    // ends with an exception still unwinding.
    bool unwind = false;
};
VMCall g_vm;

// Takes the place of the interpreter through the VM_Execute pointer. It notes the details of the
// locals and the arguments object while the call is running, because the locals object may be back
// in the pool once the call has returned.
void RecordingExecute(CCode*, CInstance* self, CInstance* other, RValue* result, HbObjectBase* locals,
                      int argc, RValue* args, int, HbObjectBase* arguments) {
    ++g_vm.calls;
    Record(self, other, argc);
    g_vm.argc = argc;
    for (int i = 0; i < argc; ++i) g_vm.kinds.push_back(args[i].Kind());
    g_vm.localsPrototype = locals->m_prototype;
    g_vm.localsClass = locals->m_className;
    g_vm.arguments = arguments;
    if (arguments) {
        RValue length = RValue_Unset();
        JS_GetProperty(arguments, &length, "length");
        g_vm.argumentsLength = length.real;
        g_vm.lengthFlags = length.flags;
        // The argument values sit in a separate backing object, not in the arguments object
        // itself. Reading its first slot needs at least one argument, which the declared length of
        // 3 provides in these tests.
        HbObjectBase* backing = arguments->m_slots[kArrayBackingSlot].obj;
        g_vm.backingCount = backing->m_slotCount;
        g_vm.backingFlags = backing->m_slots[0].flags;
        RValue callee = RValue_Unset();
        JS_GetProperty(arguments, &callee, "callee");
        g_vm.callee = callee.obj;
        g_vm.calleeFlags = callee.flags;
    }
    // This flag is what makes JS_CallFunctionObject return 2 instead of 0.
    g_PendingException.unwinding = g_vm.unwind;
    RValue_Free(result);
    *result = RValue_Real(33);
}

// Sets up two objects as self and other, fresh records and a recording replacement for the
// interpreter, and offers helpers that build function objects. A test chooses how a function runs
// by filling one of m_builtin, m_function or m_script.
class FunctionObjectTest : public ScriptTest {
protected:
    void SetUp() override {
        ScriptTest::SetUp();
        g_seen = Seen{};
        g_vm = VMCall{};
        VM_Execute = RecordingExecute;
        Script_Prepare();  // the shared method prototype
        // Plain structs are enough here, since the tests compare the pointers and read no instance
        // fields.
        self_ = reinterpret_cast<CInstance*>(gc_test::NewStruct());
        other_ = reinterpret_cast<CInstance*>(gc_test::NewStruct());
        gc_test::Keep("self", reinterpret_cast<HbObjectBase*>(self_));
        gc_test::Keep("other", reinterpret_cast<HbObjectBase*>(other_));
    }
    void TearDown() override {
        // The pointer is global, so it has to be restored or later tests would go on calling the
        // recorder.
        VM_Execute = saved_execute_;
        JS_ResetPendingException();
        for (CScript* script : scripts_) delete script;
        ScriptTest::TearDown();
    }
    // Initialised when the fixture is constructed, which is before SetUp replaces the pointer, so
    // it holds the earlier function.
    decltype(VM_Execute) saved_execute_ = VM_Execute;
    // Wraps an object pointer as a struct value. Several tests cast objects that are not functions
    // to CScriptRef for this, which works because the pointer is only stored and never followed
    // here.
    static RValue FunctionValue(CScriptRef* function) {
        RValue v;
        v.obj = function;
        v.flags = 0;
        v.kind = kValueStruct;
        return v;
    }
    CScriptRef* NewFunction() {
        RValue v;
        RValue_NewScriptRef(&v);
        // The counter gives each kept object a name of its own.
        gc_test::Keep(("f" + std::to_string(kept_++)).c_str(), v.obj);
        return static_cast<CScriptRef*>(v.obj);
    }
    // An interpreted function with "length" 3 whose code has the flags.
    CScriptRef* Interpreted(int32_t code_flags) {
        // Builds the chain that an interpreted call follows: the function refers to a script, and
        // the script refers to the code with the flags. The fixture owns the script and deletes it
        // in TearDown, so the function must not be called after that.
        CCode* code = Code_GetByIndex(Code_Add(0, 0));
        code->m_flags = code_flags;
        auto* script = new CScript("tsk_Script_interpreted", 0);
        script->m_code = code;
        scripts_.push_back(script);
        CScriptRef* function = NewFunction();
        function->m_script = script;
        // The "length" property is the declared number of parameters, up to which a call with
        // fewer arguments is padded.
        function->DefineReal("length", 3, 0);
        return function;
    }
    // Gives the function a struct that takes the place of the caller's self in
    // JS_CallFunctionObject. Accessor calls ignore it.
    static void BindSelf(CScriptRef* function, HbObjectBase* obj) {
        function->m_boundSelf.obj = obj;
        function->m_boundSelf.flags = 0;
        function->m_boundSelf.kind = kValueStruct;
    }

    CInstance* self_ = nullptr;
    CInstance* other_ = nullptr;
    std::vector<CScript*> scripts_;
    int kept_ = 0;
};

TEST_F(FunctionObjectTest, NativeAndCompiledRunWithSelfOnTheRootStackAndABoundStructReplacesSelf) {
    HbObjectBase* bound = gc_test::NewStruct();
    gc_test::Keep("bound", bound);
    for (bool native : {true, false}) {
        for (bool with_bound : {false, true}) {
            SCOPED_TRACE(testing::Message() << "native " << native << " bound " << with_bound);
            // Cleared on each pass, as the numbers are appended and would otherwise pile up over
            // the four combinations.
            g_seen = Seen{};
            CScriptRef* function = NewFunction();
            if (native)
                function->m_builtin = NativeHandler;
            else
                function->m_function = CompiledBody;
            if (with_bound) BindSelf(function, bound);
            RValue args[2] = {RValue_Real(1), RValue_Real(2)};
            RValue result = RValue_Undefined();
            // Compared again after the call, to show that each push onto the root stack was
            // matched by a pop.
            const int32_t depth = g_GCRootStack.count;
            EXPECT_EQ(JS_CallFunctionObject(self_, other_, &result, function, 2, args), 0);
            CInstance* expected = with_bound ? reinterpret_cast<CInstance*>(bound) : self_;
            EXPECT_EQ(g_seen.self, expected);
            EXPECT_EQ(g_seen.other, other_);
            // The object on the root stack is the self that the function really gets, so with a
            // bound struct it is that struct and not the caller's self.
            EXPECT_EQ(g_seen.rootTop, reinterpret_cast<HbObjectBase*>(expected));
            EXPECT_EQ(g_GCRootStack.count, depth);
            EXPECT_EQ(g_seen.numbers, (std::vector<double>{1, 2}));
            EXPECT_EQ(result.real, native ? 11 : 22);
        }
    }
}

TEST_F(FunctionObjectTest, InterpretedCallsArePaddedToTheDeclaredLength) {
    HbObjectBase* scope = gc_test::NewStruct();
    gc_test::Keep("scope", scope);
    CScriptRef* function = Interpreted(0);
    // The scope becomes the prototype of the locals object that the call creates.
    function->m_scope = FunctionValue(reinterpret_cast<CScriptRef*>(scope));
    RValue one = RValue_Real(5);
    RValue result = RValue_Undefined();
    // Counted before the call, so that a locals object handed back to the pool afterwards shows up
    // as one more.
    const int32_t pooled = HbObjectBase_PoolCount(kObjectStruct);
    EXPECT_EQ(JS_CallFunctionObject(self_, other_, &result, function, 1, &one), 0);
    EXPECT_EQ(g_vm.calls, 1);
    // One argument against a declared length of 3: the number comes first and two undefined values
    // fill the rest.
    EXPECT_EQ(g_vm.kinds, (std::vector<uint32_t>{kValueNumber, kValueUndefined, kValueUndefined}));
    EXPECT_EQ(g_vm.localsPrototype, scope);
    EXPECT_STREQ(g_vm.localsClass, "Locals");
    EXPECT_EQ(g_vm.arguments, nullptr);
    EXPECT_EQ(result.real, 33);
    EXPECT_EQ(HbObjectBase_PoolCount(kObjectStruct), pooled + 1);  // the locals object

    // Enough arguments: no padding (the leak check of the sanitizer build sees the padded array
    // freed).
    g_vm = VMCall{};
    RValue four[4] = {RValue_Real(1), RValue_Real(2), RValue_Real(3), RValue_Real(4)};
    JS_CallFunctionObject(self_, other_, &result, function, 4, four);
    // Padding only ever adds. The fourth argument goes through although the function declares
    // three.
    EXPECT_EQ(g_vm.argc, 4);
}

// The locals object returns to the pool only when neither flag is set. Either flag alone is enough
// to hold it back, since reusing an object that something still refers to would change it behind
// its user's back.
TEST_F(FunctionObjectTest, ArgumentsObjectAndKeptLocalsFollowTheCodeFlags) {
    struct Case {
        int32_t flags;
        bool arguments;
        bool freed;
    };
    for (const Case& c : {Case{kCodeUsesArguments, true, false}, Case{kCodeKeepsLocals, false, false},
                          Case{kCodeUsesArguments | kCodeKeepsLocals, true, false}, Case{0, false, true}}) {
        SCOPED_TRACE(c.flags);
        g_vm = VMCall{};
        CScriptRef* function = Interpreted(c.flags);
        RValue one = RValue_Real(5);
        RValue result = RValue_Undefined();
        const int32_t pooled = HbObjectBase_PoolCount(kObjectStruct);
        JS_CallFunctionObject(self_, other_, &result, function, 1, &one);
        EXPECT_EQ(g_vm.arguments != nullptr, c.arguments);
        EXPECT_EQ(HbObjectBase_PoolCount(kObjectStruct) == pooled + 1, c.freed);
        // The remaining checks read through the arguments pointer, which is null in these cases.
        if (!c.arguments) continue;
        EXPECT_STREQ(g_vm.arguments->m_className, "Arguments");
        EXPECT_EQ(g_vm.arguments->m_getOwnProperty, JS_ArgumentsGetOwnProperty);
        // The length counts the padded arguments, so it is 3 although the caller passed one.
        EXPECT_EQ(g_vm.argumentsLength, 3);
        EXPECT_EQ(g_vm.lengthFlags, 6u);
        EXPECT_EQ(g_vm.backingCount, 3);
        EXPECT_EQ(g_vm.backingFlags, 7u);
        EXPECT_EQ(g_vm.callee, function);
        EXPECT_EQ(g_vm.calleeFlags, 6u);
    }
}

TEST_F(FunctionObjectTest, TheResultIsTwoOnlyWhileAnExceptionUnwinds) {
    CScriptRef* function = Interpreted(0);
    RValue result = RValue_Undefined();
    g_vm.unwind = true;
    // No arguments and a null array: the three undefined values have to be made up without reading
    // from the caller's pointer.
    EXPECT_EQ(JS_CallFunctionObject(self_, other_, &result, function, 0, nullptr), 2);
    g_vm.unwind = false;
    EXPECT_EQ(JS_CallFunctionObject(self_, other_, &result, function, 0, nullptr), 0);
}

TEST_F(FunctionObjectTest, CallValueOfNonFunctionsCallsNothing) {
    RValue text;
    RValue_InitString(&text, "f");
    // A number, a string, undefined and a struct value without an object. The last one means that
    // the pointer has to be tested before the object is asked whether it is a function.
    for (RValue callee : {RValue_Real(3), text, RValue_Undefined(), FunctionValue(nullptr)}) {
        RValue result = RValue_Real(99);
        EXPECT_EQ(JS_CallValue(self_, &result, &callee, 0, nullptr), 1);
        // The value set beforehand is still there, so a refused call leaves the result alone and
        // reports 1.
        EXPECT_EQ(result.real, 99);
    }
    RValue_Free(&text);
    CScriptRef* function = NewFunction();
    function->m_builtin = NativeHandler;
    RValue callee = FunctionValue(function);
    RValue result = RValue_Undefined();
    EXPECT_EQ(JS_CallValue(self_, &result, &callee, 0, nullptr), 0);
    EXPECT_EQ(g_seen.self, self_);
    // JS_CallValue takes a single instance and passes it on as both self and other.
    EXPECT_EQ(g_seen.other, self_);
}

TEST_F(FunctionObjectTest, GettersAndSettersRunByKindAndAnEmptySlotDoesNothing) {
    HbObjectBase* bound = gc_test::NewStruct();
    CScriptRef* native = NewFunction();
    native->m_builtin = NativeHandler;
    BindSelf(native, bound);  // not consulted by accessors
    CScriptRef* compiled_only = NewFunction();
    compiled_only->m_function = CompiledBody;
    CScriptRef* interpreted = Interpreted(0);

    // Builds an accessor pair with the getter in slot 0 and the setter in slot 1. A null argument
    // leaves its slot unset, as the allocation filled it.
    auto pair_of = [&](CScriptRef* getter, CScriptRef* setter) {
        HbObjectBase* pair = HbObjectBase::Alloc(2, kValueUnset, kObjectAccessorPair, true);
        gc_test::Keep(("pair" + std::to_string(kept_++)).c_str(), pair);
        // FunctionValue marks its result as a struct, so the kind is changed afterwards to the one
        // that an accessor slot holds.
        if (getter) pair->m_slots[0] = FunctionValue(getter), pair->m_slots[0].kind = kValueAccessor;
        if (setter) pair->m_slots[1] = FunctionValue(setter), pair->m_slots[1].kind = kValueAccessor;
        return FunctionValue(reinterpret_cast<CScriptRef*>(pair));
    };

    // An unset slot and a function object with nothing to run both read undefined.
    for (CScriptRef* getter : {static_cast<CScriptRef*>(nullptr), compiled_only}) {
        RValue accessor = pair_of(getter, nullptr);
        // Starts as a number, so the call itself has to store undefined when there is nothing to
        // run.
        RValue result = RValue_Real(1);
        JS_CallGetter(self_, &result, &accessor);
        EXPECT_EQ(result.Kind(), kValueUndefined);
    }
    RValue accessor = pair_of(native, native);
    RValue result = RValue_Undefined();
    JS_CallGetter(self_, &result, &accessor);
    EXPECT_EQ(result.real, 11);
    // Shows that the bound struct is passed over: the getter sees the caller's self, and sees it
    // as other too.
    EXPECT_EQ(g_seen.self, self_);
    EXPECT_EQ(g_seen.other, self_);
    EXPECT_EQ(g_seen.argc, 0);

    g_seen = Seen{};
    RValue value = RValue_Real(8);
    JS_CallSetter(self_, &value, &accessor);
    EXPECT_EQ(g_seen.argc, 1);
    EXPECT_EQ(g_seen.numbers, (std::vector<double>{8}));
    EXPECT_EQ(value.real, 8);  // the setter's result went to a scratch value

    g_seen = Seen{};
    RValue empty = pair_of(nullptr, compiled_only);
    // The setter slot holds a function that has only a compiled body. Accessors do not run those,
    // so argc keeps its -1.
    JS_CallSetter(self_, &value, &empty);
    EXPECT_EQ(g_seen.argc, -1);

    // Interpreted accessors run without padding.
    RValue scripted = pair_of(interpreted, interpreted);
    JS_CallGetter(self_, &result, &scripted);
    // The function declares a length of 3, yet the getter gets no arguments and the setter below
    // gets exactly one.
    EXPECT_EQ(g_vm.argc, 0);
    EXPECT_EQ(result.real, 33);
    JS_CallSetter(self_, &value, &scripted);
    EXPECT_EQ(g_vm.argc, 1);
    // The record was not cleared in between, so the count covers one getter call and one setter
    // call.
    EXPECT_EQ(g_vm.calls, 2);
}

TEST_F(FunctionObjectTest, BuiltinFunctionsAndNativeAccessors) {
    for (bool constructor : {false, true}) {
        CScriptRef* function = JS_CreateBuiltinFunction(NativeHandler, 2, constructor);
        gc_test::Keep(constructor ? "c" : "n", function);
        EXPECT_TRUE(JS_IsFunctionObject(function));
        EXPECT_STREQ(function->m_className, "Function");
        // Builtin functions share one prototype object, so a property added to it would be seen
        // through all of them.
        EXPECT_EQ(function->m_prototype, Method_SharedPrototype());
        EXPECT_STREQ(function->m_prototype->m_className, "[[Method]]");
        EXPECT_TRUE(function->IsExtensible());
        EXPECT_EQ(function->m_getOwnProperty, JS_DefaultGetOwnProperty);
        EXPECT_EQ(function->m_defineOwnProperty, JS_DefaultDefineOwnProperty);
        EXPECT_EQ(function->m_builtin, NativeHandler);
        EXPECT_EQ(function->m_hasInstance, JS_FunctionHasInstance);
        // The construct handler and the constructor flag go together: a function made without the
        // constructor option has neither.
        EXPECT_EQ(function->m_construct, constructor ? JS_ConstructPlainObject : nullptr);
        EXPECT_EQ((function->m_flags & kObjectIsConstructor) != 0, constructor);
        RValue length = RValue_Unset();
        JS_GetProperty(function, &length, "length");
        EXPECT_EQ(length.real, 2);
        EXPECT_EQ(length.flags, 0u);
    }
    RValue made = RValue_Undefined();
    // Called directly with no self, other or arguments, since making a plain object uses none of
    // them.
    JS_ConstructPlainObject(made, nullptr, nullptr, 0, nullptr);
    EXPECT_STREQ(made.obj->m_className, "Object");
    EXPECT_EQ(made.obj->m_prototype, nullptr);

    RValue accessor = RValue_Undefined();
    // Wraps each handler in a function object with length 0 and stores the two in a pair laid out
    // like the ones that pair_of builds by hand.
    JS_CreateNativeAccessor(&accessor, NativeHandler, NativeHandler);
    gc_test::Keep("accessor", accessor.obj);
    ASSERT_EQ(accessor.obj->m_kind, kObjectAccessorPair);
    for (int slot = 0; slot < 2; ++slot) {
        EXPECT_EQ(accessor.obj->m_slots[slot].Kind(), kValueAccessor);
        auto* wrapped = static_cast<CScriptRef*>(accessor.obj->m_slots[slot].obj);
        EXPECT_EQ(wrapped->m_builtin, NativeHandler);
        RValue length = RValue_Unset();
        JS_GetProperty(wrapped, &length, "length");
        EXPECT_EQ(length.real, 0);
    }
    RValue result = RValue_Undefined();
    // Goes through the same getter path as a pair built by hand, so the wrapped handler's 11 comes
    // back.
    JS_CallGetter(self_, &result, &accessor);
    EXPECT_EQ(result.real, 11);
}

TEST_F(FunctionObjectTest, HasInstanceWalksTheValuesPrototypeChain) {
    CScriptRef* function = JS_CreateBuiltinFunction(NativeHandler, 0, true);
    gc_test::Keep("function", function);
    HbObjectBase* prototype = gc_test::NewStruct();
    HbObjectBase* middle = gc_test::NewStruct();
    HbObjectBase* value_obj = gc_test::NewStruct();
    for (HbObjectBase* obj : {prototype, middle, value_obj})
        gc_test::Keep(("o" + std::to_string(kept_++)).c_str(), obj);
    // The chain runs from value_obj to middle to prototype, so a match takes two steps and a test
    // of the direct prototype alone would miss it.
    value_obj->m_prototype = middle;
    middle->m_prototype = prototype;
    RValue value = FunctionValue(reinterpret_cast<CScriptRef*>(value_obj));
    EXPECT_EQ(JS_FunctionHasInstance(function, &value), 2);  // no slot 0 yet
    RValue number = RValue_Real(1);
    // A number gives 0 even while slot 0 is missing, so the kind of the value is checked before
    // the function's slots.
    EXPECT_EQ(JS_FunctionHasInstance(function, &number), 0);

    // Gives the function its slot 0, which holds the prototype to search for. The array, the count
    // and the capacity are set together because they have to agree.
    function->m_slots = static_cast<RValue*>(MemoryManager::Alloc(sizeof(RValue), __FILE__, __LINE__, true));
    function->m_slotCount = function->m_slotCapacity = 1;
    function->m_slots[0] = FunctionValue(reinterpret_cast<CScriptRef*>(prototype));
    EXPECT_EQ(JS_FunctionHasInstance(function, &value), 1);
    RValue unrelated = FunctionValue(reinterpret_cast<CScriptRef*>(middle));
    // Cuts the link to prototype, so the walk from middle ends at once without a match.
    middle->m_prototype = nullptr;
    EXPECT_EQ(JS_FunctionHasInstance(function, &unrelated), 0);
    RValue itself = FunctionValue(reinterpret_cast<CScriptRef*>(prototype));
    EXPECT_EQ(JS_FunctionHasInstance(function, &itself), 0);  // the chain starts at the prototype
}

}  // namespace
