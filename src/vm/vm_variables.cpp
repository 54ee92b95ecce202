/*
 * Pushes, pops, deletes and duplicates script variables for the bytecode interpreter, whose stack
 * grows downward and holds a variable as a 16-byte item. The general push first tries a plain byte
 * copy; failing that, PushVariable decodes the access, reads through the named scope or the
 * container on the stack, stores the result and then checks it. DoPop takes the value and target
 * off the stack, picks the writer for that form and turns its outcome into an error message. Reads
 * and stores share the g_ArrayError and g_VariableNoInstance signals, which have to be cleared
 * before an access and looked at after it. A variable item consumed by an access is overwritten
 * with undefined, so that its reference keeps a single owner.
 */
#include "vm/vm_variables.h"

#include <algorithm>
#include <cstdarg>
#include <cstddef>
#include <cstdio>
#include <cstring>

#include "core/array.h"
#include "core/builtin_variables.h"
#include "core/code_object.h"
#include "core/conversions.h"
#include "core/error_object.h"
#include "core/gc_roots.h"
#include "core/hooks.h"
#include "core/little_endian.h"
#include "core/memory_manager.h"
#include "core/object_base.h"
#include "core/object_model.h"
#include "core/property_cache.h"
#include "core/runtime_error.h"
#include "core/value_operators.h"
#include "core/variable_names.h"
#include "run/instance.h"
#include "run/variable_access.h"
#include "vm/bytecode.h"
#include "vm/interpreter.h"
#include "vm/predecode.h"
#include "vm/stack_items.h"

