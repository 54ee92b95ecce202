#include "vm/vm_with.h"

#include <algorithm>
#include <vector>

#include "core/array.h"
#include "core/code_object.h"
#include "core/conversions.h"
#include "core/gc_roots.h"
#include "core/hooks.h"
#include "core/memory_manager.h"
#include "core/object_base.h"
#include "core/ref_array.h"
#include "core/runtime_error.h"
#include "core/value_kinds.h"
#include "core/with_iterator.h"
#include "vm/breakpoints.h"
#include "vm/bytecode.h"
#include "vm/code_verifier.h"
#include "vm/interpreter.h"
#include "vm/predecode.h"
#include "vm/stack_items.h"

namespace {

using namespace vm_stack;

constexpr int kItem = 16;
constexpr int kWord = 8;
constexpr int64_t kArrayForm = -1;
constexpr int32_t kStackTarget = -9;
constexpr int32_t kFirstInstanceId = 100000;
// The slot id the core reserves in static structs for "statics copied / initialised".
constexpr int32_t kStaticMarkerSlot = 99999;
constexpr int32_t kMaxArrayIndex = 32000;

// ---- Open with-arrays ----

struct OpenArray {
    const VMActivation* activation;
    int64_t distance;  // of the frame's top word below the block's end
    CInstance** array;
};
std::vector<OpenArray> g_openArrays;

void CountOpenArrays() {
    g_VMOpenWithArrays = g_openArrays.size();
}

int64_t DistanceOf(const VMActivation* a, const uint8_t* p) {
    return a->StackEnd() - p;
}

void FreeOpenArray(const VMActivation* a, CInstance** array) {
    for (auto it = g_openArrays.rbegin(); it != g_openArrays.rend(); ++it) {
        if (it->activation == a && it->array == array) {
            g_openArrays.erase(std::next(it).base());
            CountOpenArrays();
            break;
        }
    }
    MemoryManager::Free(array);
}

// ---- pushenv / popenv ----

void JumpToBranchTarget(uint32_t word, VMActivation* a) {
    a->pc = static_cast<uint32_t>(VMOpcode{word}.BranchTarget(a->current));
    a->nextIndex = a->jumps[a->pc / 4];
}

uint8_t* PushWord(uint8_t* sp, int64_t word) {
    sp -= kWord;
    Store<int64_t>(sp, word);
    return sp;
}
uint8_t* PushPointer(uint8_t* sp, const void* p) {
    return PushWord(sp, reinterpret_cast<int64_t>(p));
}

// The saved pair under a list-form frame, its one word 0 on top; self as given.
uint8_t* PushListFrame(uint8_t* sp, CInstance* saved_self, CInstance* saved_other) {
    sp = PushPointer(sp, saved_self);
    sp = PushPointer(sp, saved_other);
    return PushWord(sp, 0);
}

// Lays out the frame for `count` collected targets (list: [0, t1 .. t(n-1)], self = tn) in the
// visiting order: one alone, two first then second, more from the last back to the first.
uint8_t* PushCollected(uint8_t* sp, VMActivation* a, WithIterator* it, int32_t count) {
    sp = PushPointer(sp, it->savedSelf);
    sp = PushPointer(sp, it->savedOther);
    if (count >= 3) {
        sp = PushPointer(sp, it->list);
        sp = PushPointer(sp, it->cursor);
        sp = PushWord(sp, kArrayForm);
        g_openArrays.push_back({a, DistanceOf(a, sp), it->list});
        CountOpenArrays();
        return sp;
    }
    sp = PushWord(sp, 0);
    if (count == 2) {
        sp = PushPointer(sp, a->self);
        a->self = it->list[1];
    }
    MemoryManager::Free(it->list);
    return sp;
}

// The room's active instances, shaped like an object's collection.
int32_t CollectAll(WithIterator* it, CInstance** self, CInstance** other) {
    const int32_t length = Room_GetActiveInstanceCount();
    if (length <= 0) return 0;
    auto* list = static_cast<CInstance**>(MemoryManager::Alloc(
        sizeof(CInstance*) * (static_cast<size_t>(length) + 1), __FILE__, __LINE__, false));
    if (!list) return 0;
    list[0] = nullptr;
    const int32_t count = Room_CollectActiveInstances(list + 1, length);
    if (count <= 0) {
        MemoryManager::Free(list);
        return 0;
    }
    it->list = list;
    it->cursor = list + count;
    *self = list[count];
    *other = it->savedSelf;
    return count;
}

// No target: the frame goes on and the body is skipped for the popenv, which ends at once.
uint8_t* SkipBody(uint32_t word, uint8_t* sp, VMActivation* a, CInstance* saved_self,
                  CInstance* saved_other) {
    a->self = saved_self;
    a->other = saved_other;
    sp = PushListFrame(sp, saved_self, saved_other);
    JumpToBranchTarget(word, a);
    return sp;
}

uint8_t* WithStruct(uint8_t* sp, VMActivation* a, HbObjectBase* obj) {
    CInstance* const saved_self = a->self;
    sp = PushListFrame(sp, saved_self, a->other);
    a->other = saved_self;
    a->self = reinterpret_cast<CInstance*>(obj);
    return sp;
}

// Drops a with-frame whatever it holds and restores self and other from it.
uint8_t* DropFrame(uint8_t* sp, VMActivation* a) {
    if (Load<int64_t>(sp) == kArrayForm) {
        FreeOpenArray(a, Load<CInstance**>(sp + 2 * kWord));
        sp += 3 * kWord;
    } else {
        while (Load<int64_t>(sp) != 0) sp += kWord;
        sp += kWord;
    }
    a->other = Load<CInstance*>(sp);
    a->self = Load<CInstance*>(sp + kWord);
    return sp + 2 * kWord;
}

// ---- Array references of the break sub-operations ----

// The element being built: (array, index), never an element address, so an array that grows in
// between is read afresh. `root` holds the outermost array's reference for the whole chain.
struct ArrayRef {
    RefDynamicArrayOfRValue* array = nullptr;
    int32_t index = 0;
    uint64_t serial = 0;
    RValue root = RValue_Undefined();
};
ArrayRef g_currentRef;
ArrayRef g_savedRef;
uint64_t g_nextSerial = 0x5e7a0000'00000001ull;

void ClearRef(ArrayRef* ref) {
    RValue_Free(&ref->root);
    *ref = ArrayRef{};
}

// The pointer item pushac leaves: it names the current reference by its serial.
RValue RefItem(uint64_t serial) {
    RValue v;
    v.v64 = static_cast<int64_t>(serial);
    v.flags = 0;
    v.kind = kValuePtr;
    return v;
}

bool NamesCurrentRef(const RValue& item) {
    return item.Kind() == kValuePtr && g_currentRef.array &&
           static_cast<uint64_t>(item.v64) == g_currentRef.serial;
}

// The element the current reference names; null when the array no longer covers it.
RValue* CurrentElement() {
    ArrayRef& ref = g_currentRef;
    if (!ref.array || ref.index < 0 || ref.index >= ref.array->m_length) return nullptr;
    return ref.array->m_items + ref.index;
}

void ReportIndex(int32_t index, const RefDynamicArrayOfRValue* array) {
    Runtime_Error("Variable Index [%d] out of range [%d]", index, array ? array->m_length : 0);
}

// pushac: the item (a variable holding an array, or the current reference) becomes a reference
// to element `index`, made an array when it is not one.
uint8_t* PushArrayChild(uint8_t* sp, VMActivation*) {
    const int32_t index = Load<int32_t>(sp);
    sp += 4;
    RValue item = LoadValue(sp);
    const bool through_ref = NamesCurrentRef(item);
    RValue* holder = through_ref ? CurrentElement() : &item;
    if (!holder || holder->Kind() != kValueArray) {
        Runtime_Error("variable is not an array");
        return sp;
    }
    RefDynamicArrayOfRValue* array = holder->arr;
    if (!array || index < 0) {
        ReportIndex(index, array);
        return sp;
    }
    array->SetOwnerIfNone();
    if (index >= array->m_length && !array->Resize(int64_t{index} + 1)) {
        ReportIndex(index, array);
        return sp;
    }
    RValue* element = array->m_items + index;
    if (element->Kind() != kValueArray) {
        RValue_Free(element);
        RefDynamicArrayOfRValue* made = RefDynamicArrayOfRValue::New();
        element->arr = made;
        element->flags = 0;
        element->kind = kValueArray;
        GC_WriteBarrier(array, made);
    }
    RValue root = item;
    if (through_ref) {
        root = g_currentRef.root;
        g_currentRef.root = RValue_Undefined();
    }
    ClearRef(&g_currentRef);
    g_currentRef.array = array;
    g_currentRef.index = index;
    g_currentRef.serial = g_nextSerial++;
    g_currentRef.root = root;  // the item's reference moves here
    StoreValue(sp, RefItem(g_currentRef.serial));
    return sp;
}

// popaf: value -> element[index] of the current reference.
uint8_t* PopArrayField(uint8_t* sp, VMActivation* a) {
    const int32_t index = Load<int32_t>(sp);
    RValue pointer = LoadValue(sp + 4);
    RValue value = LoadValue(sp + 4 + kItem);
    sp += 4 + 2 * kItem;
    RValue* element = NamesCurrentRef(pointer) ? CurrentElement() : nullptr;
    if (!element) {
        RValue_Free(&value);
        RValue_Free(&pointer);
        Runtime_Error("Array setup incorrect");
        return sp;
    }
    if (index < 0) {
        ReportIndex(index, element->Kind() == kValueArray ? element->arr : nullptr);
    } else {
        GCRootScope root(reinterpret_cast<HbObjectBase*>(g_currentRef.array));
        Array_SetElement(element, &value, reinterpret_cast<HbObjectBase*>(a->self), index);
    }
    ClearRef(&g_currentRef);
    RValue_Free(&value);
    return sp;
}

// pushaf: the item := element[index] of its array (or of the current reference's element).
uint8_t* PushArrayField(uint8_t* sp, VMActivation*) {
    const int32_t index = Load<int32_t>(sp);
    sp += 4;
    RValue item = LoadValue(sp);
    const bool through_ref = NamesCurrentRef(item);
    const RValue* holder = through_ref ? CurrentElement() : &item;
    const RefDynamicArrayOfRValue* array = holder && holder->Kind() == kValueArray ? holder->arr : nullptr;
    RValue out = RValue_Undefined();
    if (!array || index < 0 || index >= array->m_length)
        ReportIndex(index, array);
    else
        RValue_CopyConstruct(&out, array->m_items + index);
    if (!through_ref) RValue_Free(&item);
    StoreValue(sp, out);
    return sp;
}

uint8_t* PushBool(uint8_t* sp, bool b) {
    sp -= 4;
    Store<int32_t>(sp, b ? 1 : 0);
    return sp;
}

}  // namespace

