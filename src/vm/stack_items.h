// The value stack's items: 4-byte aligned, so every typed read and write is a byte copy.
#pragma once

#include <cstdint>
#include <cstring>

#include "core/rvalue.h"

namespace vm_stack {

template <typename T>
inline T Load(const uint8_t* p) {
    T v;
    std::memcpy(&v, p, sizeof v);
    return v;
}
template <typename T>
inline void Store(uint8_t* p, T v) {
    std::memcpy(p, &v, sizeof v);
}
inline RValue LoadValue(const uint8_t* p) {
    RValue v;
    std::memcpy(static_cast<void*>(&v), p, sizeof v);
    return v;
}
inline void StoreValue(uint8_t* p, const RValue& v) {
    std::memcpy(p, &v, sizeof v);
}
inline void StoreUndefined(uint8_t* p) {
    StoreValue(p, RValue_Undefined());
}
// A plain 16-byte copy: RValue's assignment would take a reference and release the old content.
inline void Put(RValue* to, const RValue& from) {
    std::memcpy(static_cast<void*>(to), &from, sizeof from);
}

}  // namespace vm_stack
