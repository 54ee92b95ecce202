/*
 * Moves an instance toward a goal one step at a time, and builds whole routes by running the same
 * steps on the real instance. The path functions record the position after each step in a CPath,
 * while SavedMotion puts the instance back on every way out. Both kinds of step ask
 * Motion_PlaceIsFree whether a spot can be entered. The potential steps also read
 * g_PotentialSettings, which is shared by all instances, so a change affects every later step and
 * route.
 */
#include "run/motion_planning.h"

#include <algorithm>
#include <cmath>

#include "run/collision_queries.h"
#include "run/instance.h"
#include "run/path.h"

PotentialSettings g_PotentialSettings;

namespace {

constexpr float kPi = 3.1415927f;

// Saves x, y and direction and puts them back when the route has been recorded.
class SavedMotion {
public:
    explicit SavedMotion(CInstance* instance)
        : m_instance(instance), m_x(instance->m_x), m_y(instance->m_y), m_direction(instance->m_direction) {}
    // Runs on every return of a path function, so failed routes also leave the instance where it
    // began.
    ~SavedMotion() { Restore(); }
    void Restore() {
        m_instance->SetPosition(m_x, m_y);
        m_instance->SetDirection(m_direction);
    }

private:
    CInstance* m_instance;
    float m_x, m_y, m_direction;
};

// Brings an angle into 0 up to but not including 360: -30 becomes 330 and 725 becomes 5.
float Normalised(float degrees) {
    while (degrees < 0) degrees += 360;
    while (degrees >= 360) degrees -= 360;
    return degrees;
}

// Earlier points of the path are lost even if planning then fails, and the route begins at the
// instance's present position.
void StartRoute(CPath* path, const CInstance* instance) {
    path->Clear();
    path->SetKind(0);
    path->SetClosed(false);
    path->AddPoint(instance->m_x, instance->m_y, 100);
}

}  // namespace

float DirectionTo(float x0, float y0, float x1, float y1) {
    const float dx = x1 - x0, dy = y1 - y0;
    // Vertical directions are answered exactly, and two equal points give 0.
    if (dx == 0) return dy > 0 ? 270.0f : (dy < 0 ? 90.0f : 0.0f);
    const float a = std::atan2(dy, dx) * 180 / kPi;
    // atan2 counts clockwise on a screen with y down, so the sign is turned round: toward (10,
    // -10) it gives -45 and the result is 45, toward (10, 10) it gives 45 and the result is 315.
    return a <= 0 ? -a : 360 - a;
}

bool Motion_PlaceIsFree(CInstance* instance, int32_t target, bool check_all, float x, float y) {
    // For a specific target check_all has no effect.
    if (target != kMPTargetAll) return !Instance_PlaceMeeting(instance, target, x, y);
    return check_all ? Instance_PlaceEmpty(instance, kMPTargetAll, x, y) : Instance_PlaceFree(instance, x, y);
}

// The result says whether the goal lay within one step, not whether the instance moved; a blocked
// step leaves position and direction alone.
bool Motion_LinearStep(CInstance* instance, int32_t target, bool check_all, float xgoal, float ygoal,
                       float speed) {
    const float x = instance->m_x, y = instance->m_y;
    if (x == xgoal && y == ygoal) return true;
    const float d = std::hypot(xgoal - x, ygoal - y);
    const bool reached = speed >= d;
    // From (0, 0) to (30, 40) at speed 5, d is 50 and the step lands on (3, 4). The last step
    // takes the goal's own coordinates, so the equality test above can match next time. That test
    // also keeps d from being 0 here.
    const float nx = reached ? xgoal : x + speed * (xgoal - x) / d;
    const float ny = reached ? ygoal : y + speed * (ygoal - y) / d;
    if (Motion_PlaceIsFree(instance, target, check_all, nx, ny)) {
        instance->SetDirection(DirectionTo(x, y, nx, ny));
        instance->SetPosition(nx, ny);
    }
    return reached;
}

bool Motion_LinearPath(CInstance* instance, CPath* path, int32_t target, bool check_all, float xgoal,
                       float ygoal, float step_size) {
    // A step size of zero, below zero or NaN is refused, as the loop could not advance with it.
    if (!path || !(step_size > 0)) return false;
    SavedMotion saved(instance);
    StartRoute(path, instance);
    for (;;) {
        const float x = instance->m_x, y = instance->m_y;
        if (Motion_LinearStep(instance, target, check_all, xgoal, ygoal, step_size)) break;
        // An unchanged position means the step was blocked. The points recorded so far stay in the
        // path.
        if (instance->m_x == x && instance->m_y == y) return false;
        path->AddPoint(instance->m_x, instance->m_y, 100);
    }
    path->AddPoint(xgoal, ygoal, 100);
    return true;
}

