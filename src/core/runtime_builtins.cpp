/*
 * Implements the handlers behind the reserved built-in names and the table that registers them.
 * Arguments are borrowed from the caller, and a handler that answers frees what result held before
 * it stores the new value. Failures go through Runtime_Error or the JS_Throw functions;
 * Runtime_Error throws as a rule but returns while errors are suppressed, so the code after such a
 * call has to cope with both. Objects under construction are rooted while their slots are filled.
 * The handlers share the name-slot cache, the global object and the current array owner.
 */
#include "core/runtime_builtins.h"
#include "core/hooks.h"

#include <cstring>

#include "core/arg_access.h"
#include "core/array.h"
#include "core/builtin_table.h"
#include "core/call_dispatch.h"
#include "core/console.h"
#include "core/conversions.h"
#include "core/error_object.h"
#include "core/function_object.h"
#include "core/gc_roots.h"
#include "core/js_conversions.h"
#include "core/memory_manager.h"
#include "core/object_model.h"
#include "core/ref_array.h"
#include "core/runtime_error.h"
#include "core/script.h"
#include "core/script_objects.h"
#include "core/value_text.h"
#include "core/variable_names.h"

namespace {

// The slot id that marks a prototype whose statics are already copied.
constexpr int32_t kStaticsCopiedSlot = 99999;
constexpr char kScriptPrefix[] = "tsk_Script_";

HbObjectBase* AsObject(CInstance* instance) {
    return reinterpret_cast<HbObjectBase*>(instance);
}

// Frees the old value, then stores the bare pointer without a count. A null obj is allowed and
// gives a struct value with no object, which F_NullObject relies on.
void SetStruct(RValue& result, HbObjectBase* obj) {
    RValue_Free(&result);
    result.obj = obj;
    result.flags = 0;
    result.kind = kValueStruct;
}

// A bool is held as the real 1.0 or 0.0 under its own kind.
void SetBool(RValue& result, bool value) {
    RValue_Free(&result);
    result.real = value ? 1.0 : 0.0;
    result.flags = 0;
    result.kind = kValueBool;
}

// A value this handler made and releases on the way out, also when an error raises.
struct OwnedValue {
    RValue value = RValue_Undefined();
    OwnedValue() = default;
    // Not copyable, because two owners would release the same value twice.
    OwnedValue(const OwnedValue&) = delete;
    OwnedValue& operator=(const OwnedValue&) = delete;
    ~OwnedValue() { RValue_Free(&value); }
};

// Object literals name their properties with the same string constants call after call, so the
// slot id of a recently seen string record is kept. The entry holds a reference: the record cannot
// be freed and its address reused for another text while cached. Only user ids are kept, since
// only the name map's version tells when an id goes stale.
struct NameSlotCache {
    // A hit needs both the same string record and the same name map version; if either differs,
    // the map is asked again.
    struct Entry {
        RefString* name = nullptr;
        int32_t slot = -1;
        uint32_t version = 0;
    };
    // Each record has a single possible place, so two records that fall on the same one displace
    // each other.
    static constexpr size_t kEntries = 64;
    Entry entries[kEntries];
};
NameSlotCache g_nameSlots;

// The slot id that the text of args[index] names, found or added; -1 when none.
int32_t PropertySlot(RValue* args, int index) {
    RefString* name = args[index].Kind() == kValueString ? args[index].str : nullptr;
    // A value that is not a string, or a string without text, has no record to key on and is
    // looked up by its converted text each time.
    if (!name || !name->m_text) return Variable_FindOrAddSlot(Arg_GetString(args, index));
    // The shift drops low address bits that alignment tends to make equal: a record at 0x1230
    // gives 0x123 = 291, and 291 % 64 picks entry 35.
    NameSlotCache::Entry& entry =
        g_nameSlots.entries[(reinterpret_cast<uintptr_t>(name) >> 4) % NameSlotCache::kEntries];
    const uint32_t version = Variable_NameMapVersion();
    if (entry.name == name && entry.version == version) return entry.slot;
    const int32_t slot = Variable_FindOrAddSlot(name->m_text);
    if (slot < kFirstUserVariableId) return slot;
    // When the same record returns under a newer version its reference is already held, so only
    // slot and version are refreshed. Counting it again would leak the record.
    if (entry.name != name) {
        RefString::AddRef(name);
        if (entry.name) RefString::Release(entry.name);
        entry.name = name;
    }
    entry.slot = slot;
    // Adding the name may itself have moved the version on.
    entry.version = Variable_NameMapVersion();
    return slot;
}

// The kinds F_ExceptionUnhandledHandler reads as a function index instead of as a callable value.
bool IsNumberLike(uint32_t kind) {
    return kind == kValueNumber || kind == kValueInt32 || kind == kValueInt64 || kind == kValueBool;
}

// Ids from 0 up to the table count name built-ins, and ids from kFirstScriptId on name scripts,
// which must also exist. Negative ids and ids in a gap between the two ranges are refused.
bool IsValidFunctionIndex(int32_t id) {
    return (id >= 0 && id < g_BuiltinTable.count) || (id >= kFirstScriptId && Script_Exists(id));
}

// made := an unbound method of the built-in index or script id (undefined while `method` is not
// installed).
void MakeMethod(RValue* made, int32_t id) {
    // The undefined first argument is what leaves the method unbound; the second carries the index
    // as a real.
    RValue method_args[2] = {RValue_Undefined(), RValue_Real(id)};
    Method_Builtin(*made, nullptr, nullptr, 2, method_args);
}

// The global variable of that name; null when it does not exist.
RValue* GlobalVariable(const char* name) {
    if (!g_pGlobalObject) return nullptr;
    const int32_t slot = Variable_FindSlot(name);
    if (slot < 0) return nullptr;
    // The direct slot array is read when it reaches that far; otherwise FindSlot does the search
    // and may give null.
    RValue* value = g_pGlobalObject->m_slots && slot < g_pGlobalObject->m_slotCapacity
                        ? &g_pGlobalObject->m_slots[slot]
                        : g_pGlobalObject->FindSlot(slot);
    // A slot that exists but is unset counts as missing, so F_NewTSKObject goes on to define the
    // global.
    return value && value->Kind() != kValueUnset ? value : nullptr;
}

const char* WithoutScriptPrefix(const char* name) {
    // The size less its terminating zero is 11, so "tsk_Script_Enemy" becomes "Enemy". Other
    // names, null included, come back as they are. The result points into the given name and lives
    // no longer than it.
    if (name && std::strncmp(name, kScriptPrefix, sizeof kScriptPrefix - 1) == 0)
        return name + sizeof kScriptPrefix - 1;
    return name;
}

// The script a function object runs: its bytecode script or the script of its compiled function.
CScript* ScriptOf(const CScriptRef* function) {
    // The bytecode script is preferred. A function with neither source gives null, and its caller
    // then sets no class name.
    if (function->m_script) return function->m_script;
    return function->m_function ? Script_FindByFunction(function->m_function) : nullptr;
}

// A text built in a buffer that starts at 4 bytes and grows to 1.5 times its capacity, or to 1.5
// times the needed size when that is still too small.
class GrowingText {
public:
    GrowingText()
        : buffer_(static_cast<char*>(MemoryManager::Alloc(4, __FILE__, __LINE__, false))), capacity_(4) {
        if (buffer_) buffer_[0] = 0;
    }
    ~GrowingText() { MemoryManager::Free(buffer_); }
    GrowingText(const GrowingText&) = delete;
    GrowingText& operator=(const GrowingText&) = delete;

