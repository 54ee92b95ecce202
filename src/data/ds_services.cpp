/*
 * Lets C++ callers fill, read and clear maps, lists and stacks by numeric id, along two routes.
 * The direct route looks the id up in its table and calls the container itself. The other builds
 * an argument array and runs a built-in's handler through RunBuiltin, so the handler's own checks
 * apply; the DsMap_Put services share RunAdd for this. Values made for a call sit in a Temporary,
 * and in the services that take the lock it is declared first, so temporaries made after it are
 * released while it is still held. Two pixel loops at the end stand apart from all this.
 */
#include "data/ds_services.h"

#include <utility>

#include "core/arg_access.h"
#include "core/console.h"
#include "core/runtime_error.h"
#include "core/thread.h"
#include "data/ds_builtins.h"
#include "data/ds_id_table.h"
#include "data/ds_list.h"
#include "data/ds_lock.h"
#include "data/ds_map.h"
#include "data/ds_stack.h"

namespace {

// A value built for one add, released when the add is done.
struct Temporary {
    Temporary() : value(RValue_Undefined()) {}
    explicit Temporary(const char* text) : value(RValue_Undefined()) {
        // A null text becomes an empty string, so keys and values may be passed as null.
        RValue_InitString(&value, text ? text : "");
    }
    // Takes over what the value holds, such as a handler's result, so nobody else may release it.
    explicit Temporary(RValue plain) : value(plain) {}
    ~Temporary() { RValue_Free(&value); }
    // A copied Temporary would release the same value a second time.
    Temporary(const Temporary&) = delete;
    Temporary& operator=(const Temporary&) = delete;
    RValue value;
};

RValue Int64Value(int64_t x) {
    RValue v = RValue_Undefined();
    // The integer goes in whole, where a double would round above 2^53: 9007199254740993 would
    // turn into 9007199254740992.
    v.v64 = x;
    v.kind = kValueInt64;
    return v;
}

constexpr const char* kNoSuchId = "Data structure with index does not exist.";

// A script error unwinds only on the main thread. Elsewhere (extension and event threads) a failed
// check is a debug-console line naming the service, and the service gives its failure result.
bool FailsOffMain(bool ok, const char* service, const char* message) {
    // False does not mean that the check passed: on the main thread a failed check also gives
    // false, and the caller goes on to code that raises the script error itself.
    if (ok || Thread_IsMainThread()) return false;
    DebugConsole().Output("%s: %s\n", service, message);
    return true;
}

// The caller holds "DsMutex".
bool AddIfLive(int map_id, const RValue& key, const RValue& value) {
    CDS_Map* map = DsMapIdTable().Get(map_id);
    // A dead id and a key that is already present both give false; the caller cannot tell them
    // apart.
    return map && map->Add(key, value);
}

}  // namespace

bool DsMap_AddValue(int map_id, const RValue* key, const RValue* value) {
    DsLockScope lock;
    // The pointer is used only while the lock is held, as another thread could otherwise destroy
    // the map between the lookup and the add.
    CDS_Map* map = DsMapIdTable().Get(map_id);
    if (!map) {
        Runtime_Error("Data structure with index %d, does not exist", map_id);
        return false;
    }
    return map->Add(*key, *value);
}

bool DsMap_AddReal(int map_id, const char* key, double value) {
    DsLockScope lock;
    Temporary k(key);
    return AddIfLive(map_id, k.value, RValue_Real(value));
}

bool DsMap_AddInt64(int map_id, const char* key, int64_t value) {
    DsLockScope lock;
    Temporary k(key);
    return AddIfLive(map_id, k.value, Int64Value(value));
}

bool DsMap_AddRValue(int map_id, const char* key, const RValue* value) {
    DsLockScope lock;
    Temporary k(key);
    // The value is passed on without a Temporary because it belongs to the caller; wrapping it
    // would release it on return.
    return AddIfLive(map_id, k.value, *value);
}

bool DsMap_AddString(int map_id, const char* key, const char* value) {
    DsLockScope lock;
    Temporary k(key);
    Temporary v(value);
    return AddIfLive(map_id, k.value, v.value);
}

bool DsMap_AddRealKeyReal(int map_id, double key, double value) {
    DsLockScope lock;
    return AddIfLive(map_id, RValue_Real(key), RValue_Real(value));
}

bool DsMap_AddRealKeyString(int map_id, const char* value, double key) {
    DsLockScope lock;
    Temporary v(value);
    return AddIfLive(map_id, RValue_Real(key), v.value);
}