bool Motion_PotentialTryDirection(CInstance* instance, int32_t target, bool check_all, float angle,
                                  float speed) {
    float g = std::fabs(Normalised(instance->m_direction) - Normalised(angle));
    // Takes the shorter way round: headings 350 and 10 differ by 340, which becomes 20.
    if (g > 180) g = 360 - g;
    if (g > g_PotentialSettings.maxRotation) return false;
    const float a = angle * kPi / 180;
    // The sine is negated because y grows downward: 90 degrees gives (0, -1), up the screen.
    const float cx = std::cos(a), sy = -std::sin(a);
    const float ahead = g_PotentialSettings.ahead * speed;
    // Tests the farther spot first, then the landing spot. With ahead 3 and speed 4 these lie 12
    // and 4 pixels away; nothing between them is tested.
    if (!Motion_PlaceIsFree(instance, target, check_all, instance->m_x + cx * ahead,
                            instance->m_y + sy * ahead))
        return false;
    const float nx = instance->m_x + cx * speed, ny = instance->m_y + sy * speed;
    if (!Motion_PlaceIsFree(instance, target, check_all, nx, ny)) return false;
    instance->SetDirection(angle);
    instance->SetPosition(nx, ny);
    return true;
}

bool Motion_PotentialStep(CInstance* instance, int32_t target, bool check_all, float xgoal, float ygoal,
                          float speed) {
    const float x = instance->m_x, y = instance->m_y;
    if (x == xgoal && y == ygoal) return true;
    if (speed >= std::hypot(xgoal - x, ygoal - y)) {
        if (Motion_PlaceIsFree(instance, target, check_all, xgoal, ygoal)) {
            instance->SetDirection(DirectionTo(x, y, xgoal, ygoal));
            instance->SetPosition(xgoal, ygoal);
        }
        return true;
    }
    const float a = DirectionTo(x, y, xgoal, ygoal);
    // Fans out from the goal direction in growing steps to both sides, so the smallest detour that
    // is free wins. A successful move still returns false, because the goal has not been reached
    // yet.
    for (float k = 0; k < 180; k += g_PotentialSettings.rotationStep) {
        if (Motion_PotentialTryDirection(instance, target, check_all, a - k, speed)) return false;
        if (Motion_PotentialTryDirection(instance, target, check_all, a + k, speed)) return false;
    }
    // Turning brings other directions within maxRotation for the next call. With heading 0 and a
    // limit of 30, a way out at 90 is allowed after two turns.
    if (g_PotentialSettings.onSpot)
        instance->SetDirection(instance->m_direction + g_PotentialSettings.maxRotation);
    return false;
}

bool Motion_PotentialPath(CInstance* instance, CPath* path, int32_t target, bool check_all, float xgoal,
                          float ygoal, float step_size, float factor) {
    // A factor below 1 would set the length limit under the straight distance to the goal.
    if (!(step_size > 0) || !path || factor < 1) return false;
    const float limit = std::hypot(xgoal - instance->m_x, ygoal - instance->m_y) * factor;
    SavedMotion saved(instance);
    StartRoute(path, instance);
    // Counts successive steps that add no length, as when the instance only turns on the spot. A
    // hundred in a row are allowed, the next one gives up, and any growth resets the count.
    int32_t stalled = 0;
    float previous = 0;
    for (;;) {
        if (Motion_PotentialStep(instance, target, check_all, xgoal, ygoal, step_size)) {
            path->AddPoint(xgoal, ygoal, 100);
            return true;
        }
        path->AddPoint(instance->m_x, instance->m_y, 100);
        const float length = path->GetLength();
        if (length > limit) return false;
        if (length != previous) {
            stalled = 0;
        } else if (stalled <= 99) {
            ++stalled;
        } else {
            return false;
        }
        previous = length;
    }
}

void Motion_PotentialSettings(bool on_spot, float max_rotation, float rotation_step, float ahead) {
    g_PotentialSettings.maxRotation = std::max(1.0f, max_rotation);
    // The lower bound of 1 keeps the fan loop in Motion_PotentialStep advancing; with a step of 0
    // it would never end.
    g_PotentialSettings.rotationStep = std::max(1.0f, rotation_step);
    g_PotentialSettings.ahead = std::max(1.0f, ahead);
    g_PotentialSettings.onSpot = on_spot;
}
