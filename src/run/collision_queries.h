// The collision and instance queries behind the script's collision_*, instance_position,
// instance_place, instance_number, instance_nearest/furthest, place_* and move_* built-ins.
// A target is -3 (every instance of the room), an instance id (100000 and above) or an object
// index with its descendants. With a list, every hit is appended as a ptr value and null is
// returned; without one the first hit is returned. Each query keeps its state in its own search
// context, so a callback that runs another query cannot disturb it.
#pragma once

#include <cstdint>

class CDS_List;
class CInstance;

CInstance* Instance_CollisionPoint(CInstance* self, int32_t target, bool precise, bool notme, CDS_List* list,
                                   float x, float y);
CInstance* Instance_CollisionRectangle(CInstance* self, int32_t target, bool precise, bool notme,
                                       CDS_List* list, float x1, float y1, float x2, float y2);
// The ellipse inscribed in the rectangle; collision_circle passes (x - r, y - r, x + r, y + r).
CInstance* Instance_CollisionEllipse(CInstance* self, int32_t target, bool precise, bool notme,
                                     CDS_List* list, float x1, float y1, float x2, float y2);
CInstance* Instance_CollisionLine(CInstance* self, int32_t target, bool precise, bool notme, CDS_List* list,
                                  float x1, float y1, float x2, float y2);
CInstance* Instance_Position(int32_t target, CDS_List* list, float x, float y);

// Self moved to (x, y) for the test and put back afterwards; self itself is never found.
CInstance* Instance_Place(CInstance* self, int32_t target, CDS_List* list, float x, float y);
bool Instance_PlaceMeeting(CInstance* self, int32_t target, float x, float y);
// True when nothing of the target is met at (x, y).
bool Instance_PlaceEmpty(CInstance* self, int32_t target, float x, float y);
// True when no solid instance is met at (x, y).
bool Instance_PlaceFree(CInstance* self, float x, float y);

int32_t Instance_Number(int32_t target);
CInstance* Instance_Nearest(int32_t target, float x, float y);
CInstance* Instance_Furthest(int32_t target, float x, float y);

void Instance_MoveSnap(CInstance* self, float hsnap, float vsnap);
void Instance_MoveTowardsPoint(CInstance* self, float x, float y, float speed);
// With all, every instance blocks; otherwise only solid ones.
void Instance_MoveContact(CInstance* self, bool all, float direction, float maxdist);
void Instance_MoveOutside(CInstance* self, bool all, float direction, float maxdist);
void Instance_MoveBounce(CInstance* self, bool advanced, bool all);