    void Append(const char* text, size_t length) {
        // After a failed first allocation appends are dropped and Text() yields the empty string.
        if (!buffer_) return;
        // The extra byte is for the terminating zero, which used_ does not count.
        const size_t needed = used_ + length + 1;
        if (needed > capacity_) {
            // From 4 bytes, a need of 6 is met by 4 + 2 = 6, while a need of 21 is not and grows
            // the buffer to 21 + 10 = 31.
            size_t grown = capacity_ + capacity_ / 2;
            if (grown < needed) grown = needed + needed / 2;
            auto* moved = static_cast<char*>(MemoryManager::ReAlloc(buffer_, grown, __FILE__, __LINE__));
            // The members change only after success, so on failure this piece is dropped whole and
            // the earlier text stays current.
            if (!moved) return;
            buffer_ = moved;
            capacity_ = grown;
        }
        std::memcpy(buffer_ + used_, text, length);
        used_ += length;
        buffer_[used_] = 0;
    }
    void Append(const char* text) { Append(text, std::strlen(text)); }
    const char* Text() const { return buffer_ ? buffer_ : ""; }

private:
    char* buffer_;
    size_t capacity_;
    size_t used_ = 0;
};

// Appends the value text form of the value.
void AppendValueText(GrowingText& text, const RValue* value) {
    // Holds the formatter's buffer so that it is released even if formatting a nested value raises
    // an error.
    struct Block {
        ~Block() { MemoryManager::Free(buffer); }
        char* buffer = nullptr;
        char* cursor = nullptr;
        int32_t capacity = 0;
    } block;
    // Formatting starts with no storage and sets it up through these fields. Afterwards cursor
    // marks the end of the text, and a buffer that is still null means there is nothing to append.
    RValue_FormatText(block.cursor, block.buffer, block.capacity, value);
    if (block.buffer) text.Append(block.buffer, static_cast<size_t>(block.cursor - block.buffer));
}

}  // namespace

