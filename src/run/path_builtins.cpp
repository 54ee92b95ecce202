// The path and planner built-ins of the game family: starting and ending paths, and the linear and
// potential-field planners' steps and paths.

#include <iterator>

#include "core/arg_access.h"
#include "run/game_builtins_detail.h"
#include "run/instance.h"
#include "run/motion_planning.h"

using namespace game_builtins;

namespace {

// The script argument says absolute while StartPath asks for relative, hence the negation. Scale 1
// and orientation 0 mean a path started from here runs at its drawn size and angle.
void F_PathStart(RValue&, CInstance* self, CInstance*, int, RValue* args) {
    const int32_t path = Arg_GetInt32(args, 0);
    const float speed = Arg_GetFloat(args, 1);
    const int32_t end_action = Arg_GetInt32(args, 2);
    const bool absolute = Arg_GetBool(args, 3);
    if (!(self = RequireSelf(self))) return;
    self->StartPath(path, !absolute, end_action, speed, 1.0f, 0.0f);
}

// A negative index makes StartPath return right after storing it, so the zeros passed here are not
// written and the state keeps its earlier speed, position and scale.
void F_PathEnd(RValue&, CInstance* self, CInstance*, int, RValue*) {
    if (!(self = RequireSelf(self))) return;
    self->StartPath(-1, false, 0, 0, 1.0f, 0.0f);
}

// One body serves four built-ins. kPotential picks the planner, and kObject decides how argument 3
// is read: as the target to avoid, or as the check_all flag with kMPTargetAll as the target.
template <bool kPotential, bool kObject>
void F_PlannerStep(RValue& result, CInstance* self, CInstance*, int, RValue* args) {
    const float x = Arg_GetFloat(args, 0), y = Arg_GetFloat(args, 1), speed = Arg_GetFloat(args, 2);
    const int32_t target = kObject ? Arg_GetInt32(args, 3) : kMPTargetAll;
    const bool check_all = kObject ? false : Arg_GetBool(args, 3);
    if (!(self = RequireSelf(self))) return;
    const bool done = kPotential ? Motion_PotentialStep(self, target, check_all, x, y, speed)
                                 : Motion_LinearStep(self, target, check_all, x, y, speed);
    // The bool reaches the script as a real, 1 when the planner reports it is done and 0
    // otherwise.
    ReturnReal(result, done);
}

// The path index comes first, so the target or flag moves to argument 4. With no path or no self
// the planner is not run and result is left as the caller passed it.
template <bool kObject>
void F_LinearPath(RValue& result, CInstance* self, CInstance*, int, RValue* args) {
    const int32_t path_index = Arg_GetInt32(args, 0);
    const float x = Arg_GetFloat(args, 1), y = Arg_GetFloat(args, 2), step = Arg_GetFloat(args, 3);
    const int32_t target = kObject ? Arg_GetInt32(args, 4) : kMPTargetAll;
    const bool check_all = kObject ? false : Arg_GetBool(args, 4);
    CPath* path = TargetPath(path_index);
    if (!path || !(self = RequireSelf(self))) return;
    ReturnReal(result, Motion_LinearPath(self, path, target, check_all, x, y, step));
}

// Same scheme as F_LinearPath, but the speed factor takes argument 4 and pushes the target or flag
// to 5.
template <bool kObject>
void F_PotentialPath(RValue& result, CInstance* self, CInstance*, int, RValue* args) {
    const int32_t path_index = Arg_GetInt32(args, 0);
    const float x = Arg_GetFloat(args, 1), y = Arg_GetFloat(args, 2), step = Arg_GetFloat(args, 3);
    const float factor = Arg_GetFloat(args, 4);
    const int32_t target = kObject ? Arg_GetInt32(args, 5) : kMPTargetAll;
    const bool check_all = kObject ? false : Arg_GetBool(args, 5);
    CPath* path = TargetPath(path_index);
    if (!path || !(self = RequireSelf(self))) return;
    ReturnReal(result, Motion_PotentialPath(self, path, target, check_all, x, y, step, factor));
}

// The script passes the on-spot flag last, whereas Motion_PotentialSettings takes it first.
void F_PotentialSettings(RValue&, CInstance*, CInstance*, int, RValue* args) {
    const float max_rotation = Arg_GetFloat(args, 0), rotation_step = Arg_GetFloat(args, 1);
    const float ahead = Arg_GetFloat(args, 2);
    Motion_PotentialSettings(Arg_GetBool(args, 3), max_rotation, rotation_step, ahead);
}

}  // namespace

namespace game_builtins {

std::span<const GameBuiltin> PathBuiltins() {
    // The rows are static because the returned span only points at them. The parentheses around
    // F_PlannerStep keep the preprocessor from splitting its two template arguments at the comma.
    static const GameBuiltin rows[] = {
        GAME_BUILTIN("path_start", F_PathStart, 4),
        GAME_BUILTIN("path_end", F_PathEnd, 0),
        GAME_BUILTIN("mp_linear_step", (F_PlannerStep<false, false>), 4),
        GAME_BUILTIN("mp_linear_path", F_LinearPath<false>, 5),
        GAME_BUILTIN("mp_linear_step_object", (F_PlannerStep<false, true>), 4),
        GAME_BUILTIN("mp_linear_path_object", F_LinearPath<true>, 5),
        GAME_BUILTIN("mp_potential_settings", F_PotentialSettings, 4),
        GAME_BUILTIN("mp_potential_step", (F_PlannerStep<true, false>), 4),
        GAME_BUILTIN("mp_potential_path", F_PotentialPath<false>, 6),
        GAME_BUILTIN("mp_potential_step_object", (F_PlannerStep<true, true>), 4),
        GAME_BUILTIN("mp_potential_path_object", F_PotentialPath<true>, 6),
    };
    static_assert(std::size(rows) == 11);
    return rows;
}

}  // namespace game_builtins
