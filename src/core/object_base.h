// The base of every object that scripts can reference and the collector reclaims: variables in a
// slot array, a property map of pooled 16-byte value nodes, or both; a prototype consulted one level
// deep; collector bookkeeping. Objects of the cheap kinds (structs, accessor pairs, "Property"
// objects) are recycled through per-kind pools, so creating a struct from a non-empty pool
// allocates nothing.
#pragma once

#include <cstdint>

#include "core/hash_map.h"
#include "core/rvalue.h"

class CInstance;
class CWeakRef;
struct GCDeferredLists;

enum ObjectKind : int32_t {
    kObjectStruct = 0,
    kObjectInstance = 1,
    kObjectAccessorPair = 2,
    kObjectMethod = 3,
    kObjectProperty = 4,
    kObjectArray = 5,
    kObjectWeakRef = 6,
    kObjectContainer = 7,
    kObjectKindCount = 23,
};

enum ObjectFlags : uint32_t {
    kObjectExtensible = 1,
    kObjectDisposeDone = 2,
    kObjectIsConstructor = 4,
    kObjectClassNameSet = 8,
    kObjectOnMarkStack = 16,
    // Set while a freed object goes back to its pool: its small property map is emptied and kept.
    kObjectGoingToPool = 32,
};

// Hooks of the script-object runtime.
using GetOwnPropertyHook = void (*)(HbObjectBase* obj, RValue* out, const char* name);
using DeletePropertyHook = void (*)(HbObjectBase* obj, RValue* out, const char* name, bool strict);
using DefineOwnPropertyHook = int (*)(HbObjectBase* obj, const char* name, RValue* value, bool throw_error);
// The standard hooks every object starts with (object_model.h).
void JS_DefaultGetOwnProperty(HbObjectBase* obj, RValue* out, const char* name);
void JS_DefaultDeleteProperty(HbObjectBase* obj, RValue* out, const char* name, bool strict);
int JS_DefaultDefineOwnProperty(HbObjectBase* obj, const char* name, RValue* value, bool throw_error);

// The compiled form of a script or method body, which property getters and setters also have.
using CompiledScriptFunction = RValue& (*)(CInstance* self, CInstance* other, RValue& result, int argc,
                                           RValue** args);
// A built-in function's handler: the result, self, other, the caller's argument count and the
// arguments.
using BuiltinHandler = void (*)(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);

// Element index meaning "the whole value, not an element".
constexpr int64_t kArrayNoIndex = INT32_MIN;

using PropertyMap = CHash<RValue*, HashKeyInt>;

// The virtual interface and the slot array.
class CInstanceBase {
public:
    virtual ~CInstanceBase() = default;
    // Reading: own map, then the prototype's map, else a new own entry of the initial slot kind.
    virtual RValue* FindProperty(int32_t slot) = 0;
    // Writing: the own entry, created (with a copy of the prototype's value, if any) when missing.
    virtual RValue* FindOrCreateProperty(int32_t slot) = 0;

    RValue* m_slots = nullptr;
};

// An accessor of a native script class: the getter receives the access's array index as its
// argument (kArrayNoIndex for the property as a whole), the setter the value and that index.
struct NativeProperty {
    const char* name;
    CompiledScriptFunction getter;
    CompiledScriptFunction setter;
};

class HbObjectBase : public CInstanceBase {
public:
    HbObjectBase(int32_t slot_count, uint32_t initial_slot_kind);
    ~HbObjectBase() override;
    HbObjectBase(const HbObjectBase&) = delete;
    HbObjectBase& operator=(const HbObjectBase&) = delete;

    RValue* FindProperty(int32_t slot) override;
    RValue* FindOrCreateProperty(int32_t slot) override;
    // Marking for the collector: this object, then what it references.
    virtual bool GCMark(uint32_t* mark_bits, int32_t bit_count);
    virtual bool GCMarkSelf(uint32_t* mark_bits, int32_t bit_count);
    virtual void GCMarkChildren(uint32_t* mark_bits, int32_t bit_count);
    virtual void Release(bool clear_map);
    virtual void ReleaseOnCollectorThread(bool clear_map, GCDeferredLists* lists);
    virtual void ClearWeakRefs();
    // A counted copy of "@@Dispose@@" while the game runs; unset otherwise.
    virtual RValue FindDisposeMethod();

    // A struct-like object from the kind's pool, or a new one; entered in the GC slot table.
    static HbObjectBase* Alloc(int32_t slot_count, uint32_t initial_slot_kind, int32_t object_kind,
                               bool allocate_slots);
    // Frees an object the collector found unreachable: pooled kinds go back to their pool.
    static void FreeObject(HbObjectBase* obj, bool clear_map);
    static RValue CallDispose(HbObjectBase* obj);
    // Makes `obj` an instance of a native script class: its class name, and the prototype the
    // class shares (made on first use with one accessor per table entry, pinned for the
    // collector) held in `*prototype_holder`. Without a holder only the class name is set.
    static void SetupNativeClass(HbObjectBase* obj, HbObjectBase** prototype_holder, const char* class_name,
                                 const char* prototype_name, const struct NativeProperty* properties,
                                 int count);