namespace {

using namespace vm_stack;

constexpr int kItem = 16;
// Signed, because indexes are popped and compared as int32_t. An access with this index means the
// whole variable, not an element.
constexpr int32_t kNoIndex = static_cast<int32_t>(kArrayNoIndex);

// Numbers of zero and above name an object or instance; the negative ones here name a scope or a
// way to find the target. -9 and -10 take their target from the stack, and -4 and -14 have no case
// of their own in ReadScoped or WriteScoped, so they end in the default there.
enum Instance : int32_t {
    kSelf = -1,
    kOther = -2,
    kAll = -3,
    kNoone = -4,
    kGlobal = -5,
    kBuiltin = -6,
    kLocal = -7,
    kLocalOrSelf = -8,
    kStackTarget = -9,
    kKeyed = -10,
    kGlobalScopes = -11,
    kEnclosingById = -12,
    kEnclosingByLevel = -13,
    kNothing = -14,
    kArgument = -15,
    kStatic = -16,
};

// ---- Stack items (4-byte aligned: byte copies) ----

RefString* CopyString(const RefString* source) {
    auto* record =
        static_cast<RefString*>(MemoryManager::Alloc(sizeof(RefString), __FILE__, __LINE__, false));
    // A null source, or one without text, becomes an empty string. A failed allocation skips this
    // and hands back null.
    if (record) record->Init(source && source->m_text ? source->m_text : "");
    return record;
}

// The raise of a script error formatted into 2048 bytes.
void ThrowFormatted(void (*thrower)(const char*), const char* format, ...)
    __attribute__((format(printf, 2, 3)));
void ThrowFormatted(void (*thrower)(const char*), const char* format, ...) {
    char text[2048];
    va_list args;
    va_start(args, format);
    // Longer text is cut to 2047 characters and still ends with a null. The buffer lives in this
    // frame, so it is valid only for the length of the thrower's call.
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    thrower(text);
}

// ---- Operands ----

struct Access {
    // An id of -1 means the instruction carried no variable, as in the form without an operand; a
    // keyed access then finds its id from the key's text.
    int32_t id = -1;
    int32_t index = kNoIndex;
    int32_t instance = 0;
    bool ref = false;
    // The -9 and -10 forms with their items on the stack. Only the immediate names them: a popped
    // -9 has no item behind it, so it is an instance without a row.
    bool stackForm = false;
};

// Pops the operand items; `read` also pops an index for a reference access without one.
uint8_t* DecodeAccess(uint32_t word, const uint8_t* operand, uint8_t* sp, bool read, Access* out) {
    const VMOpcode op{word};
    // Without an operand there is nothing to read the id or index from, so `operand` may be null
    // on this path. No bytes are popped here either: the target items are left for the stack forms
    // to take.
    if (!op.HasOperand()) {
        out->id = -1;
        out->instance = op.Immediate();
        out->stackForm = out->instance == kStackTarget || out->instance == kKeyed;
        return sp;
    }
    const VMVariableRef ref{LE_ReadU32(operand)};
    out->id = ref.Id();
    out->ref = ref.IsReference();
    // The index lies on top of the instance, so it has to come off first. With both present the
    // index is at sp and the instance at sp + 4, and the decoded sp is 8 bytes higher.
    if (!ref.NoIndex() || (read && ref.IsReference())) {
        out->index = Load<int32_t>(sp);
        sp += 4;
    }
    if (ref.InstanceInImmediate()) {
        out->instance = op.Immediate();
    } else {
        out->instance = Load<int32_t>(sp);
        sp += 4;
    }
    // A flagged number is an instance id stored without its offset: 5 becomes 100005, which the
    // lookups by number then receive.
    if (ref.InstanceIsId()) out->instance += 100000;
    out->stackForm = ref.InstanceInImmediate() && (out->instance == kStackTarget || out->instance == kKeyed);
    return sp;
}

// ---- Objects of the scope forms ----

bool IsSet(const RValue* slot) {
    // Undefined counts as set; a missing slot and the unset kind do not. DeleteMember leaves the
    // slot in place with the unset kind, so finding a slot is not enough to say that the variable
    // exists.
    return slot && slot->Kind() != kValueUnset;
}

// The object's own value of the id, without creating it; null when it holds none.
RValue* SetMember(HbObjectBase* object, int32_t id) {
    if (!object || !object->m_map) return nullptr;
    RValue* slot = PropertyCache_FindOwn(object, id);
    return IsSet(slot) ? slot : nullptr;
}

// Each locals object's outer link is its prototype link.
HbObjectBase* Outer(HbObjectBase* locals) {
    return locals ? locals->m_prototype : nullptr;
}

// The first locals object along the chain that holds the id; null when none does.
HbObjectBase* EnclosingHolding(HbObjectBase* locals, int32_t id) {
    // The search begins at the given locals and moves outward, so a value held nearer hides one
    // with the same id further out.
    for (HbObjectBase* l = locals; l; l = Outer(l))
        if (SetMember(l, id)) return l;
    return nullptr;
}

// -13: the locals object `levels` links out and the slot's id, when both exist.
HbObjectBase* EnclosingByLevel(HbObjectBase* locals, int32_t id, int32_t* slot_id) {
    HbObjectBase* l = locals;
    // In this form the id is packed: the low byte is the slot and the next byte the number of
    // links to follow. For 0x0203 the loop goes two objects out and the result is slot 3, with id
    // kFirstUserVariableId + 3. Running off the end of the chain leaves l null.
    for (int32_t level = (id >> 8) & 0xFF; l && level > 0; --level) l = Outer(l);
    const int32_t slot = id & 0xFF;
    // The slot number comes straight from the operand, so it is held against the slots this object
    // really has before an id is made from it.
    if (!l || slot >= l->m_slotCount) return nullptr;
    *slot_id = kFirstUserVariableId + slot;
    return l;
}

int32_t ArgumentBaseId() {
    return VM_ArgumentBase();
}

// -15: which argument the access names; false for ids that name none (up to argument_relative).
bool ArgumentOf(const Access& access, int32_t* number, int32_t* index) {
    const int32_t base = ArgumentBaseId();
    // A negative base means that the argument ids were not found, and then no id names an
    // argument.
    if (base < 0 || access.id < base || access.id >= kFirstUserVariableId) return false;
    // The base id itself is the array form, where the index picks the argument; the ids after it
    // name arguments directly. With a base of 11, id 11 with index 3 is argument 3 as a whole,
    // while id 14 is argument 14 - 12 = 2 and keeps its index for an element inside it.
    if (access.id == base) {
        *number = access.index;
        *index = kNoIndex;
    } else {
        *number = access.id - (base + 1);
        *index = access.index;
    }
    return true;
}

HbObjectBase* AsObject(CInstance* instance) {
    return reinterpret_cast<HbObjectBase*>(instance);
}

bool BadRefsIgnored() {
    return VMBadRefsSwitch();
}

RValue TargetNumber(int32_t instance) {
    return RValue_Real(instance);
}

const char* TargetName(const RValue& target, VMActivation* a) {
    return Variable_GetTargetName(&target, a->self, a->other);
}

// ---- Reads ----

// The instance a stack-target number or converted value names (self and other too).
CInstance* InstanceOfNumber(int32_t n, VMActivation* a) {
    // Self and other come from the activation without a lookup. The result can be null, and the
    // callers test for that before they use it as an object.
    if (n == kSelf) return a->self;
    if (n == kOther) return a->other;
    return Instance_GetFirstOfTarget(a->self, a->other, n);
}

bool ReadMember(HbObjectBase* object, const Access& access, RValue* out) {
    return Variable_ReadFromObject(object, access.id, access.index, out, access.ref, false);
}

// -9: the target item at `item` is read through and replaced by the result. False when the
// form raised its own error (the item then holds undefined).
bool ReadStackTarget(uint8_t* item, const Access& access, VMActivation* a, RValue* out, bool* ok) {
    RValue target = LoadValue(item);
    struct Release {
        RValue* v;
        ~Release() { RValue_Free(v); }
    } release{&target};
    // The reference now belongs to `target` and is released on every return. Without this store
    // the stack item would still hold the same reference, and cleaning up the stack would release
    // it a second time.
    StoreValue(item, RValue_Undefined());
    switch (target.Kind()) {
        case kValueStruct:
            if (target.obj) {
                GCRootScope root(target.obj);  // off the stack now: a getter may collect
                *ok = ReadMember(target.obj, access, out);
                return true;
            }
            break;
        case kValueNumber:
        case kValueString:
        case kValueInt32:
        case kValueInt64:
        case kValueBool: {
            const int32_t n = RValue_ToInt32(&target);
            // The global scope is an object and not an instance, so -5 has to be caught before the
            // instance lookup.
            if (n == kGlobal) {
                *ok = ReadMember(g_pGlobalObject, access, out);
                return true;
            }
            CInstance* instance = InstanceOfNumber(n, a);
            if (!instance) {
                Runtime_Error("Unable to find instance for object index %d", n);
                return false;
            }
            *ok = ReadMember(AsObject(instance), access, out);
            return true;
        }
        case kValueUndefined:
            // Undefined is the result when bad references are ignored. The false return keeps
            // PushVariable from running CheckRead on it, so nothing is reported.
            if (BadRefsIgnored()) {
                RValue_Free(out);
                Put(out, RValue_Undefined());
                *ok = true;
                return false;
            }
            ThrowFormatted(JS_ThrowTypeError, "Variable %s.%s(%d, %d) cannot be resolved.",
                           TargetName(target, a), Variable_GetName(access.id), access.id, access.index);
            return false;
        case kValueUnset:
            ThrowFormatted(JS_ThrowReferenceError, "Variable %s.%s(%d, %d) cannot be resolved.",
                           TargetName(target, a), Variable_GetName(access.id), access.id, access.index);
            return false;
        case kValuePtr:
            // A script-made pointer is never read through.
            break;
        default: {
            const int32_t n = RValue_ToInt32(&target);
            CInstance* instance = Instance_GetFirstOfTarget(a->self, a->other, n);
            if (!instance) {
                Runtime_Error("Unable to get object for index %d\n", n);
                return false;
            }
            *ok = ReadMember(AsObject(instance), access, out);
            return true;
        }
    }
    // Reached by a struct without an object and by a pointer, which are treated just like an
    // undefined target.
    if (BadRefsIgnored()) {
        RValue_Free(out);
        Put(out, RValue_Undefined());
        *ok = true;
        return false;
    }
    ThrowFormatted(JS_ThrowTypeError, "Variable %s.%s(%d, %d) cannot be resolved.", TargetName(target, a),
                   Variable_GetName(access.id), access.id, access.index);
    return false;
}

// The key's text; false (after the raise) when it has none.
bool KeyText(const RValue& key, TextAccumulator* text) {
    // Undefined and unset keys are refused rather than turned into text, since that text could
    // match a real member name.
    if (key.Kind() == kValueUndefined || key.Kind() == kValueUnset) return false;
    ValueText_Append(*text, &key);
    return true;
}

// -10: the container on top at `container_item`, the key beneath; both become undefined.
bool ReadKeyed(uint8_t* container_item, const Access& access, VMActivation* a, RValue* out, bool* ok) {
    RValue container = LoadValue(container_item);
    // With the container at sp, the key is 16 bytes higher. Both are taken over here and released
    // together on return, whichever case runs.
    RValue key = LoadValue(container_item + kItem);
    StoreValue(container_item, RValue_Undefined());
    StoreValue(container_item + kItem, RValue_Undefined());
    struct Release {
        RValue* c;
        RValue* k;
        ~Release() {
            RValue_Free(c);
            RValue_Free(k);
        }
    } release{&container, &key};
    switch (container.Kind()) {
        case kValueArray: {
            // The key picks the first level and the access's own index, if there is one, the
            // second. For [[7, 8], [9]] with key 0 and index 1, `element` becomes [7, 8] and `out`
            // becomes 8. The intermediate element is released after the second step; without a
            // second step it is moved into `out` and must not be released here.
            RValue element = RValue_Unset();
            *ok = Array_GetElementRef(&element, &container, AsObject(a->self), RValue_ToInt32(&key),
                                      access.ref, false);
            if (*ok && access.index != kNoIndex) {
                *ok = Array_GetElementRef(out, &element, AsObject(a->self), access.index, access.ref, false);
                RValue_Free(&element);
            } else {
                RValue_Free(out);
                Put(out, element);
            }
            return true;
        }
        case kValueStruct: {
            if (!container.obj) break;
            HbObjectBase* object = container.obj;
            GCRootScope root(object);
            // An array object is indexed by the key itself, whereas other structs treat the key's
            // text as a member name. The class name may be null, so it is tested before the
            // comparison.
            if (object->m_className && std::strcmp(object->m_className, "Array") == 0) {
                RValue_Free(out);
                Put(out, RValue_Unset());
                *ok = JS_GetByValue(&container, &key, out);
                return true;
            }
            TextAccumulator text;
            if (!KeyText(key, &text)) break;
            const int32_t id = Variable_FindSlot(text.Text());
            if (id < 0) return true;  // no such member: unset
            *ok = Variable_ReadFromObject(object, id, access.index, out, access.ref, false);
            return true;
        }
        case kValueUndefined:
        case kValueUnset:
        case kValuePtr:
            break;
        default: {
            TextAccumulator text;
            if (!KeyText(key, &text)) break;
            // A read only looks the name up and does not register it; WriteKeyed is the one that
            // may add it.
            const int32_t id = Variable_FindSlot(text.Text());
            const int32_t n = RValue_ToInt32(&container);
            // Global has no instance, so the lookup is skipped for it and the global object is
            // used instead. Both routes end in `object`, which is null only when nothing was
            // found.
            CInstance* instance = n == kGlobal ? nullptr : InstanceOfNumber(n, a);
            HbObjectBase* object = n == kGlobal ? g_pGlobalObject : AsObject(instance);
            if (!object) {
                Runtime_Error("Unable to get object for index %d\n", n);
                return false;
            }
            // A name without an id cannot be a member of anything. `out` is still unset and `ok`
            // false, so CheckRead reports a variable that was not set. The target is checked
            // first, so a missing instance is reported before a missing name.
            if (id < 0) return true;
            *ok = Variable_ReadFromObject(object, id, access.index, out, access.ref, false);
            return true;
        }
    }
    // An unset container raises even when bad references are ignored; the switch covers the other
    // unresolved kinds.
    if (container.Kind() != kValueUnset && BadRefsIgnored()) {
        RValue_Free(out);
        Put(out, RValue_Undefined());
        *ok = true;
        return false;
    }
    TextAccumulator key_text;
    // The message has to work for any key, so one without text leaves the name empty instead of
    // failing again.
    if (key.Kind() != kValueUndefined && key.Kind() != kValueUnset) ValueText_Append(key_text, &key);
    ThrowFormatted(container.Kind() == kValueUnset ? JS_ThrowReferenceError : JS_ThrowTypeError,
                   "Variable %s.%s(%d, %d) cannot be resolved.", TargetName(container, a), key_text.Text(),
                   access.id, access.index);
    return false;
}

// The argument item of -15, or null when the number is outside the current arguments.
uint8_t* ArgumentItem(VMActivation* a, int32_t number) {
    // Arguments lie upward from a->args in 16-byte steps: number 2 is at args + 32. Negative
    // numbers are tested before the cast to size_t, which would make them huge.
    if (number < 0 || number >= a->argCount || !a->args) return nullptr;
    return a->args + static_cast<size_t>(number) * kItem;
}

bool ReadArgument(const Access& access, VMActivation* a, RValue* out) {
    int32_t number, index;
    if (!ArgumentOf(access, &number, &index)) return false;  // stays unset
    uint8_t* item = ArgumentItem(a, number);
    if (!item) {
        // An argument that was not passed reads as undefined, not unset, so CheckRead words it as
        // a failed get. An id that names no argument leaves `out` unset and gets the message about
        // an unset variable.
        RValue_Free(out);
        Put(out, RValue_Undefined());
        return false;
    }
    RValue argument = LoadValue(item);
    // Only a plain read of the whole argument can be copied directly. An index or a reference
    // access goes through the array code, which may change the argument variable itself.
    if (index == kNoIndex && !access.ref) {
        RValue_CopyConstruct(out, &argument);
        return true;
    }
    const bool ok = Array_GetElementRef(out, &argument, AsObject(a->self), index, access.ref, false);
    StoreValue(item, argument);  // a write access may have given it its own copy
    return ok;
}

// Reads a variable of any form but the stack targets into `out`.
bool ReadScoped(const Access& access, VMActivation* a, RValue* out) {
    const int32_t instance = access.instance;
    if (instance >= 0)
        return Variable_ReadFromFirstInstance(instance, access.id, access.index, out, access.ref, false);
    switch (instance) {
        case kSelf:
            return ReadMember(AsObject(a->self), access, out);
        case kOther:
            return ReadMember(AsObject(a->other), access, out);
        case kAll:
            return Variable_ReadFromFirstInstance(kAll, access.id, access.index, out, access.ref, false);
        case kGlobal:
            return ReadMember(g_pGlobalObject, access, out);
        case kBuiltin:
            // The order matters: a user variable flagged global goes to the global object before
            // self is considered, and the test on the id keeps built-in ids out of that check.
            if (access.id >= kFirstUserVariableId && Variable_IsGlobalVar(access.id))
                return ReadMember(g_pGlobalObject, access, out);
            // Instance built-ins through the object (a struct self has them as slots).
            if (access.id >= g_BuiltinVariables.instanceVarCount && access.id < kFirstUserVariableId) {
                // Ids between the last built-in and the first user variable belong to nothing.
                // They are rejected before the getter is called with them.
                if (access.id >= g_BuiltinVariables.count) return false;
                return BuiltinVar_Get(a->self, access.id, access.index, out);
            }
            return ReadMember(AsObject(a->self), access, out);
        case kLocal:
            return ReadMember(VM_Locals(a), access, out);
        case kLocalOrSelf:
            // The local is used only if it already holds a value; otherwise the same id is read
            // from self. Built-in ids skip the locals altogether.
            if (access.id >= kFirstUserVariableId && SetMember(VM_Locals(a), access.id))
                return ReadMember(VM_Locals(a), access, out);
            return ReadMember(AsObject(a->self), access, out);
        case kGlobalScopes:
            // Checked first, so a global that was never set, or was deleted, leaves `out` unset
            // and is reported as such.
            if (!SetMember(g_pGlobalObject, access.id)) return false;
            return Variable_ReadGlobalScope(access.id, access.index, out);
        case kEnclosingById:
            if (HbObjectBase* holder = EnclosingHolding(VM_Locals(a), access.id))
                return ReadMember(holder, access, out);
            return false;
        case kEnclosingByLevel: {
            int32_t slot_id;
            HbObjectBase* holder = EnclosingByLevel(VM_Locals(a), access.id, &slot_id);
            if (!holder) return false;
            // The access is copied because the packed id has to stay in the original: CheckRead
            // and its message still use it.
            Access slot = access;
            slot.id = slot_id;
            return ReadMember(holder, slot, out);
        }
        case kArgument:
            return ReadArgument(access, a, out);
        case kStatic:
            return a->code && ReadMember(a->code->GetMethodPrototype(), access, out);
        default:  // -4, -14 and anything without a row
            return false;
    }
}

// The read's checks, in order; each ends the run unless errors are suppressed.
void CheckRead(const RValue& result, bool ok, const Access& access, VMActivation* a) {
    if (ok && result.Kind() != kValueUnset) return;
    // The name only for the message: a read that succeeds never looks it up.
    const char* name = Variable_GetName(access.id);
    // Unset is tested before `ok`, because a read can fail simply by leaving the result unset, and
    // that deserves the more exact message. What remains after this is a failed read with some
    // value in the result.
    if (result.Kind() == kValueUnset) {
        const RValue target = TargetNumber(access.instance);
        VM_Error(a, "Variable %s.%s(%d, %d) not set before reading it.", TargetName(target, a), name,
                 access.id, access.index);
        return;
    }
    if (ok) return;
    // The array signal is looked at before the instance signal, so a range error is reported with
    // its index and length. The last branch takes failures that set neither signal.
    if (g_ArrayError.error) {
        VM_Error(a, "Push :: Execution Error - Variable Index [%d] out of range [%d] - %d.%s(%d,%d)",
                 g_ArrayError.index, g_ArrayError.length, access.instance, name, access.id, access.index);
    } else if (g_VariableNoInstance) {
        VM_Error(a, "Unable to find any instance for object index '%d' name '%s'", access.instance,
                 Object_GetName(access.instance));
    } else {
        const int32_t instance = access.instance == kSelf && a->self
                                     ? reinterpret_cast<CInstance*>(a->self)->m_objectIndex
                                     : access.instance;
        VM_Error(a, "Push :: Execution Error - Variable Get %d.%s(%d, %d)", instance, name, access.id,
                 access.index);
    }
}

void ClearSignals() {
    // The signals are globals that stay set until someone clears them. If this were skipped before
    // an access, a failure left by an earlier one would be reported for the wrong variable.
    g_VariableNoInstance = false;
    g_ArrayError.error = 0;
}

const uint8_t* PlainArgument(int32_t id, const VMActivation* a) {
    return reinterpret_cast<const uint8_t*>(VM_PlainArgument(id, a));
}

const RValue* PlainElement(HbObjectBase* object, int32_t id, int32_t index) {
    return VM_PlainElementOf(object, id, index);
}

// The object a self or local element form reads, as it is; null for the other forms.
HbObjectBase* PlainElementHolder(uint32_t word, VMActivation* a) {
    // The instance is the low half of the word read as a signed number: 0xFFFF is -1 for self and
    // 0xFFF9 is -7 for local.
    switch (static_cast<int16_t>(word & 0xFFFF)) {
        case kSelf:
            return AsObject(a->self);
        case kLocal:
            return a->locals;
        default:
            return nullptr;
    }
}

// push.v self.name[] or local.name[] of a plain element: the index replaced by a copy of it.
// The plain forms read a->locals as it is: locals not made yet hold nothing plain, and the
// general path that follows makes them.
bool PushPlainElement(uint32_t word, VMVariableRef ref, uint8_t** sp, VMActivation* a) {
    // The index is only peeked at here. If there is no plain element, sp has not moved and the
    // general path can decode the same index again. On success 4 bytes of index give way to a
    // 16-byte item, so sp goes down by 12: from 1000 to 988.
    const RValue* element = PlainElement(PlainElementHolder(word, a), ref.Id(), Load<int32_t>(*sp));
    if (!element) return false;
    *sp += 4 - kItem;
    std::memcpy(*sp, static_cast<const void*>(element), kItem);
    return true;
}

// push.v self.name, local.name or arg.argumentN of a plain value that is set: a copy of it and
// nothing more.
bool PushPlain(uint32_t word, const uint8_t* operand, uint8_t** sp, VMActivation* a) {
    if (!operand) return false;
    const VMVariableRef ref{LE_ReadU32(operand)};
    // The top four bits of the operand tell the forms apart: 0x2 has an index on the stack and 0xA
    // has none. Any other combination, such as a reference access or a popped instance, is left to
    // the general path.
    if ((ref.word & 0xF0000000u) == 0x20000000u) return PushPlainElement(word, ref, sp, a);
    if ((ref.word & 0xF0000000u) != 0xA0000000u) return false;
    const void* from;
    switch (static_cast<int16_t>(word & 0xFFFF)) {
        case kSelf:
            from = VariableAccess_PlainSlot(AsObject(a->self), ref.Id(), kNoIndex);
            break;
        case kLocal:
            from = VariableAccess_PlainSlot(a->locals, ref.Id(), kNoIndex);
            break;
        case kArgument:
            from = PlainArgument(ref.Id(), a);
            break;
        default:
            return false;
    }
    // sp moves only once a plain value has been found, so a false return leaves the stack as it
    // was for PushVariable.
    if (!from) return false;
    *sp -= kItem;
    std::memcpy(*sp, from, kItem);
    return true;
}

uint8_t* PushVariable(uint32_t word, uint8_t* sp, const uint8_t* operand, VMActivation* a) {
    if (PushPlain(word, operand, &sp, a)) return sp;
    // The root pushed here is taken off by the destructor below, so the count stays balanced on
    // both return paths. A new return needs no pop of its own.
    GCRoot_Push(nullptr);
    struct PopRoot {
        ~PopRoot() { GCRoot_Pop(1); }
    } pop_root;
    Access access;
    sp = DecodeAccess(word, operand, sp, true, &access);
    ClearSignals();
    // Starts unset because several readers signal a missing variable by leaving it untouched.
    RValue result = RValue_Unset();
    bool ok = false;
    if (access.stackForm) {
        // The result takes the place of the consumed items.
        uint8_t* at = access.instance == kKeyed ? sp + kItem : sp;
        // A keyed read consumes two items and leaves one: with the container at 1000 and the key
        // at 1016, the result goes to 1016 and that becomes the new sp. The readers have already
        // made the consumed items undefined, so the store overwrites no live reference.
        const bool resolved = access.instance == kKeyed ? ReadKeyed(sp, access, a, &result, &ok)
                                                        : ReadStackTarget(sp, access, a, &result, &ok);
        StoreValue(at, result);
        if (resolved) CheckRead(result, ok, access, a);
        return at;
    }
    // Stored before the read so that an error leaves a whole item on the stack.
    sp -= kItem;
    StoreValue(sp, result);
    ok = ReadScoped(access, a, &result);
    // The result is stored before it is checked, so if CheckRead ends the run, the stack item
    // already owns the value.
    StoreValue(sp, result);
    CheckRead(result, ok, access, a);
    return sp;
}

// ---- Writes ----

enum class Stored { Yes, Failed, Reported };

// Failed asks DoPop to write the general message about a failed store. Reported means that the
// problem was already raised, or is meant to stay silent, and DoPop returns without another
// message.
Stored Outcome(bool ok) {
    return ok ? Stored::Yes : Stored::Failed;
}

bool WriteMember(HbObjectBase* object, int32_t id, int32_t index, RValue* value) {
    // A missing object counts as a failed store and not as a fault of its own, so callers can pass
    // self or other without testing them.
    return object && Variable_WriteToObject(object, id, index, value);
}

// A local's store, also the fast form's: the locals object held while the element is set.
bool WriteLocal(HbObjectBase* locals, int32_t id, int32_t index, const RValue* value) {
    if (!locals) return false;
    GCRootScope scope(locals);
    // The slot is made if the object has none, so a first assignment creates the variable. With
    // kNoIndex the same Array_SetElement call replaces the whole value.
    RValue* slot = locals->FindOrAllocSlot(id);
    if (!slot) return false;
    Array_SetElement(slot, value, locals, index);
    return true;
}

// A built-in id on self, or a user variable on the global object when flagged global.
Stored WriteGlobalOrSelf(const Access& access, VMActivation* a, RValue* value) {
    if (access.id >= kFirstUserVariableId && Variable_IsGlobalVar(access.id)) {
        Variable_WriteGlobal(access.id, access.index, value);
        return Stored::Yes;
    }
    // What gets past this range is a user variable not flagged global, or a negative id; both go
    // to self at the end.
    if (access.id >= 0 && access.id < kFirstUserVariableId) {
        if (access.id >= g_BuiltinVariables.count) return Stored::Failed;
        const BuiltinVariable& entry = g_BuiltinVariables.entries[access.id];
        // Without a setter the variable is read-only. The error names it here, so Reported keeps
        // DoPop from adding its own message.
        if (!entry.setter) {
            Runtime_Error("unable to set built in variable %s\n", entry.name);
            return Stored::Reported;
        }
        // Instance variables through the object (a struct self keeps them in slots); the global
        // ones through their setter.
        if (access.id < g_BuiltinVariables.instanceVarCount)
            return Outcome(WriteMember(AsObject(a->self), access.id, access.index, value));
        // Built-ins past the instance ones are not kept on the object, so only their setter can
        // store them.
        return Outcome(entry.setter(a->self, access.index, value));
    }
    return Outcome(WriteMember(AsObject(a->self), access.id, access.index, value));
}

Stored WriteStackTarget(const RValue& target, const Access& access, VMActivation* a, RValue* value) {
    switch (target.Kind()) {
        case kValueNumber:
        case kValueInt32:
        case kValueInt64:
        case kValueBool: {
            const int32_t n = RValue_ToInt32(&target);
            // Self and other are written on the activation's own objects, which may be structs, so
            // they are handled before the numbers that go through the instance lookup.
            if (n == kSelf) return Outcome(WriteMember(AsObject(a->self), access.id, access.index, value));
            if (n == kOther) return Outcome(WriteMember(AsObject(a->other), access.id, access.index, value));
            // Must come before the test for negative numbers, which would otherwise reject -5 as
            // an invalid object.
            if (n == kGlobal) {
                Variable_WriteGlobal(access.id, access.index, value);
                return Stored::Yes;
            }
            // All writes every active instance, as compiled code's write does.
            if (n < 0 && n != kAll) {
                VM_Error(a, "Pop :: Execution Error - Variable references invalid object (%d).%s", n,
                         Variable_GetName(access.id));
                return Stored::Reported;
            }
            return Variable_WriteToTargetChecked(n, access.id, access.index, value) ? Stored::Yes
                                                                                    : Stored::Reported;
        }
        case kValueStruct:
            if (target.obj) {
                // The target has already left the stack, so this root keeps the struct alive
                // should the store run a collection.
                GCRootScope root(target.obj);
                return Outcome(WriteMember(target.obj, access.id, access.index, value));
            }
            break;
        default:
            break;
    }
    if (BadRefsIgnored()) return Stored::Reported;  // nothing stored, nothing said
    ThrowFormatted(target.Kind() == kValueUnset ? JS_ThrowReferenceError : JS_ThrowTypeError,
                   "Variable %s.%s(%d, %d) cannot be resolved.", TargetName(target, a),
                   Variable_GetName(access.id), access.id, access.index);
    return Stored::Reported;
}

Stored WriteKeyed(RValue* container, const RValue& key, const Access& access, VMActivation* a,
                  RValue* value) {
    // Shared by the failures below. It follows the same rule as the read: bad references can be
    // ignored, but an unset container always raises.
    const auto unresolved = [&](const char* key_text) {
        if (container->Kind() != kValueUnset && BadRefsIgnored()) return Stored::Reported;
        ThrowFormatted(container->Kind() == kValueUnset ? JS_ThrowReferenceError : JS_ThrowTypeError,
                       "Variable %s[%s](%d, %d) cannot be resolved.", TargetName(*container, a), key_text,
                       access.id, access.index);
        return Stored::Reported;
    };
    // Comes before the key is turned into text, because an array needs the key as a number. The
    // access's own index plays no part in this store.
    if (container->Kind() == kValueArray) {
        Array_SetElement(container, value, AsObject(a->self), RValue_ToInt32(&key));
        return Stored::Yes;
    }
    if (container->Kind() == kValueUndefined || container->Kind() == kValueUnset ||
        container->Kind() == kValuePtr || (container->Kind() == kValueStruct && !container->obj))
        return unresolved("");
    // A key without text raises even when bad references are ignored, since it is the key and not
    // the container that cannot be used.
    if (key.Kind() == kValueUndefined || key.Kind() == kValueUnset) {
        ThrowFormatted(JS_ThrowTypeError, "could not convert array-style access key to a string");
        return Stored::Reported;
    }
    TextAccumulator text;
    ValueText_Append(text, &key);
    if (container->Kind() == kValueStruct) {
        HbObjectBase* object = container->obj;
        GCRootScope root(object);
        if (object->m_className && std::strcmp(object->m_className, "Array") == 0) {
            JS_ArrayPut(object, text.Text(), value, false);
            return Stored::Yes;
        }
        // A store may introduce a new name, so the slot is added when it is missing, unlike in
        // ReadKeyed. A negative id means that no slot could be had for the name.
        const int32_t id = Variable_FindOrAddSlot(text.Text());
        if (id < 0) return unresolved(text.Text());
        return Outcome(WriteMember(object, id, access.index, value));
    }
    const int32_t n = RValue_ToInt32(container);
    const int32_t id = Variable_FindOrAddSlot(text.Text());
    if (id < 0) return unresolved(text.Text());
    if (n == kGlobal) {
        Variable_WriteGlobal(id, access.index, value);
        return Stored::Yes;
    }
    if (n == kSelf || n == kOther)
        return Outcome(WriteMember(AsObject(n == kSelf ? a->self : a->other), id, access.index, value));
    // Self, other and global were handled above, so any negative number left names no object that
    // can be written, -3 included.
    if (n < 0) return unresolved(text.Text());
    return Variable_WriteToTargetChecked(n, id, access.index, value) ? Stored::Yes : Stored::Reported;
}

Stored WriteArgument(const Access& access, VMActivation* a, RValue* value) {
    int32_t number, index;
    // A store to an id that names no argument is reported here at once, whereas ReadArgument
    // leaves that case to CheckRead.
    if (!ArgumentOf(access, &number, &index)) {
        VM_Error(a, "Pop :: Execution Error - Variable references invalid object (%d).%s", access.instance,
                 Variable_GetName(access.id));
        return Stored::Reported;
    }
    uint8_t* item = ArgumentItem(a, number);
    if (!item) {
        VM_Error(a, "Unable to find any instance for argument scope '%d / %d'", number, a->argCount);
        return Stored::Reported;
    }
    // The item is changed through a local copy and written back, because the store can change the
    // variable itself, for example when a whole argument is replaced. Without the write-back the
    // stack would keep the old payload.
    RValue argument = LoadValue(item);
    Array_SetElement(&argument, value, AsObject(a->self), index);
    StoreValue(item, argument);
    return Stored::Yes;
}

// The store of every form but the stack targets.
Stored WriteScoped(const Access& access, VMActivation* a, RValue* value) {
    const int32_t instance = access.instance;
    if (instance >= 0)
        return Variable_WriteToTargetChecked(instance, access.id, access.index, value) ? Stored::Yes
                                                                                       : Stored::Reported;
    switch (instance) {
        case kSelf:
            return Outcome(WriteMember(AsObject(a->self), access.id, access.index, value));
        case kOther:
            return Outcome(WriteMember(AsObject(a->other), access.id, access.index, value));
        case kGlobal:
            Variable_WriteGlobal(access.id, access.index, value);
            return Stored::Yes;
        // On a store, -8 behaves as -6 does: a variable flagged global goes to the global object
        // and the rest to self.
        case kBuiltin:
        case kLocalOrSelf:
            return WriteGlobalOrSelf(access, a, value);
        case kLocal:
            return Outcome(WriteLocal(VM_Locals(a), access.id, access.index, value));
        case kGlobalScopes:
            Variable_WriteGlobalScope(access.id, access.index, value);
            return Stored::Yes;
        case kEnclosingById: {
            // When no object along the chain holds the id, the value goes into the current locals,
            // so the store creates the variable there.
            HbObjectBase* holder = EnclosingHolding(VM_Locals(a), access.id);
            return Outcome(WriteLocal(holder ? holder : VM_Locals(a), access.id, access.index, value));
        }
        case kEnclosingByLevel: {
            int32_t slot_id;
            // Unlike the form above, a missing level or slot has no fallback and the store fails.
            HbObjectBase* holder = EnclosingByLevel(VM_Locals(a), access.id, &slot_id);
            return Outcome(holder && WriteLocal(holder, slot_id, access.index, value));
        }
        case kArgument:
            return WriteArgument(access, a, value);
        case kStatic:
            return Outcome(a->code &&
                           WriteMember(a->code->GetMethodPrototype(), access.id, access.index, value));
        case kAll:  // every active instance, as compiled code's write does
            return Variable_WriteToTargetChecked(instance, access.id, access.index, value) ? Stored::Yes
                                                                                           : Stored::Reported;
        default:  // -4, -14 and anything without a row
            VM_Error(a, "Pop :: Execution Error - Variable references invalid object (%d).%s", instance,
                     Variable_GetName(access.id));
            return Stored::Reported;
    }
}

// The value of t2 at sp as a whole variable; false for a t2 that carries none.
bool TakeValue(int t1, int t2, uint8_t** sp, RValue* out) {
    // Types differ in size: 8 bytes for 0, 3 and 6, 4 bytes for 2 and 4, and a whole item for 5.
    // sp has to move by exactly that much, since DoPop finds the next operand right behind the
    // value.
    uint8_t* p = *sp;
    switch (t2) {
        case 0:
            Put(out, RValue_Real(Load<double>(p)));
            *sp += 8;
            return true;
        case 2:
            Put(out, RValue_Real(Load<int32_t>(p)));
            *sp += 4;
            return true;
        case 3:
            // A 64-bit integer keeps its kind only when the instruction stores a variable.
            // Otherwise it becomes a double, which is exact up to 2^53 and rounds beyond that.
            if (t1 == 5) {
                Put(out, RValue_Undefined());
                out->v64 = Load<int64_t>(p);
                out->kind = kValueInt64;
            } else {
                Put(out, RValue_Real(static_cast<double>(Load<int64_t>(p))));
            }
            *sp += 8;
            return true;
        case 4:
            Put(out, RValue_Real(Load<int32_t>(p) != 0 ? 1.0 : 0.0));
            out->kind = kValueBool;
            *sp += 4;
            return true;
        case 5:
            Put(out, LoadValue(p));
            // The value is moved, not copied: `out` takes over the reference and the item keeps
            // none.
            StoreValue(p, RValue_Undefined());
            *sp += kItem;
            return true;
        case 6:
            // The string arrives as a bare pointer, so the variable is first filled as undefined
            // and then given its pointer, flags and kind. The reference passes to `out`, and its
            // owner releases it.
            Put(out, RValue_Undefined());
            out->str = Load<RefString*>(p);
            out->flags = 0;
            out->kind = kValueString;
            *sp += 8;
            return true;
        default:
            return false;
    }
}

// Deletes the object's own value of the id; whether there was one.
bool DeleteMember(HbObjectBase* object, int32_t id) {
    // Only the object's own value is considered, so deleting a name never reaches through the
    // prototype link.
    RValue* slot = SetMember(object, id);
    if (!slot) return false;
    RValue_Free(slot);
    // The slot stays but reads as not set, so a second delete of the same id gives false.
    Put(slot, RValue_Unset());
    return true;
}

uint8_t* PushBool(uint8_t* sp, bool value) {
    // A bool variable keeps its payload as a double, 1.0 or 0.0, so it is built as a real and only
    // the kind is changed.
    RValue result = RValue_Real(value ? 1.0 : 0.0);
    result.kind = kValueBool;
    sp -= kItem;
    StoreValue(sp, result);
    return sp;
}

// t2 = 8: deletes and pushes whether anything was deleted.
uint8_t* DeleteVariable(uint32_t word, uint8_t* sp, const uint8_t* operand, VMActivation* a) {
    Access access;
    sp = DecodeAccess(word, operand, sp, false, &access);
    bool deleted = false;
    switch (access.instance) {
        case kStackTarget:
        case kKeyed: {
            // The keyed form has a container and a key to take off, the other only its target. The
            // pushed bool then takes up one item, so a keyed delete raises sp by 16 and a plain
            // one leaves it where it was.
            const int items = access.instance == kKeyed ? 2 : 1;
            RValue target = LoadValue(sp);
            RValue key = items == 2 ? LoadValue(sp + kItem) : RValue_Undefined();
            for (int i = 0; i < items; ++i) StoreValue(sp + i * kItem, RValue_Undefined());
            sp += items * kItem;
            struct Release {
                RValue* t;
                RValue* k;
                ~Release() {
                    RValue_Free(t);
                    RValue_Free(k);
                }
            } release{&target, &key};
            // No result is pushed after this raise; the operands are already off the stack.
            if (target.Kind() == kValueUnset) {
                JS_ThrowReferenceError("Cannot find variable to delete");
                return sp;
            }
            if (target.Kind() == kValueStruct && target.obj) {
                // For a keyed delete the id comes from the key's text. A key without text, or a
                // name without an id, gives -1, which deletes nothing and pushes false.
                int32_t id = access.id;
                if (items == 2) {
                    TextAccumulator text;
                    if (KeyText(key, &text))
                        id = Variable_FindSlot(text.Text());
                    else
                        id = -1;
                }
                deleted = id >= 0 && DeleteMember(target.obj, id);
            }
            return PushBool(sp, deleted);
        }
        case kLocal:
            deleted = DeleteMember(VM_Locals(a), access.id);
            break;
        case kGlobalScopes:
            // The first test also decides the result: a global that holds no value is not passed
            // on for deletion, and false is pushed.
            deleted = SetMember(g_pGlobalObject, access.id) && Variable_UnsetGlobal(access.id, access.index);
            break;
        case kEnclosingById:
            deleted = DeleteMember(EnclosingHolding(VM_Locals(a), access.id), access.id);
            break;
        default:  // -13 and the scopes where nothing is deleted
            break;
    }
    return PushBool(sp, deleted);
}

// pop with t1 = 15: the top w bytes go to the place the word names.
uint8_t* MoveStack(uint32_t word, uint8_t* sp, VMActivation* a) {
    const int t2 = VMOpcode{word}.T2();
    const int w = VM_StackTypeSize(t2);
    // Both offsets are signed and count 4-byte units: the low byte places the bytes and the next
    // one sets the new sp. With w = 16 and a low byte of 4, p is sp + 16, so the second item
    // slides down to sp and the old top lands at sp + 16: the two have changed places.
    uint8_t* p = sp + 4 * static_cast<int8_t>(word & 0xFF);
    uint8_t* moved = sp + 4 * static_cast<int8_t>((word >> 8) & 0xFF);
    if (w > 0) {
        // The move touches w bytes on either side of p and w bytes at sp, so all three limits are
        // tested before anything is written. On failure sp is returned unchanged.
        if (p - w < a->stack || p + w > a->StackEnd() || sp + w > a->StackEnd()) {
            VM_Error(a, "Pop :: Execution Error - stack move outside the stack");
            return sp;
        }
        uint8_t saved[kItem];
        // Saved first because the slide can land on the top item, as it does when p is sp + w.
        // References move along with their bytes, so no counts change.
        std::memcpy(saved, sp, static_cast<size_t>(w));
        std::memmove(p - w, p, static_cast<size_t>(w));
        std::memcpy(p, saved, static_cast<size_t>(w));
    }
    return moved;
}

}  // namespace

