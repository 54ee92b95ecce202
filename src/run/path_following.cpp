// Instances following a path: the path is looked up by index every step, so a deleted or emptied
// path simply stops the instance.
#include <algorithm>
#include <cmath>

#include "run/instance.h"
#include "run/path.h"

namespace {

constexpr float kPi = 3.1415927f;

// The path a state follows, or null when it has none worth following.
CPath* FollowedPath(const InstancePathState* state) {
    // A path of length 0 counts as none, which also protects AdvancePath from dividing by that
    // length.
    if (!state) return nullptr;
    CPath* path = Path_Get(state->pathIndex);
    return path && path->GetLength() > 0 ? path : nullptr;
}

// The offset of (px, py) rotated by the orientation and scaled as the instance's copy of the path.
void Transform(const InstancePathState* s, float px, float py, float* x, float* y) {
    // With y pointing down, a positive angle turns counter-clockwise on screen: offset (10, 0) at
    // 90 degrees and scale 2 becomes (0, -20).
    const float a = s->pathOrientation * kPi / 180;
    *x = s->pathScale * (px * std::cos(a) + py * std::sin(a));
    *y = s->pathScale * (py * std::cos(a) - px * std::sin(a));
}

}  // namespace

// Sets up the state that AdvancePath reads each step. A negative index, an unusable path or a
// negative scale leaves pathIndex negative, so the instance follows nothing.
void CInstance::StartPath(int32_t path_index, bool relative, int32_t end_action, float speed, float scale,
                          float orientation) {
    InstancePathState* s = GetPathState();
    s->pathIndex = path_index;
    if (path_index < 0) return;
    CPath* path = FollowedPath(s);
    if (!path) {
        s->pathIndex = -1;
        return;
    }
    s->pathSpeed = speed;
    // A negative speed runs the path backwards, so it begins at the far end.
    s->pathPosition = speed >= 0 ? 0.0f : 1.0f;
    s->pathPositionPrevious = s->pathPosition;
    s->pathScale = scale;
    if (scale < 0) {
        s->pathIndex = -1;
        return;
    }
    s->pathOrientation = orientation;
    s->pathEndAction = end_action;
    // pathXStart and pathYStart are where the path's point at 0 lies in the room. A relative start
    // pins that point to the instance's current position and does not move the instance.
    if (relative) {
        s->pathXStart = m_x;
        s->pathYStart = m_y;
        return;
    }
    // An absolute start moves the instance to the end it sets out from, but the anchor is still
    // the point at 0, since AdvancePath measures its offsets from there.
    const PathCurvePoint at = path->GetPosition(speed >= 0 ? 0.0f : 1.0f);
    SetPosition(at.x, at.y);
    const PathCurvePoint start = path->GetPosition(0);
    s->pathXStart = start.x;
    s->pathYStart = start.y;
}

// Moves the instance one step and returns true when the step lands on an end of the path with a
// nonzero speed.
bool CInstance::AdvancePath() {
    InstancePathState* s = m_pathState;
    CPath* path = FollowedPath(s);
    if (!path) return false;

    bool ended = false;
    float t = s->pathPosition;
    const float factor = path->GetPosition(s->pathPosition).speed;
    // Turns pixels per step into a fraction of the length: speed 4, factor 100, scale 1 and length
    // 200 give 0.02. At scale 2 the result is 0.01, as the drawn copy is twice as long.
    const float step = s->pathSpeed * factor / (s->pathScale * 100) / path->GetLength();
    // A scale of 0 shrinks the shape to its start: no progress, and no NaN reaches the position.
    if (s->pathScale != 0 && std::isfinite(step)) {
        // Overshoot past an end is dropped, so the end actions below start from exactly 0 or 1.
        const float position = std::clamp(s->pathPosition + step, 0.0f, 1.0f);
        s->pathPosition = position;
        t = position;
        if (position <= 0 || position >= 1) {
            ended = s->pathSpeed != 0;
            const bool startBackwards = position == 0 && s->pathSpeed < 0;
            const bool endForwards = position == 1 && s->pathSpeed > 0;
            if (startBackwards || endForwards) {
                switch (s->pathEndAction) {
                    case 0:
                        s->pathIndex = -1;
                        break;
                    case 1:
                        s->pathPosition = startBackwards ? 1.0f : 0.0f;
                        break;
                    // Carries on from here: the anchor moves by the transformed start-to-end
                    // offset while the position goes back to the other end. A path from (0, 0) to
                    // (100, 0) at scale 1 shifts the anchor by 100 and the position from 1 to 0,
                    // so the instance does not jump.
                    case 2: {
                        const PathCurvePoint end = path->GetPosition(1), start = path->GetPosition(0);
                        float dx, dy;
                        Transform(s, end.x - start.x, end.y - start.y, &dx, &dy);
                        const float sign = startBackwards ? -1.0f : 1.0f;
                        s->pathXStart += sign * dx;
                        s->pathYStart += sign * dy;
                        s->pathPosition += startBackwards ? 1.0f : -1.0f;
                        break;
                    }
                    // Turns round at the end: the position stays at 0 or 1 and only the sign of
                    // the speed changes.
                    case 3:
                        if (startBackwards) {
                            s->pathPosition = -s->pathPosition;
                            s->pathSpeed = std::fabs(s->pathSpeed);
                        } else {
                            s->pathPosition = 2 - s->pathPosition;
                            s->pathSpeed = -std::fabs(s->pathSpeed);
                        }
                        break;
                    default:
                        s->pathIndex = -1;
                        s->pathPosition = 1;
                        break;
                }
                // The placement below must use the position the end action chose. It still runs
                // when the action cleared pathIndex, because path was looked up beforehand.
                t = s->pathPosition;
            }
        }
    }

    const PathCurvePoint at = path->GetPosition(t), start = path->GetPosition(0);
    float px, py;
    Transform(s, at.x - start.x, at.y - start.y, &px, &py);
    const float tx = s->pathXStart + px, ty = s->pathYStart + py;
    // The displacement has to be taken before SetPosition changes m_x and m_y. Any speed left by
    // the setters is then zeroed, since SetPosition already makes the whole move.
    SetHSpeed(tx - m_x);
    SetVSpeed(ty - m_y);
    if (m_speed != 0) {
        m_speed = 0;
        UpdateHVSpeed();
    }
    SetPosition(tx, ty);
    return ended;
}