    // Releases the slot values and the property map; with deferred lists (the collector thread)
    // strings and arrays are left for the main thread to release.
    void FreeContents(bool clear_map, GCDeferredLists* lists);
    // Releases every member value and deletes the property map.
    void FreeMap();

    // Own map only.
    RValue* FindSlot(int32_t slot);
    RValue* FindOrAllocSlot(int32_t slot);

    bool FindVarByName(const char* name);
    RValue* GetVarByName(const char* name);
    RValue* GetOrCreateVarByName(const char* name);

    // Typed definitions of named variables: ignored unless the object is extensible; the old
    // string, array or struct is released first; `property_flags` go to the value's flags.
    void DefineObject(const char* name, HbObjectBase* value, uint32_t property_flags);
    void DefineBool(const char* name, bool value, uint32_t property_flags);
    void DefineInt(const char* name, int32_t value, uint32_t property_flags);
    void DefineReal(const char* name, double value, uint32_t property_flags);
    void DefineInt64(const char* name, int64_t value, uint32_t property_flags);
    void DefineString(const char* name, const char* value, uint32_t property_flags);
    void DefinePtr(const char* name, void* value, uint32_t property_flags);
    void DefineNull(const char* name, uint32_t property_flags);
    void DefineValue(const char* name, const RValue& value, uint32_t property_flags);
    // A "Property" object with the getter and setter, bound to this object unless `unbound`; also
    // on objects that are not extensible.
    void DefineAccessor(const char* name, CompiledScriptFunction getter, CompiledScriptFunction setter,
                        bool unbound);

    bool IsExtensible() const { return (m_flags & kObjectExtensible) != 0; }
    void AddWeakRef(CWeakRef* weak_ref);
    int GetDepth() const;

    HbObjectBase* m_poolNext = nullptr;
    HbObjectBase* m_poolPrevious = nullptr;
    HbObjectBase* m_prototype = nullptr;
    const char* m_className = nullptr;
    GetOwnPropertyHook m_getOwnProperty = JS_DefaultGetOwnProperty;
    DeletePropertyHook m_deleteProperty = JS_DefaultDeleteProperty;
    DefineOwnPropertyHook m_defineOwnProperty = JS_DefaultDefineOwnProperty;
    PropertyMap* m_map = nullptr;
    CWeakRef** m_weakRefs = nullptr;
    int32_t m_weakRefCount = 0;
    int32_t m_slotCount;
    uint32_t m_flags = kObjectExtensible;
    int32_t m_slotCapacity;
    uint32_t m_rememberedSets = 0;  // bit g: may be in generation g's remembered set
    uint32_t m_markEpoch = 0;
    int32_t m_generation = 0;
    int32_t m_creationEpoch;
    int32_t m_gcSlot = -1;
    int32_t m_kind = kObjectStruct;
    uint32_t m_initialSlotKind;
    int32_t m_reserved1 = 0;

private:
    PropertyMap* EnsureMap();
    RValue* NewNode(int32_t slot);
    // The value a typed definition writes, its old content released; null when refused.
    RValue* DefinitionTarget(const char* name);
};

// Deletes every object waiting in the pools.
void HbObjectBase_FreePools();
// Deletes pooled objects kind by kind while the frame has time: after every 8th object of a pool
// the collector's clock (GC_TimeHook) is read, and once more than `budget` microseconds have passed
// since `start` the rest stays pooled. The number deleted.
int32_t HbObjectBase_FreePoolsWithin(int64_t start, int64_t budget);
// Puts a list of freed objects (linked through m_poolNext, head to tail) in front of a kind's pool.
void HbObjectBase_MergePool(int32_t object_kind, HbObjectBase* head, HbObjectBase* tail);
// Objects waiting in a kind's pool.
int32_t HbObjectBase_PoolCount(int32_t object_kind);

// value := struct kind holding a new struct (kind 0); the flags word is left as it was.
void RValue_NewStruct(RValue* value);

// The value-node pool: 16-byte nodes for property-map values.
RValue* ValuePool_Alloc();
// Returns a node to the deferred node list when given, else to the global free-node list.
void ValuePool_Release(RValue* node, GCDeferredLists* lists);
// Puts `count` nodes linked through their first word, head to tail, in front of the free-node list.
void ValuePool_ReleaseList(RValue* head, RValue* tail, int64_t count);
// Bytes of the pool available without a new chunk; 0 before the pool starts.
int64_t ValuePool_GetMemoryUsed();