// Starts at -2, which differs from the -1 stored when the lookup has run and found nothing.
int32_t g_VMArgumentBase = -2;
int32_t g_VMArgumentBaseCount = -1;

int32_t VM_FindArgumentBase() {
    const int32_t relative = BuiltinVar_Find("argument_relative");
    // The argument ids follow directly after argument_relative, so the base is one past it: found
    // at 10, the base is 11. The number of built-ins is recorded with it, as the count the base
    // was worked out for.
    g_VMArgumentBase = relative >= 0 ? relative + 1 : -1;
    g_VMArgumentBaseCount = g_BuiltinVariables.count;
    return g_VMArgumentBase;
}

uint8_t* DoPushVariable(uint32_t word, uint8_t* sp, uint8_t* operand, VMActivation* a) {
    return PushVariable(word, sp, operand, a);
}

uint8_t* DoPushVariableStack(uint32_t word, uint8_t* sp, uint8_t*, VMActivation* a) {
    // With the operand flag cleared and a null operand, PushPlain gives up at once and
    // DecodeAccess takes its form without an operand.
    return PushVariable(word & ~kVMOperandFlag, sp, nullptr, a);
}

uint8_t* DoPushLocal(uint32_t, uint8_t* sp, uint8_t* operand, VMActivation* a) {
    // The low 27 bits hold the id. The flag bits above them are dropped, because this handler has
    // a fixed scope and no index.
    const int32_t id = static_cast<int32_t>(LE_ReadU32(operand) & 0x07FFFFFFu);
    const RValue* slot = SetMember(VM_Locals(a), id);
    sp -= kItem;
    // A plain value has no reference to count, so copying its bytes makes a complete variable.
    // Other kinds go through the copy constructor below.
    if (slot && VariableAccess_IsPlain(slot->kind)) {
        std::memcpy(sp, static_cast<const void*>(slot), kItem);
        return sp;
    }
    RValue result = RValue_Unset();
    if (slot) RValue_CopyConstruct(&result, slot);
    // Stored even when it is unset, so the stack holds a whole item before the error is raised.
    StoreValue(sp, result);
    if (result.Kind() == kValueUnset)
        VM_Error(a, "local variable %s(%d) not set before reading it.", Variable_GetName(id), id);
    return sp;
}