// Walks the map's slots and joins the set properties with commas. A struct whose only property x
// is undefined gives "{ x : undefined }"; a null self or an empty map gives just the two braces
// with two blanks between them.
void Struct_ToString(RValue* result, HbObjectBase* self) {
    GrowingText text;
    text.Append("{ ");
    // Strings inside the struct are quoted, as in every container's text.
    ++g_ValueTextContainerDepth;
    // Lowers the depth again on each way out, also when a value's formatting throws. Without it
    // later top-level strings would be quoted as well.
    struct Depth {
        ~Depth() { --g_ValueTextContainerDepth; }
    } depth;
    const PropertyMap* map = self ? self->m_map : nullptr;
    bool first = true;
    for (uint32_t i = 0; map && i < map->Capacity(); ++i) {
        const PropertyMap::Slot& entry = map->SlotAt(i);
        // A hash of 0 marks a map slot that is not in use. Unset values are left out, while
        // undefined ones are listed.
        if (entry.hash == 0 || !entry.value || entry.value->Kind() == kValueUnset) continue;
        if (!first) text.Append(", ");
        first = false;
        if (const char* name = Variable_GetName(entry.key)) text.Append(name);
        text.Append(" : ");
        const RValue* value = entry.value;
        // Undefined and repeated structs are written here. A struct already in the recursion guard
        // must not be entered again, or structs that refer to each other would recurse without
        // end.
        if (value->Kind() == kValueUndefined)
            text.Append("undefined");
        else if (value->Kind() == kValueStruct && value->obj && RecursionGuard_Contains(value->obj))
            text.Append("\"Warning: recursive struct found\"");
        else
            AppendValueText(text, value);
    }
    text.Append(" }");
    // The old result is freed only once the text is complete, since it may be the very value that
    // refers to self.
    RValue_Free(result);
    result->flags = 0;
    RValue_InitString(result, text.Text());
}

// Copies slot by slot, overwriting a prototype property of the same name, and links the prototype
// only when the copying is done.
void Struct_CopyStatics(HbObjectBase* object, HbObjectBase* prototype, HbObjectBase* statics) {
    GCRootScope root(prototype);
    const PropertyMap* map = statics->m_map;
    for (uint32_t i = 0; map && i < map->Capacity(); ++i) {
        const PropertyMap::Slot& entry = map->SlotAt(i);
        // Skipping the marker keeps one that is set on the statics from making the prototype look
        // already filled.
        if (entry.hash == 0 || !entry.value || entry.key == kStaticsCopiedSlot) continue;
        RValue* target = prototype->FindOrAllocSlot(entry.key);
        // When both objects share the same slot there is nothing to copy, and freeing the target
        // would destroy the source.
        if (!target || target == entry.value) continue;
        // The counted copy is taken before the old value is freed, in case both refer to the same
        // data. Its bytes are then moved into the slot, which takes over the count, so copy itself
        // must not be freed.
        RValue copy;
        RValue_CopyConstruct(&copy, entry.value);
        RValue_Free(target);
        std::memcpy(static_cast<void*>(target), &copy, sizeof copy);
    }
    Struct_SetPrototype(object, prototype);
}