size_t g_VMOpenWithArrays = 0;

void VM_FreeWithArraysBeyondSlow(const VMActivation* a, int64_t distance) {
    if (g_openArrays.empty()) return;
    auto keep = [&](const OpenArray& o) {
        if (o.activation != a || (distance >= 0 && o.distance <= distance)) return true;
        MemoryManager::Free(o.array);
        return false;
    };
    g_openArrays.erase(std::stable_partition(g_openArrays.begin(), g_openArrays.end(), keep),
                       g_openArrays.end());
    CountOpenArrays();
}

namespace {

// A target of -9 brings a variable item only when a constant -9 was pushed just before, as the
// check counted it; a -9 computed at run time is a number without a target.
bool TargetItemFollows(const VMActivation* a) {
    for (uint32_t back = 4; a->jumps && back <= 12 && back <= a->current; back += 4) {
        const uint32_t at = a->current - back;
        if (a->jumps[at / 4] >= 0) return VM_PushesStackTargetConstant(a->codeBytes, at);
    }
    return false;
}

}  // namespace

uint8_t* DoPushEnv(uint32_t word, uint8_t* sp, uint8_t*, VMActivation* a) {
    const VMOpcode op{word};
    if (op.StructFlag()) {
        const RValue item = LoadValue(sp);
        if (item.Kind() != kValueStruct || !item.obj) {
            VM_Error(a, "FOo");
            return sp;
        }
        return WithStruct(sp + kItem, a, item.obj);
    }
    int32_t target = Load<int32_t>(sp);
    sp += 4;
    if (TargetItemFollows(a)) {
        RValue item = LoadValue(sp);
        sp += kItem;
        if (target != kStackTarget) {
            // Reached by a jump with another number on top: the item goes all the same.
            RValue_Free(&item);
        } else if (item.Kind() == kValueStruct && item.obj) {
            return WithStruct(sp, a, item.obj);
        } else {
            const uint32_t kind = item.Kind();
            const bool convertible = RValue_IsNumeric(item) || kind == kValueString;
            if (convertible) target = RValue_ToInt32(&item);
            RValue_Free(&item);
            if (!convertible) {
                Runtime_Error("invalid with reference");
                return SkipBody(word, sp, a, a->self, a->other);
            }
        }
    }
    CInstance* const saved_self = a->self;
    CInstance* const saved_other = a->other;
    WithIterator it{saved_self, saved_other, nullptr, nullptr};
    int32_t count = 0;
    if (target >= kFirstInstanceId) {
        CInstance* instance = CInstance_FindById(target);
        if (!CInstance_IsActive(instance)) return SkipBody(word, sp, a, saved_self, saved_other);
        sp = PushListFrame(sp, saved_self, saved_other);
        a->self = instance;
        a->other = saved_self;
        return sp;
    }
    if (target >= 0) {
        count = WithTargets_CollectObject(&it, &a->self, &a->other, target);
    } else {
        switch (target) {
            case -1:
            case -6:
                sp = PushListFrame(sp, saved_self, saved_other);
                a->other = saved_self;
                return sp;
            case -2:
                sp = PushListFrame(sp, saved_self, saved_other);
                a->self = saved_other;
                a->other = saved_self;
                return sp;
            case -3:
                count = CollectAll(&it, &a->self, &a->other);
                break;
            case -5:
                VM_Error(a, "Cannot use global in with statement");
                return sp;
            case -7:
                VM_Error(a, "Cannot use local in with statement");
                return sp;
            default:  // -4 (no instance) and every other negative number
                break;
        }
    }
    if (count <= 0) return SkipBody(word, sp, a, saved_self, saved_other);
    return PushCollected(sp, a, &it, count);
}