// The pre-decoded push.v local.name, arg.argumentN, self.name and local.name[] or self.name[]: a
// set plain value is copied and nothing more; anything else takes the general path.
uint8_t* DoPushLocalPlain(uint32_t word, uint8_t* sp, uint8_t* operand, VMActivation* a) {
    const VMVariableRef ref{LE_ReadU32(operand)};
    // Reads a->locals without creating it. When nothing plain is found, sp is untouched and the
    // general path starts from the same state.
    if (const RValue* from = VariableAccess_PlainSlot(a->locals, ref.Id(), kNoIndex)) {
        sp -= kItem;
        std::memcpy(sp, static_cast<const void*>(from), kItem);
        return sp;
    }
    return PushVariable(word, sp, operand, a);
}

uint8_t* DoPushArgumentPlain(uint32_t word, uint8_t* sp, uint8_t* operand, VMActivation* a) {
    const VMVariableRef ref{LE_ReadU32(operand)};
    if (const uint8_t* from = PlainArgument(ref.Id(), a)) {
        sp -= kItem;
        std::memcpy(sp, from, kItem);
        return sp;
    }
    return PushVariable(word, sp, operand, a);
}

uint8_t* DoPushElementPlain(uint32_t word, uint8_t* sp, uint8_t* operand, VMActivation* a) {
    // The helper moves sp only when it succeeds, so the index is still on the stack for the
    // general path.
    if (PushPlainElement(word, VMVariableRef{LE_ReadU32(operand)}, &sp, a)) return sp;
    return PushVariable(word, sp, operand, a);
}