// Carries out `new` for script constructors. It makes a plain object, resolves argument 0 to a
// function object, links prototype and class name, and runs the constructor with the new object as
// self and the remaining arguments. A struct argument is taken as the function itself; other
// values are read as a script id.
void F_NewTSKObject(RValue& result, CInstance* self, CInstance*, int argc, RValue* args) {
    HbObjectBase* made = JS_NewPlainObject("Object");
    SetStruct(result, made);
    OwnedValue method;
    const RValue* constructor = nullptr;
    if (argc > 0 && args[0].Kind() == kValueStruct) {
        constructor = &args[0];
    } else if (argc <= 0 || args[0].Kind() == kValueUnset) {
        JS_ThrowReferenceError("Trying to find a constructor which does not exist");
    } else {
        const int32_t id = RValue_ToInt32(&args[0]);
        // An id that names no script leaves constructor null, which the check below reports.
        if (id >= kFirstScriptId && Script_Exists(id)) {
            const char* name = Script_GetName(id);
            // Looking for a global named after the script lets repeated `new` calls share one
            // function object, and with it one static struct.
            if (RValue* global = GlobalVariable(name)) {
                constructor = global;
            } else {
                MakeMethod(&method.value, id);
                // Publishing the new method under the script's name is what lets the next call
                // find it as a global instead of making another.
                if (g_pGlobalObject) g_pGlobalObject->DefineValue(name, method.value, 0);
                constructor = &method.value;
            }
        }
    }
    // The global found by name may hold something other than a function by now, so this is checked
    // before the cast.
    if (!constructor || constructor->Kind() != kValueStruct || !JS_IsFunctionObject(constructor->obj)) {
        Runtime_ErrorText("Trying to construct something that isn't a function");
        return;
    }
    auto* function = static_cast<CScriptRef*>(constructor->obj);
    Struct_SetPrototype(made, function->m_static);
    GCRootScope root(made);
    // Binds the function to the object being built. The barrier below reports the stored pointer
    // to the collector. The binding is not undone here, so it outlasts the call.
    RValue_Free(&function->m_boundSelf);
    function->m_boundSelf.obj = made;
    function->m_boundSelf.flags = 0;
    function->m_boundSelf.kind = kValueStruct;
    GC_WriteBarrier(function, made);
    if (CScript* script = ScriptOf(function)) Struct_SetClassName(made, WithoutScriptPrefix(script->m_name));
    if (!(function->m_flags & kObjectIsConstructor))
        Runtime_ErrorText("target function for 'new' must be a constructor");
    // Argument 0 is the constructor, so an argc of 4 passes three arguments, starting at args[1].
    const int count = argc > 1 ? argc - 1 : 0;
    RValue* small[16];
    RValue** pointers = small;
    // Up to 16 pointers fit on the stack; from 17 on they live in a heap block, which this
    // releases even if the constructor throws.
    struct HeapPointers {
        RValue** block = nullptr;
        ~HeapPointers() { delete[] block; }
    } heap;
    if (count > 16) pointers = heap.block = new RValue*[count];
    for (int i = 0; i < count; ++i) pointers[i] = &args[i + 1];
    // Receives what the constructor returns and discards it: the answer of `new` stays the made
    // object.
    OwnedValue scratch;
    // The constructor value stays valid: the function is reachable from the global or the caller.
    RValue callee = *constructor;
    Method_Call(reinterpret_cast<CInstance*>(made), self, scratch.value, count, callee, pointers);
}

// Builds an array literal with one element per argument, in argument order.
void F_NewTSKArray(RValue& result, CInstance* self, CInstance*, int argc, RValue* args) {
    RefDynamicArrayOfRValue* array = RefDynamicArrayOfRValue::New();
    array->IncRef();
    RValue_Free(&result);
    // The array is stored in result before it is filled, so a call without arguments, or one whose
    // resize fails, still answers with an array.
    result.arr = array;
    result.flags = 0;
    result.kind = kValueArray;
    // Clears the array owner while the elements are stored and restores it on the way out, also
    // after an error.
    struct OwnerScope {
        int64_t saved = CurrentArrayOwner;
        OwnerScope() { CurrentArrayOwner = 0; }
        ~OwnerScope() { CurrentArrayOwner = saved; }
    } owner;
    GCRootScope root(AsObject(self));
    // Sized once, as storing from the last element would; the elements are then fresh numbers, so
    // each store is a counted copy reported with the array as the container.
    if (argc <= 0 || !array->Resize(argc)) return;
    GCRootScope container(array);
    for (int i = argc - 1; i >= 0; --i) RValue_CopyConstruct(array->ElementAt(i), &args[i]);
}

void F_This(RValue& result, CInstance* self, CInstance*, int, RValue*) {
    SetStruct(result, AsObject(self));
}

// Serves both "@@Global@@" and "@@GlobalScope@@".
void F_Global(RValue& result, CInstance*, CInstance*, int, RValue*) {
    SetStruct(result, g_pGlobalObject);
}

