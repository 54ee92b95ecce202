// Shared by the files of the physics built-in family (world, fixture and body members; joint
// members; particle members): the handler signature, result helpers and the table rows each file
// gives to Function_Physics_Register.
#pragma once

#include <cstdint>
#include <span>

#include "core/builtin_table.h"
#include "core/rvalue.h"

class CInstance;

namespace physics_builtins {

// Every member has the built-in signature; most use only some of it.
#define PHYSICS_HANDLER(name)                                                    \
    void name([[maybe_unused]] RValue& result, [[maybe_unused]] CInstance* self, \
              [[maybe_unused]] CInstance* other, [[maybe_unused]] int argc, [[maybe_unused]] RValue* args)

inline void SetReal(RValue& result, double value) {
    RValue_Free(&result);
    result = RValue_Real(value);
}

// One row of the family's table: name, handler and fixed argument count.
struct Member {
    const char* name;
    BuiltinHandler handler;
    int32_t argumentCount;
};

// The rows of each group in registration order, after the world, fixture and body members.
std::span<const Member> JointMembers();
std::span<const Member> ParticleMembers();

}  // namespace physics_builtins