uint8_t* DoPushSelfPlain(uint32_t word, uint8_t* sp, uint8_t* operand, VMActivation* a) {
    const VMVariableRef ref{LE_ReadU32(operand)};
    if (const RValue* from = VariableAccess_PlainSlot(AsObject(a->self), ref.Id(), kNoIndex)) {
        sp -= kItem;
        std::memcpy(sp, static_cast<const void*>(from), kItem);
        return sp;
    }
    return PushVariable(word, sp, operand, a);
}

uint8_t* DoPushGlobal(uint32_t, uint8_t* sp, uint8_t* operand, VMActivation* a) {
    const int32_t id = static_cast<int32_t>(LE_ReadU32(operand) & 0x07FFFFFFu);
    RValue result = RValue_Unset();
    // The copy owns its own reference, so a later change to the global does not touch the pushed
    // item.
    if (const RValue* slot = SetMember(g_pGlobalObject, id)) RValue_CopyConstruct(&result, slot);
    sp -= kItem;
    StoreValue(sp, result);
    if (result.Kind() == kValueUnset)
        VM_Error(a, "global variable name '%s' index (%d) not set before reading it.", Variable_GetName(id),
                 id);
    return sp;
}

uint8_t* DoPop(uint32_t word, uint8_t* sp, uint8_t* operand, VMActivation* a) {
    const VMOpcode op{word};
    const bool popv = op.Opcode() == 0x05;
    const int t1 = op.T1();
    const int t2 = op.T2();
    if (t1 == 15) return MoveStack(word, sp, a);
    if (t1 != 2 && t1 != 5) {
        VM_Error(a, "Pop :: Execution Error - Instruction malformed");
        return sp;
    }
    // The form without an operand gets a null operand and a cleared flag, so that DecodeAccess
    // does not try to read one.
    const uint8_t* ref = popv ? nullptr : operand;
    const uint32_t decode_word = popv ? (word & ~kVMOperandFlag) : word;
    // Rejects the types with no value to take before anything is popped. Types 8 and 9 are allowed
    // only with t1 = 5: 8 deletes, and 9 stores without a value on the stack.
    if (t2 == 1 || t2 == 7 || t2 > 9 || (t1 == 2 && t2 >= 8)) {
        VM_Error(a, "Pop :: Execution Engine");
        return sp;
    }
    if (t2 == 8) return DeleteVariable(decode_word, sp, ref, a);
    // pop.v.v self.name of a plain value over a plain one.
    if (t1 == 5 && t2 == 5 && ref && (word & 0xFFFF) == 0xFFFF) {
        const VMVariableRef r{LE_ReadU32(ref)};
        // Looks at the value without taking it. If the slot or the value is not plain, the item is
        // still in place and the general path pops it as usual. The old plain value needs no
        // release before it is overwritten.
        const RValue value = LoadValue(sp);
        if ((r.word & 0xF0000000u) == 0xA0000000u && VariableAccess_IsPlain(value.kind))
            if (RValue* slot = VariableAccess_PlainSlot(AsObject(a->self), r.Id(), kNoIndex)) {
                Put(slot, value);
                StoreValue(sp, RValue_Undefined());
                return sp + kItem;
            }
    }

    RValue value = RValue_Unset();
    Access access;
    // The type decides which lies on top. With t1 = 2 the value does and the target lies beneath
    // it: for a keyed store of a variable, value at sp, container at sp + 16, key at sp + 32. With
    // t1 = 5 the container is at sp, the key at sp + 16 and the value at sp + 32. That is why the
    // value is taken before the decoding in one case and after the target in the other.
    if (t1 == 2) TakeValue(t1, t2, &sp, &value);
    sp = DecodeAccess(decode_word, ref, sp, false, &access);
    RValue target = RValue_Undefined();
    RValue key = RValue_Undefined();
    if (access.stackForm) {
        Put(&target, LoadValue(sp));
        StoreValue(sp, RValue_Undefined());
        sp += kItem;
        if (access.instance == kKeyed) {
            Put(&key, LoadValue(sp));
            StoreValue(sp, RValue_Undefined());
            sp += kItem;
        }
    }
    if (t1 == 5) {
        // Type 9 has no value on the stack, so nothing is popped for it. The store gets undefined
        // for -12 and unset for the other forms.
        if (t2 == 9)
            value = access.instance == kEnclosingById ? RValue_Undefined() : RValue_Unset();
        else
            TakeValue(t1, t2, &sp, &value);
    }
    // Releases everything taken off the stack on every return below, whether or not the store
    // worked. A store therefore has to take its own reference to the value and may not rely on
    // this one.
    struct Release {
        RValue* v;
        RValue* t;
        RValue* k;
        ~Release() {
            RValue_Free(v);
            RValue_Free(t);
            RValue_Free(k);
        }
    } release{&value, &target, &key};
    if (access.ref) value.flags &= ~2u;

    ClearSignals();
    Stored stored;
    if (access.stackForm && access.instance == kStackTarget)
        stored = WriteStackTarget(target, access, a, &value);
    else if (access.stackForm)
        stored = WriteKeyed(&target, key, access, a, &value);
    else
        stored = WriteScoped(access, a, &value);
    if (stored == Stored::Reported) return sp;
    // Checked even when the store returned Yes, since a range error is signalled only through this
    // global. It comes first because it says more than the general message.
    if (g_ArrayError.error) {
        VM_Error(a, "Pop :: Execution Error - Variable Index [%d] out of range [%d] - %d.%s(%d,%d)",
                 g_ArrayError.index, g_ArrayError.length, access.instance, Variable_GetName(access.id),
                 access.id, access.index);
    } else if (stored == Stored::Failed) {
        VM_Error(a, "Pop :: Execution Error - Variable set failed %s - read only variable?",
                 Variable_GetName(access.id));
    }
    return sp;
}

