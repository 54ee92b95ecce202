// Shared by the files of the game built-in family (one file per family): result and target
// helpers, the list-query scratch list and the table rows each family file gives.
#pragma once

#include <cstdint>
#include <span>

#include "core/builtin_table.h"
#include "core/rvalue.h"
#include "data/ds_list.h"

class CInstance;
class CPath;

namespace game_builtins {

constexpr int32_t kSelf = -1;
constexpr int32_t kOther = -2;
constexpr int32_t kAll = -3;
constexpr int32_t kNoone = -4;
constexpr int32_t kFirstInstanceId = 100000;

void ReturnReal(RValue& result, double value);
void ReturnBool(RValue& result, bool value);
// The instance's id, or noone.
void ReturnInstance(RValue& result, const CInstance* instance);
// Self when it is an instance; otherwise null after "current self is not an instance".
CInstance* RequireSelf(CInstance* self);
// -1 and -2 become self's and other's id (noone without one); other targets stay.
int32_t ResolveTarget(CInstance* self, CInstance* other, int32_t target);
// An instance neither marked deleted nor deactivated.
bool IsLive(const CInstance* instance);
// The path a planner writes into; null after the report for an index naming none.
CPath* TargetPath(int32_t index);

// A list query collects into a scratch list of its own, then appends the ids to the script's list.
struct ListQuery {
    explicit ListQuery(CDS_List* list) : target(list) {}
    CDS_List scratch;
    CDS_List* target;
    // Appends the ids (as numbers), ordered by squared distance from (x, y) when asked; the count.
    int32_t Finish(bool ordered, float x, float y);
};

// One row of the family's table: name, handler and registered argument count. Builtin_Call pads a
// shorter call to the registered count; handlers registered with -1 take any count and read
// optional arguments past what they always need from the count.
struct GameBuiltin {
    const char* name;
    BuiltinHandler handler;
    int32_t argumentCount;
};
#define GAME_BUILTIN(name, handler, count) \
    { name, handler, count }
#define GAME_BUILTIN_ANY(name, handler) \
    { name, handler, -1 }

// Each family's rows in registration order, one file each.
std::span<const GameBuiltin> MotionBuiltins();
std::span<const GameBuiltin> PathBuiltins();
std::span<const GameBuiltin> MpGridBuiltins();
std::span<const GameBuiltin> CollisionBuiltins();
std::span<const GameBuiltin> InstanceBuiltins();
std::span<const GameBuiltin> RoomGameBuiltins();
std::span<const GameBuiltin> GeometryBuiltins();

}  // namespace game_builtins