namespace {

// Runs a built-in's handler as a script call would: its name running, the result preset to
// undefined. The arguments are the caller's; the result is returned to it. The running name is
// the main thread's; another thread has checked its ids first, so no message needs the name.
RValue RunBuiltin(BuiltinHandler handler, const char* name, RValue* args, int argc) {
    RValue result = RValue_Undefined();
    if (!Thread_IsMainThread()) {
        handler(result, nullptr, nullptr, argc, args);
        return result;
    }
    const char* previous = CurrentBuiltinName;
    CurrentBuiltinName = name;
    // A destructor puts the name back, so it is restored even when a script error unwinds out of
    // the handler. Saving the previous name lets a service be called while another built-in is
    // running.
    struct Restore {
        const char* previous;
        ~Restore() { CurrentBuiltinName = previous; }
    } restore{previous};
    handler(result, nullptr, nullptr, argc, args);
    return result;
}

void RunAdd(int map_id, const char* key, const RValue& value) {
    DsLockScope lock;
    Temporary k(key);
    // The array itself is never released: the key belongs to k and the value to the caller, and
    // both outlive the handler's run. The id travels as a real, which holds any 32-bit integer
    // exactly.
    RValue args[3] = {RValue_Real(map_id), k.value, value};
    Temporary result(RunBuiltin(F_DsMapAdd, "ds_map_add", args, 3));
}

int ResultId(const RValue& result) {
    // RunBuiltin presets the result to undefined, so a handler that stops before setting an id
    // ends up as -1 here; a result of 7.0 gives 7.
    return result.Kind() == kValueNumber ? static_cast<int>(result.real) : -1;
}

}  // namespace

int DsMap_Create() {
    DsLockScope lock;
    Temporary result(RunBuiltin(F_DsMapCreate, "ds_map_create", nullptr, 0));
    return ResultId(result.value);
}

void DsMap_Clear(int map_id) {
    DsLockScope lock;
    // On the main thread a dead id passes this line and the handler reports it. The check and the
    // handler share one hold of the lock, so the id cannot die in between.
    if (FailsOffMain(DsMapIdTable().Get(map_id) != nullptr, "DsMap_Clear", kNoSuchId)) return;
    RValue args[1] = {RValue_Real(map_id)};
    Temporary result(RunBuiltin(F_DsMapClear, "ds_map_clear", args, 1));
}

void DsMap_PutInt(int map_id, const char* key, int value) {
    RunAdd(map_id, key, RValue_Real(value));
}

void DsMap_PutReal(int map_id, const char* key, double value) {
    RunAdd(map_id, key, RValue_Real(value));
}

void DsMap_PutInt64(int map_id, const char* key, int64_t value) {
    RunAdd(map_id, key, Int64Value(value));
}

void DsMap_PutString(int map_id, const char* key, const char* value) {
    // Built before RunAdd takes the lock and released after RunAdd has returned.
    Temporary v(value);
    RunAdd(map_id, key, v.value);
}

void DsMap_PutPtr(int map_id, const char* key, void* value) {
    // No Temporary here: nothing in this service releases the pointer or what it points to.
    RValue v = RValue_Undefined();
    v.ptr = value;
    v.kind = kValuePtr;
    RunAdd(map_id, key, v);
}

void DsMap_PutValue(int map_id, const char* key, const RValue* value) {
    // RunAdd works on a private copy that is released on return; the caller's value is only read.
    Temporary copy;
    RValue_CopyConstruct(&copy.value, value);
    RunAdd(map_id, key, copy.value);
}

void DsMap_AddList(int map_id, const char* key, int list_id) {
    DsLockScope lock;
    // The map is checked first, so when both ids are dead only the map's message is written.
    if (FailsOffMain(DsMapIdTable().Get(map_id) != nullptr, "DsMap_AddList", kNoSuchId) ||
        FailsOffMain(DsListTable().Get(list_id) != nullptr, "DsMap_AddList", "Invalid list index for value"))
        return;
    Temporary k(key);
    RValue args[3] = {RValue_Real(map_id), k.value, RValue_Real(list_id)};
    Temporary result(RunBuiltin(F_DsMapAddList, "ds_map_add_list", args, 3));
}

int DsList_Create() {
    DsLockScope lock;
    Temporary result(RunBuiltin(F_DsListCreate, "ds_list_create", nullptr, 0));
    return ResultId(result.value);
}

void DsList_Clear(int list_id) {
    DsLockScope lock;
    if (FailsOffMain(DsListTable().Get(list_id) != nullptr, "DsList_Clear", kNoSuchId)) return;
    RValue args[1] = {RValue_Real(list_id)};
    Temporary result(RunBuiltin(F_DsListClear, "ds_list_clear", args, 1));
}