uint8_t* DoStoreLocal(uint32_t, uint8_t* sp, uint8_t* operand, VMActivation* a) {
    const VMVariableRef ref{LE_ReadU32(operand)};
    int32_t index = kNoIndex;
    // The same stack order as in DecodeAccess: the index on top, then the instance, then the
    // value.
    if (!ref.NoIndex()) {
        index = Load<int32_t>(sp);
        sp += 4;
    }
    // The scope is already known to be local, so a popped instance number is skipped without being
    // read.
    if (!ref.InstanceInImmediate()) sp += 4;
    RValue value = LoadValue(sp);
    // A plain value over a plain one needs no count, barrier or root.
    if (index == kNoIndex && VariableAccess_IsPlain(value.kind))
        if (RValue* slot = SetMember(a->locals, ref.Id()); slot && VariableAccess_IsPlain(slot->kind)) {
            // Both values are plain, so the old one can be overwritten without a release. A slot
            // that does not exist or is unset goes the general way, where it is made if needed.
            Put(slot, value);
            StoreValue(sp, RValue_Undefined());
            return sp + kItem;
        }
    if (VM_Locals(a)) WriteLocal(VM_Locals(a), ref.Id(), index, &value);
    // WriteLocal leaves this reference alone, so it is released here, and the item is then made
    // undefined to keep it from being released again.
    RValue_Free(&value);
    StoreValue(sp, RValue_Undefined());
    return sp + kItem;
}