void F_TryHook(RValue&, CInstance*, CInstance*, int argc, RValue* args) {
    // Try blocks live in interpreter frames: the hook does nothing while none is current.
    const int32_t catch_offset = argc > 0 ? Arg_GetInt32(args, 0) : -1;
    // A missing offset is passed on as -1, as for the catch offset above.
    const int32_t finally_offset = argc > 1 ? Arg_GetInt32(args, 1) : -1;
    VM_TryHook(catch_offset, finally_offset);
}

void F_TryUnhook(RValue&, CInstance*, CInstance*, int, RValue*) {
    VM_TryUnhook();
}

void F_Throw(RValue&, CInstance*, CInstance*, int argc, RValue* args) {
    // An uncounted view of the argument, so it is not released here. With no argument, undefined
    // is thrown.
    const RValue thrown = argc > 0 ? args[0] : RValue_Undefined();
    JS_ThrowValue(&thrown);
}

void F_FinishCatch(RValue&, CInstance*, CInstance*, int, RValue*) {
    JS_FinishCatch();
}

void F_FinishFinally(RValue& result, CInstance*, CInstance*, int, RValue*) {
    JS_FinishFinally(&result);
}

void F_Print(RValue&, CInstance*, CInstance*, int argc, RValue* args) {
    if (argc < 1) return;
    // The text is passed as an argument, not as the format, so percent signs in it print as they
    // are.
    DebugConsole().Output("%s", Arg_GetString(args, 0));
}

// Reports through the ordinary runtime error path, so the failure arrives as a thrown exception.
// Four registered names share it.
void F_Fail(RValue&, CInstance*, CInstance*, int argc, RValue* args) {
    Runtime_ErrorText(argc > 0 ? Arg_GetString(args, 0) : "");
}

// Answers as JavaScript does: null is an "object", and a struct is a "function" only when it is a
// function object. Kinds without a case, arrays among them, answer "[[unknown]]".
void F_TypeOf(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    const char* name = "undefined";
    if (argc > 0) {
        switch (args[0].Kind()) {
            case kValueNumber:
            case kValueInt32:
            case kValueInt64:
                name = "number";
                break;
            case kValueString:
                name = "string";
                break;
            case kValueUndefined:
            case kValueUnset:
                name = "undefined";
                break;
            case kValueStruct:
                name = JS_IsFunctionObject(args[0].obj) ? "function" : "object";
                break;
            case kValueNull:
                name = "object";
                break;
            case kValueBool:
                name = "boolean";
                break;
            default:
                name = "[[unknown]]";
                break;
        }
    }
    RValue_Free(&result);
    result.flags = 0;
    RValue_InitString(&result, name);
}

// Runs the native construct hook of a function object; constructors written as scripts go through
// F_NewTSKObject. The hook gets the function as its self and the arguments after the first, and it
// fills result.
void F_New(RValue& result, CInstance*, CInstance* other, int argc, RValue* args) {
    const uint32_t kind = argc > 0 ? args[0].Kind() : kValueUnset;
    if (kind == kValueStruct && JS_IsFunctionObject(args[0].obj)) {
        auto* function = static_cast<CScriptRef*>(args[0].obj);
        if (!function->m_construct) {
            Runtime_ErrorText("Trying to construct something that does not have a constructor");
            return;
        }
        // Keeps the function alive while its own hook runs.
        GCRootScope root(function);
        function->m_construct(result, reinterpret_cast<CInstance*>(function), other, argc - 1, args + 1);
    } else if (kind == kValueStruct) {
        Runtime_ErrorText("Trying to construct something that isn't a function");
    } else if (kind == kValueUnset) {
        JS_ThrowReferenceError("Trying to find a constructor which does not exist");
    } else {
        Runtime_ErrorText("Trying to construct something which isn't an object");
    }
}

void F_Delete(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    // The arguments are uncounted copies of the caller's values: the caller's variable keeps its
    // reference, so the copy is only emptied, never released.
    if (argc > 0) RValue_MakeUndefined(&args[0]);
    RValue_Free(&result);
    RValue_MakeUndefined(&result);
}

