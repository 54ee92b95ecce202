// Local planners: the linear planner steps straight toward a goal and stops at the first blocked
// step; the potential-field planner fans out from the goal direction, looks ahead and may turn on
// the spot. Both can record a whole route into a path, putting the instance back afterwards.
#pragma once

#include <cstdint>

class CInstance;
class CPath;

struct PotentialSettings {
    float maxRotation = 30;
    float rotationStep = 10;
    float ahead = 3;
    bool onSpot = true;
};
extern PotentialSettings g_PotentialSettings;

// The collision target of all instances.
constexpr int32_t kMPTargetAll = -3;

// Degrees counter-clockwise as seen on screen (y down) from (x0, y0) toward (x1, y1).
float DirectionTo(float x0, float y0, float x1, float y1);

// A single target is tested with place_meeting; every instance with place_empty when check_all
// is set, else with place_free (solid instances only).
bool Motion_PlaceIsFree(CInstance* instance, int32_t target, bool check_all, float x, float y);
bool Motion_LinearStep(CInstance* instance, int32_t target, bool check_all, float xgoal, float ygoal,
                       float speed);
bool Motion_LinearPath(CInstance* instance, CPath* path, int32_t target, bool check_all, float xgoal,
                       float ygoal, float step_size);
bool Motion_PotentialTryDirection(CInstance* instance, int32_t target, bool check_all, float angle,
                                  float speed);
bool Motion_PotentialStep(CInstance* instance, int32_t target, bool check_all, float xgoal, float ygoal,
                          float speed);
bool Motion_PotentialPath(CInstance* instance, CPath* path, int32_t target, bool check_all, float xgoal,
                          float ygoal, float step_size, float factor);
void Motion_PotentialSettings(bool on_spot, float max_rotation, float rotation_step, float ahead);