namespace {

// The reference a copy of the variable item at `p` takes: nothing for a plain value, the
// collector's barrier for a struct (as the payload copy would), the count for the rest.
[[gnu::always_inline]] inline void TakeItemReference(const uint8_t* p) {
    // Only the 4 bytes of the kind are read at first, so a plain value costs no full load of the
    // item.
    const uint32_t kind = Load<uint32_t>(p + offsetof(RValue, kind));
    if (!RValue_IsManaged(kind)) return;
    if ((kind & kValueKindMask) == kValueStruct) {
        if (HbObjectBase* obj = Load<HbObjectBase*>(p)) GC_WriteBarrier(GCRoot_Top(), obj);
        return;
    }
    // The copy in `referenced` is deliberately not released: the count it takes belongs to the
    // duplicate whose bytes are already on the stack.
    const RValue source = LoadValue(p);
    RValue referenced;
    RValue_CopyPayload(&referenced, &source);
}

[[gnu::noinline]] uint8_t* DupGeneral(uint32_t word, uint8_t* sp, VMActivation* a) {
    const int type = static_cast<int>((word >> 16) & 0xFF);
    if (type > 6) return sp;
    const uint32_t immediate = word & 0xFFFF;
    const int w = VM_StackTypeSize(type);
    // The top bit of the immediate selects the swap, which moves items and copies none.
    if (immediate & 0x8000) {
        if (type != 2 && type != 5) {
            Runtime_Error("Argument type %d currently unhandled by DoDup swap mode", type);
            return sp;
        }
        // The low 11 bits count the items on top and the next four bits those beneath. For 0x9001
        // that is one above and two beneath, so with A on top of B and C the rotation gives B, C,
        // A from the top down. Ownership moves with the bytes, so no references are taken.
        const size_t above = static_cast<size_t>(immediate & 0x7FF) * static_cast<size_t>(w);
        const size_t beneath = static_cast<size_t>((immediate >> 11) & 0xF) * static_cast<size_t>(w);
        if (above + beneath > static_cast<size_t>(a->StackEnd() - sp)) {
            VM_Error(a, "DoDup :: swap past the stack");
            return sp;
        }
        std::rotate(sp, sp + above, sp + above + beneath);
        return sp;
    }
    // The immediate is one less than the number of items: 0 copies one and 1 copies two. Two
    // variables are 32 bytes, and A, B becomes A, B, A, B with the order kept.
    const int n = static_cast<int>(immediate & 0x7FFF) + 1;
    const size_t bytes = static_cast<size_t>(n) * static_cast<size_t>(w);
    // Two limits apply: the items to copy must exist above sp, and there must be as much free
    // space below it.
    if (bytes > static_cast<size_t>(a->StackEnd() - sp) || bytes > static_cast<size_t>(sp - a->stack)) {
        VM_Error(a, "DoDup :: copy past the stack");
        return sp;
    }
    uint8_t* to = sp - bytes;
    std::memmove(to, sp, bytes);
    if (type == 5) {
        // The move already put each copy's bytes in place (a copy keeps the payload, flags and
        // kind); counted kinds still take their reference, which is all the payload copy adds
        // here. Writing a copy built field by field back with one 16-byte move would stall on the
        // store forwarding.
        for (int i = 0; i < n; ++i) TakeItemReference(sp + i * kItem);
    } else if (type == 6) {
        // The move copied only the string pointers, which would leave two items sharing one
        // reference. Each copy gets a record of its own instead, and a null stays null.
        for (int i = 0; i < n; ++i) {
            const RefString* source = Load<RefString*>(sp + i * 8);
            Store<RefString*>(to + i * 8, source ? CopyString(source) : nullptr);
        }
    }
    return to;
}

}  // namespace

