// Shared by the files of the game built-in family: result and target helpers, the list-query
// scratch list and the handlers kept in game_builtins_instances.cpp.
#pragma once

#include <cstdint>

#include "core/rvalue.h"
#include "data/ds_list.h"

class CInstance;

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

// A list query collects into a scratch list of its own, then appends the ids to the script's list.
struct ListQuery {
    explicit ListQuery(CDS_List* list) : target(list) {}
    CDS_List scratch;
    CDS_List* target;
    // Appends the ids (as numbers), ordered by squared distance from (x, y) when asked; the count.
    int32_t Finish(bool ordered, float x, float y);
};

#define GAME_HANDLER(name) \
    void name(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args)
GAME_HANDLER(F_InstanceFind);
GAME_HANDLER(F_InstanceExists);
GAME_HANDLER(F_InstanceNumber);
GAME_HANDLER(F_InstancePosition);
GAME_HANDLER(F_InstancePositionList);
template <bool kFurthest>
GAME_HANDLER(F_InstanceNearest);
GAME_HANDLER(F_InstancePlace);
GAME_HANDLER(F_InstancePlaceList);
GAME_HANDLER(F_InstanceCreateDepth);
GAME_HANDLER(F_InstanceCreateLayer);
GAME_HANDLER(F_InstanceCopy);
GAME_HANDLER(F_InstanceChange);
GAME_HANDLER(F_InstanceDestroy);
GAME_HANDLER(F_PositionEmpty);
GAME_HANDLER(F_PositionMeeting);
GAME_HANDLER(F_PositionDestroy);
GAME_HANDLER(F_PositionChange);
GAME_HANDLER(F_InstanceIdGet);
GAME_HANDLER(F_DeactivateAll);
GAME_HANDLER(F_DeactivateObject);
GAME_HANDLER(F_DeactivateRegion);
GAME_HANDLER(F_ActivateAll);
GAME_HANDLER(F_ActivateObject);
GAME_HANDLER(F_ActivateRegion);
#undef GAME_HANDLER

}  // namespace game_builtins
