// The numbers the debugger sees in place of addresses. A peer's number is never trusted as a
// pointer: code handles decode to a code index, object handles are ids of this registry, and both
// resolve only to objects that still exist.
#pragma once

#include <cstdint>

class CCode;
class HbObjectBase;

// Set in every object handle, so no object handle equals a code handle.
constexpr uint64_t kDebugObjectHandleBit = 0x8000000000000000ull;
// Live objects the registry names at once; past that dead entries go first, then the oldest.
constexpr int32_t kDebugHandleCapacity = 65536;

// (code index + 1) << 32, so start + byte offset stays inside the code's own range; 0 for a code
// object without bytecode (and for none).
uint64_t DebugHandle_OfCode(const CCode* code);
// The code object and byte offset an instruction handle names; false unless the code exists,
// carries bytecode and the offset lies inside it.
bool DebugHandle_ResolveInstruction(uint64_t handle, CCode** code, uint32_t* offset);
// The code object whose bytecode starts at the handle; null otherwise.
CCode* DebugHandle_ResolveCodeStart(uint64_t handle);

// The handle of a struct, method or array: the same one for the object's whole life; 0 for null.
uint64_t DebugHandle_OfObject(HbObjectBase* obj);
// The object behind the handle while it lives, of the kind asked (-1: any); null otherwise.
HbObjectBase* DebugHandle_Resolve(uint64_t handle, int32_t object_kind);
// Forgets every entry (at disconnect).
void DebugHandle_Clear();
// Entries held, dead ones included until purged.
int32_t DebugHandle_Count();
