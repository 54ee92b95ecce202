/*
 * Shared helpers for the built-in handlers, plus the registration that enters each family's table.
 * The result writers set value, flags and kind together and do not free what the result held
 * before. The target helpers turn self, other and path indices into something a handler can use,
 * or report an error and give null, which callers must check.
 */
#include "run/game_builtins.h"

#include "core/runtime_error.h"
#include "run/game_builtins_detail.h"
#include "run/instance.h"
#include "run/path.h"

namespace game_builtins {

void ReturnReal(RValue& result, double value) {
    result.real = value;
    result.flags = 0;
    result.kind = kValueNumber;
}

void ReturnBool(RValue& result, bool value) {
    result.real = value ? 1.0 : 0.0;
    result.flags = 0;
    result.kind = kValueBool;
}

void ReturnInstance(RValue& result, const CInstance* instance) {
    ReturnReal(result, instance ? instance->m_id : kNoone);
}

CInstance* RequireSelf(CInstance* self) {
    if (self && self->m_kind == kObjectInstance) return self;
    Runtime_Error("current self is not an instance");
    return nullptr;
}

// Targets such as -3 or 100005 pass through unchecked, so a result other than noone does not prove
// that anything exists under it.
int32_t ResolveTarget(CInstance* self, CInstance* other, int32_t target) {
    if (target == kSelf) return self && self->m_kind == kObjectInstance ? self->m_id : kNoone;
    if (target == kOther) return other && other->m_kind == kObjectInstance ? other->m_id : kNoone;
    return target;
}

// Either flag alone is enough to fail the test, and null gives false.
bool IsLive(const CInstance* instance) {
    return instance && instance->m_kind == kObjectInstance &&
           !(instance->m_instanceFlags & (kInstanceDeleted | kInstanceFlagDeactivated));
}

CPath* TargetPath(int32_t index) {
    if (Path_Exists(index)) return Path_Get(index);
    Runtime_Error("Trying to assign to a non-existing path.");
    return nullptr;
}

}  // namespace game_builtins

void Function_Game_Register() {
    using namespace game_builtins;
    // The families in their fixed order: the ids follow it.
    const std::span<const GameBuiltin> families[] = {
        MotionBuiltins(),   PathBuiltins(),     MpGridBuiltins(),  CollisionBuiltins(),
        InstanceBuiltins(), RoomGameBuiltins(), GeometryBuiltins()};
    // Inserting a row shifts the ids of the rows after it, in later families too.
    for (const std::span<const GameBuiltin> family : families)
        for (const GameBuiltin& b : family) Builtin_Register(b.name, b.handler, b.argumentCount);
}