namespace {

// The entry itself (the copy a script would get shares its text record).
const RValue* ListEntry(int list_id, int position) {
    RValue args[2] = {RValue_Real(list_id), RValue_Real(position)};
    // The handler runs for its checks and reports; its result only tells whether there is
    // something to fetch. The entry is then looked up in the list, because a pointer into this
    // temporary would die on return.
    Temporary result(RunBuiltin(F_DsListFindValue, "ds_list_find_value", args, 2));
    if (result.value.Kind() == kValueUndefined) return nullptr;
    CDS_List* list = DsListTable().Get(list_id);
    return list ? list->Get(position) : nullptr;
}

CDS_List* LiveList(int list_id, const char* service) {
    CDS_List* list = DsListTable().Get(list_id);
    // Passing false makes FailsOffMain write the console line on other threads and return true,
    // which leaves the script error to the main thread. Either way the caller gets null and must
    // stop.
    if (!list && !FailsOffMain(false, service, kNoSuchId)) Runtime_ErrorText(kNoSuchId);
    return list;
}

}  // namespace

const char* DsList_GetString(int list_id, int position) {
    const RValue* entry = ListEntry(list_id, position);
    return entry && entry->Kind() == kValueString ? RValue_StringText(entry) : nullptr;
}

double DsList_GetReal(int list_id, int position) {
    const RValue* entry = ListEntry(list_id, position);
    // An entry of kind kValueInt64, such as DsList_AddInt64 stores, fails this test and reads as
    // 0.
    return entry && entry->Kind() == kValueNumber ? entry->real : 0.0;
}

void DsList_AddInt(int list_id, int value) {
    if (CDS_List* list = LiveList(list_id, "DsList_AddInt")) list->Add(RValue_Real(value));
}

void DsList_AddReal(int list_id, double value) {
    if (CDS_List* list = LiveList(list_id, "DsList_AddReal")) list->Add(RValue_Real(value));
}

void DsList_AddString(int list_id, const char* value) {
    CDS_List* list = LiveList(list_id, "DsList_AddString");
    if (!list) return;
    // Built only once the list is known to be live, so a dead id costs no string.
    Temporary v(value);
    list->Add(v.value);
}

int DsList_Size(int list_id) {
    CDS_List* list = LiveList(list_id, "DsList_Size");
    // 0 stands for an empty list as well as a dead id.
    return list ? list->Size() : 0;
}

void DsList_AddInt64(int list_id, int64_t value) {
    DsLockScope lock;
    if (CDS_List* list = LiveList(list_id, "DsList_AddInt64")) list->Add(Int64Value(value));
}

void DsList_AddMap(int list_id, int map_id) {
    DsLockScope lock;
    CDS_List* list = LiveList(list_id, "DsList_AddMap");
    if (!list) return;
    list->Add(RValue_Real(map_id));
    // The appended entry is the last one: a list that had 3 entries now has 4, and position 3 is
    // marked. Without the lock, another thread's append could make the last position a different
    // entry.
    RValue args[2] = {RValue_Real(list_id), RValue_Real(list->Size() - 1)};
    Temporary result(RunBuiltin(F_DsListMarkAsMap, "ds_list_mark_as_map", args, 2));
}

void DsStack_PushArgs(int count, const RValue* const* values) {
    if (count < 1 || !values) return;
    CDS_Stack* stack = DsStackTable().Get(Arg_GetInt32(values[0], 0));
    if (!stack) {
        Runtime_ErrorText("Data structure with index does not exist.");
        return;
    }
    // The count includes the id, so a count of 3 pushes values[1] and then values[2], which ends
    // on top. A count of 1 only checks the id.
    for (int i = 1; i < count; ++i) stack->Push(*values[i]);
}

RValue* DsStack_Top(int stack_id) {
    static RValue empty_top = RValue_Undefined();
    CDS_Stack* stack = DsStackTable().Get(stack_id);
    if (!stack) {
        Runtime_ErrorText("Data structure with index does not exist.");
        return nullptr;
    }
    if (RValue* top = stack->Top()) return top;
    // The shared value is writable by whoever received it earlier, so it is released and reset
    // before it is handed out again.
    RValue_Free(&empty_top);
    RValue_MakeUndefined(&empty_top);
    return &empty_top;
}

void Pixels_SetOpaque(uint8_t* pixels, int width, int rows) {
    if (!pixels || width < 1 || rows < 1) return;
    // Counted in 64 bits, since 50000 x 50000 is 2500000000 pixels, beyond a 32-bit int, and the
    // byte index is four times larger still.
    const int64_t count = int64_t{width} * rows;
    for (int64_t i = 0; i < count; ++i) pixels[i * 4 + 3] = 255;
}

void Pixels_SwapRedBlue(uint8_t* pixels, int width, int rows) {
    if (!pixels || width < 1 || rows < 1) return;
    const int64_t count = int64_t{width} * rows;
    // Bytes 0 and 2 of each pixel change places, so 10 20 30 40 becomes 30 20 10 40; a second call
    // restores the pixels.
    for (int64_t i = 0; i < count; ++i) std::swap(pixels[i * 4], pixels[i * 4 + 2]);
}