uint8_t* DoPopEnv(uint32_t word, uint8_t* sp, uint8_t*, VMActivation* a) {
    if (((word >> 16) & 0xFF) == 0xF0) return DropFrame(sp, a);
    const int64_t top = Load<int64_t>(sp);
    if (top == 0) return DropFrame(sp, a);
    if (top == kArrayForm) {
        CInstance** cursor = Load<CInstance**>(sp + kWord);
        CInstance* next = *--cursor;
        if (!next) return DropFrame(sp, a);
        Store<CInstance**>(sp + kWord, cursor);
        a->self = next;
        JumpToBranchTarget(word, a);
        return sp;
    }
    a->self = reinterpret_cast<CInstance*>(top);
    JumpToBranchTarget(word, a);
    return sp + kWord;
}

uint8_t* DoBreak(uint32_t word, uint8_t* sp, uint8_t*, VMActivation* a) {
    const int32_t sub = VMOpcode{word}.Immediate();
    switch (sub) {
        case -10: {
            const RValue v = LoadValue(sp);
            const bool null_or_undefined =
                (v.Kind() == kValuePtr && v.ptr == nullptr) || v.Kind() == kValueUndefined;
            return PushBool(sp, null_or_undefined);
        }
        case -9:  // restorearef
            ClearRef(&g_currentRef);
            g_currentRef = g_savedRef;
            g_savedRef = ArrayRef{};
            return sp;
        case -8:  // savearef
            ClearRef(&g_savedRef);
            g_savedRef = g_currentRef;
            g_currentRef = ArrayRef{};
            return sp;
        case -7: {  // setstatic
            HbObjectBase* statics = a->code ? a->code->GetMethodPrototype() : nullptr;
            if (RValue* slot = statics ? statics->FindOrAllocSlot(kStaticMarkerSlot) : nullptr) {
                RValue_Free(slot);
                *slot = RValue_Real(1);
            }
            return sp;
        }
        case -6: {  // isstaticok
            HbObjectBase* statics = a->code ? a->code->GetMethodPrototype() : nullptr;
            return PushBool(sp, statics && statics->FindSlot(kStaticMarkerSlot) != nullptr);
        }
        case -5:  // setowner
            CurrentArrayOwner = Load<int32_t>(sp);
            return sp + 4;
        case -4:
            return PushArrayChild(sp, a);
        case -3:
            return PopArrayField(sp, a);
        case -2:
            return PushArrayField(sp, a);
        case -1: {  // chkindex
            const int32_t index = Load<int32_t>(sp);
            if (index < 0)
                VM_Error(a, "Array index must be positive");
            else if (index >= kMaxArrayIndex)
                VM_Error(a, "Array index must be < %d", kMaxArrayIndex);
            return sp;
        }
        case 0:  // every break arrives through slot 31, which steps back onto the word
            return VM_BreakpointHit(a, sp, true);
        default:
            VM_Error(a, "Unhandled break instruction %08x", word & 0xFFFFu);
            return sp;
    }
}

void VM_InstallWithHandlers() {
    g_VMHandlers[26] = DoPushEnv;
    g_VMHandlers[27] = DoPopEnv;
}
