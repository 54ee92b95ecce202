// What the ds_* built-in families share: the id check and its message, the result setters and the
// _copy, _destroy and _read patterns. For the handler files of this folder only.
#pragma once

#include <cstdint>

#include "core/arg_access.h"
#include "core/memory_manager.h"
#include "core/runtime_error.h"
#include "core/rvalue.h"
#include "data/ds_gc_proxy.h"
#include "data/ds_id_table.h"

namespace ds_builtin {

constexpr uint32_t kDsMarks = kDsMarkMap | kDsMarkList;
constexpr const char* kDsDeadId = "Data structure with index does not exist.";

// The container of a live id; otherwise the id message and null. The result is left alone, so a
// preset result stays.
template <typename T>
T* LiveOrReport(DsIdTable<T>& table, int32_t id) {
    T* container = table.Get(id);
    if (!container) Runtime_ErrorText(kDsDeadId);
    return container;
}

// The id must lie inside the table; a freed slot there is no error (the list and map destroys).
template <typename T>
bool InsideOrReport(const DsIdTable<T>& table, int32_t id) {
    if (id >= 0 && id < table.Count()) return true;
    Runtime_ErrorText(kDsDeadId);
    return false;
}

inline void SetUndefined(RValue& result) {
    RValue_Free(&result);
    RValue_MakeUndefined(&result);
}

inline void SetReal(RValue& result, double real) {
    result = RValue_Real(real);
}

inline void SetBool(RValue& result, bool flag) {
    RValue value = RValue_Real(flag ? 1.0 : 0.0);
    value.kind = kValueBool;
    result = value;
}

// A copy of a value held by a container, without the nesting marks; undefined for none.
inline void SetCopyOrUndefined(RValue& result, const RValue* value) {
    if (!value) {
        SetUndefined(result);
        return;
    }
    result = *value;
    result.kind &= ~kDsMarks;
}

// A copy the container made for the caller (not yet counted by anyone else) moves into the result.
inline void SetTaken(RValue& result, RValue& taken) {
    RValue_Free(&result);
    result = RValue_Undefined();
    result.v64 = taken.v64;
    result.flags = taken.flags;
    result.kind = taken.kind & ~kDsMarks;
}

// A container's hex text (freed here) becomes a new string.
inline void SetText(RValue& result, char* text) {
    if (!text) return;
    RValue_AssignString(&result, text);
    MemoryManager::Free(text);
}

// The optional third argument of most _read built-ins: its integer value above 0.
inline bool LegacyFlag(int argc, RValue* args) {
    return argc > 2 && Arg_GetInt32(args, 2) > 0;
}

template <typename T>
void Destroy(DsIdTable<T>& table, int32_t id) {
    if (T* container = LiveOrReport(table, id)) {
        table.Release(id);
        delete container;
    }
}

// (id, source): both live, the target checked first; the target becomes a copy of the source.
template <typename T>
void Copy(DsIdTable<T>& table, RValue* args) {
    const int32_t id = Arg_GetInt32(args, 0);
    const int32_t source_id = Arg_GetInt32(args, 1);
    T* target = table.Get(id);
    T* source = table.Get(source_id);
    if (!target || !source) {
        Runtime_ErrorText(kDsDeadId);
        return;
    }
    if (target != source) target->CopyFrom(source);
}

// The text argument of a _read built-in; false when its reader reported an error that returned
// (errors suppressed), so the container is left as it was instead of reading the default "".
inline bool ReadTextArgument(RValue* args, const char** text) {
    const bool earlier = g_RuntimeErrorFlag;
    g_RuntimeErrorFlag = false;
    *text = Arg_GetString(args, 1);
    const bool failed = g_RuntimeErrorFlag;
    g_RuntimeErrorFlag = earlier || failed;
    return !failed;
}

// (id, text [, legacy]): the arguments in order (legacy_of reads the third), then the id, then
// the container's ReadText.
template <typename T, typename LegacyOf>
void ReadText(DsIdTable<T>& table, int argc, RValue* args, LegacyOf&& legacy_of) {
    const int32_t id = Arg_GetInt32(args, 0);
    const char* text = nullptr;
    const bool readable = ReadTextArgument(args, &text);
    const bool legacy = legacy_of(argc, args);
    if (!readable) return;
    if (T* container = LiveOrReport(table, id)) container->ReadText(text, legacy);
}

}  // namespace ds_builtin