// Replaces the handler that Exception_HandleUnhandled calls and returns the earlier one. A number
// is first turned into a method for that built-in or script, and undefined removes the handler.
void F_ExceptionUnhandledHandler(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    const RValue argument = argc > 0 ? args[0] : RValue_Undefined();
    OwnedValue chosen;
    const uint32_t kind = argument.Kind();
    if (IsNumberLike(kind)) {
        const int32_t id = RValue_ToInt32(&argument);
        if (IsValidFunctionIndex(id)) {
            MakeMethod(&chosen.value, id);
        } else {
            RValue_CopyConstruct(&chosen.value, &argument);
            Runtime_Error("attempting to call invalid function with script index %d", id);
        }
    } else if (kind != kValueUndefined) {
        RValue_CopyConstruct(&chosen.value, &argument);
        // Two separate errors follow: one for a kind the callable test does not cover, and one for
        // a covered kind that cannot be called. Strings and null pass the first and depend on the
        // second.
        const bool known =
            kind == kValueStruct || kind == kValueString || kind == kValueNull || kind == kValueUnset;
        if (!known) Runtime_Error("unhandled type for JS_IsCallable %d", static_cast<int>(kind));
        if (!JS_IsCallable(&argument)) Runtime_ErrorText("argument needs to be callable");
    }
    // A refused argument has normally thrown by now, so the earlier handler stays installed in
    // that case.
    RValue& handler = UnhandledExceptionHandler();
    // The handler lives outside the script objects, so the collector must be told of it. Removing
    // the old root before adding the new one leaves the object rooted when both are the same.
    if (handler.Kind() == kValueStruct && handler.obj) GC_RemoveGlobalObject(handler.obj);
    if (chosen.value.Kind() == kValueStruct && chosen.value.obj) GC_AddGlobalObject(chosen.value.obj);
    RValue_Free(&result);
    RValue_CopyConstruct(&result, &handler);
    handler = chosen.value;
}

void F_InstanceOf(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    // The operands arrive reversed: argument 0 is the right-hand side, the constructor, and
    // argument 1 the value under test.
    const RValue constructor = argc > 0 ? args[0] : RValue_Unset();
    const RValue value = argc > 1 ? args[1] : RValue_Unset();
    if (value.Kind() == kValueUnset) JS_ThrowReferenceError("lhs of instanceof does not exist");
    if (constructor.Kind() == kValueUnset) JS_ThrowReferenceError("rhs of instanceof does not exist");
    // Sets the answer for the early returns below, such as a constructor value without an object.
    SetBool(result, false);
    if (constructor.Kind() != kValueStruct) {
        Runtime_ErrorText("Trying to look for instances of something which isn't an object");
        return;
    }
    if (!constructor.obj) return;
    if (!JS_IsFunctionObject(constructor.obj)) {
        Runtime_ErrorText("Trying to find instances of something which isn't a function (2)");
        return;
    }
    auto* function = static_cast<CScriptRef*>(constructor.obj);
    if (!function->m_hasInstance) {
        Runtime_ErrorText("Trying to find instances of something which isn't a function (1)");
        return;
    }
    // The hook answers 1 for an instance and 2 when the left-hand value is not an object; other
    // answers read as false.
    const int answer = function->m_hasInstance(function, &value);
    if (answer == 2) {
        Runtime_ErrorText("Left-hand side of instanceof is not an object");
        return;
    }
    SetBool(result, answer == 1);
}

void F_Null(RValue& result, CInstance*, CInstance*, int, RValue*) {
    RValue_Free(&result);
    result.v64 = 0;
    result.flags = 0;
    result.kind = kValueNull;
}

// Unlike F_Null, the value keeps the struct kind and only its object pointer is null.
void F_NullObject(RValue& result, CInstance*, CInstance*, int, RValue*) {
    SetStruct(result, nullptr);
}

void F_Other(RValue& result, CInstance*, CInstance* other, int, RValue*) {
    SetStruct(result, AsObject(other));
}

void F_GetInstance(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    const int32_t target = argc > 0 ? RValue_ToInt32(&args[0]) : -4;
    CInstance* first = Instance_GetFirstOfTarget(self, other, target);
    SetStruct(result, AsObject(first));
}