// dup.v 0 and dup.v 1 (a method call's callee and self) copy a fixed size in place; the rest,
// other types and the swap form take the general path.
uint8_t* DoDup(uint32_t word, uint8_t* sp, uint8_t*, VMActivation* a) {
    // An immediate of 0 or 1 also rules out the swap form, whose top bit makes it at least 0x8000.
    const uint32_t immediate = word & 0xFFFF;
    if (((word >> 16) & 0xFF) == 5 && immediate <= 1) {
        const size_t bytes = (immediate + 1) * size_t{kItem};
        // If this fails, control falls through to DupGeneral, which makes the same test and raises
        // the error, so the message exists in one place.
        if (bytes <= static_cast<size_t>(a->StackEnd() - sp) && bytes <= static_cast<size_t>(sp - a->stack)) {
            uint8_t* const to = sp - bytes;
            std::memcpy(to, sp, kItem);
            if (immediate) std::memcpy(to + kItem, sp + kItem, kItem);
            // Taken from the source items, which have the same payload as the copies. This is what
            // allows both items to be released later on their own.
            TakeItemReference(sp);
            if (immediate) TakeItemReference(sp + kItem);
            return to;
        }
    }
    return DupGeneral(word, sp, a);
}

void VM_InstallVariableHandlers() {
    // The numbered handlers decode the word themselves. The fast push handlers below stand for
    // forms recognised in advance and return to PushVariable when the value is not plain, so both
    // routes have to give the same result for the same instruction.
    g_VMHandlers[1] = DoPushLocal;
    g_VMHandlers[2] = DoPushGlobal;
    g_VMHandlers[5] = DoPop;
    g_VMHandlers[6] = DoDup;
    g_VMStoreLocalHandler = DoStoreLocal;
    g_VMPushLocalFastHandler = DoPushLocalPlain;
    g_VMPushArgumentFastHandler = DoPushArgumentPlain;
    g_VMPushSelfFastHandler = DoPushSelfPlain;
    g_VMPushElementFastHandler = DoPushElementPlain;
}
