// Joints between instance bodies: one record per library joint in a global table under ids that
// are never reused, and the numeric selectors that read and write their parameters. The creators
// are CPhysicsWorld's (physics_world.h). A joint goes with Joint_Delete, with either of its bodies
// or with its world; a gear goes first whenever a joint it is built on goes, since the library
// would leave it reading the freed joint. Main thread only.
#pragma once

#include <cstdint>
#include <vector>

class CPhysicsWorld;
class b2Body;
class b2Joint;

// The kinds as the library numbers them; the rope is ours, a distance joint with only a maximum.
constexpr int32_t kJointRevolute = 1, kJointPrismatic = 2, kJointDistance = 3, kJointPulley = 4,
                  kJointGear = 6, kJointWheel = 7, kJointWeld = 8, kJointFriction = 9, kJointRope = 10;

struct PhysicsJointRecord {
    CPhysicsWorld* world;
    b2Joint* joint;  // owned by the world's library world
    int32_t id;
    int32_t kind;
    // The spring as scripts gave it; the library keeps only the stiffness and damping made from it.
    float frequency = 0;
    float dampingRatio = 0;
    std::vector<int32_t> gears;  // the gear joints built on this one
};

// Null for an id the table does not hold.
PhysicsJointRecord* Joint_Find(int32_t id);
// The record that wraps the library joint, or null.
PhysicsJointRecord* Joint_FindByLibraryJoint(const b2Joint* joint);
// Destroys the joint (and first every gear built on it) and frees the record; false for an id the
// table does not hold.
bool Joint_Delete(int32_t id);
// Deletes the records and library joints of every joint attached to the body.
void Joint_DeleteAttached(b2Body* body);
// Wheel, prismatic and revolute joints: wakes both bodies and switches the motor.
void Joint_EnableMotor(PhysicsJointRecord* record, bool on);
// Selectors 0 to 24; 0, or no change, for another selector or a kind the selector does not serve.
// Lengths and positions in pixels, reaction and motor values with 1 / the update speed.
float Joint_GetValue(const PhysicsJointRecord* record, int32_t selector);
void Joint_SetValue(PhysicsJointRecord* record, int32_t selector, float value);
// The end of the game: every record goes (their worlds have gone before), and ids count from 1.
void Joint_FreeAll();

// Internal to the creators: a new record with the next id for a joint just made in the world.
int32_t Joint_Add(CPhysicsWorld* world, b2Joint* joint, int32_t kind, float frequency, float dampingRatio);
// The library stiffness and damping of a wheel's or distance joint's linear spring or a weld's
// angular one, from the bodies' masses now.
void Joint_Spring(int32_t kind, float frequency, float dampingRatio, const b2Body* a, const b2Body* b,
                  float* stiffness, float* damping);