// Builds an object literal from pairs of name and value. With an argc of 5 the loop takes the
// pairs at 0 and 2 and ignores the fifth argument, which has no partner.
void F_NewObject(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    HbObjectBase* made = JS_NewPlainObject("Object");
    SetStruct(result, made);
    GCRootScope root(made);
    for (int k = 0; k + 1 < argc; k += 2) {
        const int32_t slot = PropertySlot(args, k);
        // A name that yields no slot is skipped together with its value.
        if (slot < 0) continue;
        // Uses the slot array directly when it covers the id. Otherwise the slot is found or
        // added, which may fail.
        RValue* property =
            made->m_slots && slot < made->m_slotCapacity ? &made->m_slots[slot] : made->FindOrAllocSlot(slot);
        if (!property) continue;
        // A name given twice releases the earlier value; the arguments stay the caller's.
        RValue_Free(property);
        RValue_CopyConstruct(property, &args[k + 1]);
        // Set after the copy so that the property does not keep flags brought over from the
        // argument.
        property->flags = kPropertyDefault;
    }
}

// Packs a getter and a setter into an object of two slots, the form in which a property with
// accessors is stored.
void F_NewProperty(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    HbObjectBase* pair = HbObjectBase::Alloc(2, kValueUnset, kObjectAccessorPair, true);
    SetStruct(result, pair);
    // Slot 0 the getter (argument 1), slot 1 the setter (argument 0).
    for (int slot = 0; slot < 2; ++slot) {
        const int index = 1 - slot;
        // An argument that is missing or not a struct leaves its slot unset, so a property may
        // have only one of the two.
        HbObjectBase* function =
            index < argc && args[index].Kind() == kValueStruct ? args[index].obj : nullptr;
        RValue& stored = pair->m_slots[slot];
        stored.v64 = 0;
        stored.flags = 0;
        stored.kind = kValueUnset;
        if (!function) continue;
        stored.obj = function;
        stored.kind = kValueAccessor;
        GC_WriteBarrier(pair, function);
    }
}

// Gives the prototype of self the static properties of a script. Nothing happens without self,
// statics or prototype.
void F_CopyStatic(RValue&, CInstance* self, CInstance*, int argc, RValue* args) {
    if (argc < 1 || !self) return;
    const int32_t id = RValue_ToInt32(&args[0]);
    // Accepts a script id or a bare script index: index 3 is raised to kFirstScriptId + 3.
    HbObjectBase* statics = Script_GetStatic(id >= kFirstScriptId ? id : id + kFirstScriptId);
    HbObjectBase* prototype = AsObject(self)->m_prototype;
    if (!statics || !prototype) return;
    // A set marker ends the call here, so values changed on the prototype since the copy are not
    // overwritten.
    const RValue* marker = prototype->FindSlot(kStaticsCopiedSlot);
    if (marker && marker->Kind() != kValueUnset) return;
    Struct_CopyStatics(AsObject(self), prototype, statics);
}

// Registers the rows from top to bottom, so their order in the table is the order of registration.
void JS_RegisterRuntimeBuiltins() {
    // Handlers that take a varying number of arguments are listed with a count of 0 and go by
    // argc.
    struct Row {
        const char* name;
        BuiltinHandler handler;
        int32_t count;
    };
    static const Row kRows[] = {
        {"@@NewTSKObject@@", F_NewTSKObject, 0},
        {"@@NewTSKArray@@", F_NewTSKArray, 0},
        {"@@This@@", F_This, 0},
        {"@@Global@@", F_Global, 0},
        {"@@try_hook@@", F_TryHook, 2},
        {"@@try_unhook@@", F_TryUnhook, 0},
        {"@@throw@@", F_Throw, 1},
        {"@@finish_catch@@", F_FinishCatch, 0},
        {"@@finish_finally@@", F_FinishFinally, 0},
        {"$PRINT", F_Print, 1},
        {"$FAIL", F_Fail, 1},
        {"$ERROR", F_Fail, 1},
        {"ERROR", F_Fail, 1},
        {"testFailed", F_Fail, 1},
        {"@@typeof@@", F_TypeOf, 1},
        {"@@new@@", F_New, 1},
        {"@@delete@@", F_Delete, 1},
        {"exception_unhandled_handler", F_ExceptionUnhandledHandler, 1},
        {"@@instanceof@@", F_InstanceOf, 2},
        {"@@Null@@", F_Null, 0},
        {"@@NullObject@@", F_NullObject, 0},
        {"@@Other@@", F_Other, 0},
        {"@@GetInstance@@", F_GetInstance, 1},
        {"@@GlobalScope@@", F_Global, 0},
        {"@@NewObject@@", F_NewObject, 0},
        {"@@NewProperty@@", F_NewProperty, 0},
        {"@@CopyStatic@@", F_CopyStatic, 1},
    };
    for (const Row& row : kRows) Builtin_Register(row.name, row.handler, row.count);
}
