// The particle built-ins as compiled code calls them, on the current room's world at 0.1 world
// units per pixel: the world check every member makes first with its own text, single particles
// and region deletes in pixels, the polygon region read from a real list, groups and their
// queries, the system parameters with the inputs the check refuses, and the export into real
// buffers.
#include <cmath>
#include <string>
#include <vector>

#include "core/buffer.h"
#include "data/buffer_table.h"
#include "data/ds_id_table.h"
#include "data/ds_ids.h"
#include "data/ds_list.h"
#include "physics_builtins_fixture.h"

namespace {

using namespace physics_builtins_test;

// Adds to the shared fixture what the particle members need beyond a world: lists and buffers made
// by a test, and short ways to place particles and to read the world's particle arrays directly,
// past the built-ins under test.
class PhysicsParticleBuiltinsTest : public PhysicsBuiltinsTest {
public:
    // An override replaces the base version, so the base call has to be made by hand; it comes
    // last, after the lists and buffers, which live in global tables and would otherwise carry
    // over into the next test.
    void TearDown() override {
        DS_DestroyAll();
        DsListTable().Reset();
        Buffer_FreeAll();
        PhysicsBuiltinsTest::TearDown();
    }
    PhysicsParticleSystem& P() { return World().Particles(); }
    // A list of the numbers; its id.
    static double List(const std::vector<double>& numbers) {
        // The table takes the new list by pointer and the tests address it only by id. No test
        // deletes the pointer; TearDown clears what a test leaves behind.
        auto* list = new CDS_List;
        for (double n : numbers) list->Add(RValue_Real(n));
        return DsListTable().Add(list);
    }
    // A particle at (x, y) pixels; its index.
    static double Particle(double x, double y, double category = 0) {
        // The zeros around the position are flags and speed, so the particle starts at rest; it is
        // white with alpha 1. The category is the last argument, which the category flags and the
        // category export pick up again.
        return Call(nullptr, "physics_particle_create", {0, x, y, 0, 0, 0xFFFFFF, 1, category});
    }
    // One entry for each particle in index order, true where the zombie bit is set. A delete
    // built-in only sets that bit, so the marks show which particles were hit before a step
    // changes the count.
    std::vector<bool> Marked() {
        std::vector<bool> marked;
        for (uint32_t f : P().m_flags) marked.push_back((f & kParticleZombie) != 0);
        return marked;
    }
};

// The world is taken away once and each row is then called twice: Raised gives the message and
// Call the result left behind. No list, buffer or group is made here, so a member that looked up
// its argument before the world would raise a different text.
TEST_F(PhysicsParticleBuiltinsTest, EveryMemberChecksTheWorldFirstWithItsOwnText) {
    // Three forms of text are possible: null puts the row's own name before "() " and the common
    // message, kCommon expects the common message alone, and another string is used as the prefix
    // in place of the name.
    struct Case {
        const char* name;
        Args args;
        const char* text;  // null: the member's own name
        // True for members that set -1 before they check the world, so -1 is what a failed call
        // leaves. False for members that leave the result unset, which reads as NaN.
        bool result;       // preset to -1
    };
    // Serves as a marker that is compared by pointer, not by text. Rows have to use this variable
    // itself, since an equal literal written in a row need not have the same address.
    const char* const kCommon = "";
    const Case cases[] = {
        {"physics_particle_create", {0, 1, 2, 0, 0, 0, 1, 0}, nullptr, true},
        {"physics_particle_delete", {0}, nullptr, false},
        {"physics_particle_delete_region_circle", {0, 0, 1}, nullptr, false},
        {"physics_particle_delete_region_box", {0, 0, 1, 1}, nullptr, false},
        {"physics_particle_delete_region_poly", {0}, nullptr, false},
        {"physics_particle_set_flags", {0, 1}, kCommon, false},
        {"physics_particle_set_category_flags", {0, 1}, kCommon, false},
        {"physics_particle_draw", {0, 0, 0, 0}, "physics_particles_draw", false},
        {"physics_particle_draw_ext", {0, 0, 0, 0, 1, 1, 0, 0, 1}, "physics_particles_draw", false},
        {"physics_particle_count", {}, nullptr, true},
        {"physics_particle_get_data", {0, 2}, "physics_particle_data", true},
        {"physics_particle_get_data_particle", {0, 0, 2}, nullptr, true},
        {"physics_particle_group_begin", {0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 0}, nullptr, false},
        {"physics_particle_group_circle", {4}, nullptr, false},
        {"physics_particle_group_box", {4, 4}, nullptr, false},
        {"physics_particle_group_polygon", {}, nullptr, false},
        {"physics_particle_group_add_point", {1, 1}, nullptr, false},
        {"physics_particle_group_end", {}, nullptr, true},
        {"physics_particle_group_join", {0, 1}, nullptr, false},
        {"physics_particle_group_delete", {0}, nullptr, false},
        {"physics_particle_group_count", {0}, nullptr, true},
        {"physics_particle_group_get_data", {0, 0, 2}, nullptr, true},
        {"physics_particle_group_get_mass", {0}, nullptr, true},
        {"physics_particle_group_get_inertia", {0}, nullptr, true},
        {"physics_particle_group_get_centre_x", {0}, nullptr, true},
        {"physics_particle_group_get_centre_y", {0}, nullptr, true},
        {"physics_particle_group_get_vel_x", {0}, nullptr, true},
        {"physics_particle_group_get_vel_y", {0}, nullptr, true},
        {"physics_particle_group_get_ang_vel", {0}, kCommon, true},
        {"physics_particle_group_get_x", {0}, nullptr, true},
        {"physics_particle_group_get_y", {0}, nullptr, true},
        {"physics_particle_group_get_angle", {0}, nullptr, true},
        {"physics_particle_set_group_flags", {0, 1}, kCommon, false},
        {"physics_particle_get_group_flags", {0}, kCommon, true},
        {"physics_particle_get_max_count", {}, "physics_particle_max_count", true},
        {"physics_particle_get_radius", {}, "physics_particle_radius", true},
        {"physics_particle_get_density", {}, "physics_particle_density", true},
        {"physics_particle_get_damping", {}, "physics_particle_damping", true},
        {"physics_particle_get_gravity_scale", {}, "physics_particle_gravity_scale", true},
        {"physics_particle_set_max_count", {10}, nullptr, false},
        {"physics_particle_set_radius", {2}, nullptr, false},
        {"physics_particle_set_density", {2}, kCommon, false},
        {"physics_particle_set_damping", {2}, nullptr, false},
        {"physics_particle_set_gravity_scale", {2}, nullptr, false},
    };
    // One row for each physics_particle_ name in the registration table; a member added there
    // needs a row here and a new number.
    ASSERT_EQ(std::size(cases), 44u);
    // The world stays away until the end of the scope, so it covers the whole loop.
    WorldAway away(room_);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // For example physics_particle_draw and physics_particle_draw_ext both expect
        // "physics_particles_draw() " and then the common message, while physics_particle_count
        // expects its own name there.
        const std::string expected = c.text == kCommon
                                         ? std::string(kPhysicsNoWorld)
                                         : std::string(c.text ? c.text : c.name) + "() " + kPhysicsNoWorld;
        EXPECT_EQ(Raised(nullptr, c.name, c.args), expected);
        // Starts false, so the check below holds only if the call sets it.
        bool reported = false;
        const double result = Call(nullptr, c.name, c.args, &reported);
        EXPECT_TRUE(reported);
        // NaN never compares equal, not even to itself, so the unset result needs isnan.
        if (c.result)
            EXPECT_EQ(result, -1);
        else
            EXPECT_TRUE(std::isnan(result));
    }
}

TEST_F(PhysicsParticleBuiltinsTest, SingleParticlesAndRegionDeletesWorkInPixels) {
    EXPECT_EQ(Call(nullptr, "physics_particle_count", {}), 0);
    // Flags u, position and speed in pixels, colour, alpha, category.
    EXPECT_EQ(Call(nullptr, "physics_particle_create", {0x21, 10, 20, 30, 40, 0x030201, 0.5, 5}), 0);
    // An assert, since the lines after it index element 0 of the parallel particle arrays.
    ASSERT_EQ(P().Count(), 1);
    // At 0.1 units per pixel the position (10, 20) becomes (1, 2) and the speed (30, 40) becomes
    // (3, 4).
    EXPECT_FLOAT_EQ(P().m_positions[0].x, 1);
    EXPECT_FLOAT_EQ(P().m_positions[0].y, 2);
    EXPECT_FLOAT_EQ(P().m_velocities[0].x, 3);
    EXPECT_FLOAT_EQ(P().m_velocities[0].y, 4);
    EXPECT_EQ(P().m_flags[0], 0x21u);
    EXPECT_EQ(P().m_userData[0], 5);
    // 0x030201 has red in its low byte and blue in its high byte, so red reads 1 and blue 3.
    EXPECT_EQ(P().m_colours[0].r, 1);
    EXPECT_EQ(P().m_colours[0].b, 3);
    // 0.5 * 255 is 127.5 and the fraction is cut off, not rounded up.
    EXPECT_EQ(P().m_colours[0].a, 127);
    // Five more at x 100 to 500 on the line y 0, far enough apart for a region to hit just one.
    // The odd indices get category 2, the even ones category 1.
    for (int i = 1; i < 6; ++i) EXPECT_EQ(Particle(100 * i, 0, i % 2 + 1), i);
    EXPECT_EQ(Call(nullptr, "physics_particle_count", {}), 6);

    // Flags by category, then by index (one out of range ignored).
    EXPECT_EQ(Raised(nullptr, "physics_particle_set_category_flags", {2, 8}), "");
    EXPECT_EQ(Raised(nullptr, "physics_particle_set_flags", {1, 0x80000004u}), "");
    EXPECT_EQ(P().m_flags[1], 0x80000004u) << "read as unsigned";
    EXPECT_EQ(Raised(nullptr, "physics_particle_set_flags", {99, 4}), "");
    // Category 2 put flag 8 on particles 1, 3 and 5. Particle 1 was then set by index and has lost
    // the 8, so a set replaces the flags and does not add to them. Particle 0, with category 5, is
    // left out here.
    EXPECT_EQ(std::vector<uint32_t>(P().m_flags.begin() + 1, P().m_flags.end()),
              (std::vector<uint32_t>{0x80000004u, 0, 8, 0, 8}));

    // Deletes mark; the count keeps the marked ones until the step.
    EXPECT_EQ(Raised(nullptr, "physics_particle_delete", {1}), "");
    // An index below 0 names no particle and marks nothing.
    EXPECT_EQ(Raised(nullptr, "physics_particle_delete", {-1}), "");
    EXPECT_EQ(Raised(nullptr, "physics_particle_delete_region_circle", {200, 0, 5}), "");
    // The last two arguments are half sizes: centre (300, 5) with 5 and 6 covers y from -1 to 11
    // and holds particle 3 at (300, 0). Read as full sizes the box would span y 2 to 8 and miss
    // it.
    EXPECT_EQ(Raised(nullptr, "physics_particle_delete_region_box", {300, 5, 5, 6}), "");
    // Index 1 was marked by the plain delete, 2 by the circle and 3 by the box.
    EXPECT_EQ(Marked(), (std::vector<bool>{false, true, true, true, false, false}));
    EXPECT_EQ(Call(nullptr, "physics_particle_count", {}), 6);
    // The step removes the marked particles, so 6 becomes 3.
    World().PhysicsWorldUpdate(60, false);
    EXPECT_EQ(Call(nullptr, "physics_particle_count", {}), 3);

    // A non-finite centre is refused through the check.
    EXPECT_NE(Raised(nullptr, "physics_particle_delete_region_circle", {double(kNaN), 0, 5}), "");
    // Three entries and no mark: the refused call reached none of the survivors.
    EXPECT_EQ(Marked(), (std::vector<bool>{false, false, false}));
}

TEST_F(PhysicsParticleBuiltinsTest, ThePolygonRegionReadsItsListAsPoints) {
    // A particle at the centre of an octagon of radius 50 pixels and one at 300: the list's first 8
    // points (the octagon) enclose the centre only; its 9th and 10th would reach the far one.
    Particle(0, 0);
    Particle(300, 0);
    std::vector<double> octagon;
    // Eight points 45 degrees apart, pushed as x, y pairs; a list is read in that interleaved
    // order.
    for (int i = 0; i < 8; ++i) {
        const double a = i * 2 * 3.14159265 / 8;
        octagon.push_back(50 * std::cos(a));
        octagon.push_back(50 * std::sin(a));
    }
    // With (400, 0) and (400, 50) added, an outline through all ten points would reach past x 300
    // and take in the second particle, so a missing cut at 8 points shows in the marks.
    std::vector<double> twenty = octagon;
    for (double v : {400.0, 0.0, 400.0, 50.0}) twenty.push_back(v);
    ASSERT_EQ(twenty.size(), 20u);

    // A list id out of range, freed, or never made reports; an empty list does nothing.
    const double freed = List({1, 2});
    // The id was given out once, so this covers a slot that has been emptied as well as ids
    // outside the range.
    DsList_Destroy(static_cast<int>(freed));
    for (const double id : {-1.0, 99.0, freed}) {
        SCOPED_TRACE(id);
        EXPECT_EQ(Raised(nullptr, "physics_particle_delete_region_poly", {id}),
                  "Data structure with index does not exist.");
    }
    EXPECT_EQ(Raised(nullptr, "physics_particle_delete_region_poly", {List({})}), "");
    EXPECT_EQ(Marked(), (std::vector<bool>{false, false}));

    EXPECT_EQ(Raised(nullptr, "physics_particle_delete_region_poly", {List(twenty)}), "");
    EXPECT_EQ(Marked(), (std::vector<bool>{true, false})) << "only the first 8 points";
    World().PhysicsWorldUpdate(60, false);

    // An odd size drops the last number: 3 points and a stray x make a triangle around (300, 0).
    Particle(0, 0);
    // Seven numbers give (250, -50), (350, -50) and (300, 50). At y 0 that triangle runs from x
    // 275 to 325, around the far particle and well clear of the new one at the origin.
    EXPECT_EQ(
        Raised(nullptr, "physics_particle_delete_region_poly", {List({250, -50, 350, -50, 300, 50, -1000})}),
        "");
    EXPECT_EQ(Marked(), (std::vector<bool>{true, false})) << "the far particle (index 0 now)";

    // Points the library cannot build a polygon from, or that are not finite, are refused.
    for (const std::vector<double>& bad :
         {std::vector<double>{0, 0, 10, 10}, std::vector<double>{0, 0, 10, 0, 20, 0},
          std::vector<double>{0, 0, 10, 0, double(kInf), 10}}) {
        // Two points, three points on one line and an infinite coordinate. Only the presence of a
        // message is checked, not its wording.
        EXPECT_NE(Raised(nullptr, "physics_particle_delete_region_poly", {List(bad)}), "");
    }
    // The mark is the one from the triangle; the refused polygons added none.
    EXPECT_EQ(Marked(), (std::vector<bool>{true, false}));
}

TEST_F(PhysicsParticleBuiltinsTest, GroupsAreBuiltEndedQueriedJoinedAndDeleted) {
    // Set before any shape, so both the box and the later groups are made with this radius.
    Call(nullptr, "physics_particle_set_radius", {5});
    // flags, group flags, x, y, angle, x speed, y speed, angular speed, colour, alpha, strength,
    // category.
    EXPECT_EQ(
        Raised(nullptr, "physics_particle_group_begin", {4, 1, 100, 50, 0, 20, -10, 0, 0xFF, 1, 0.5, 3}), "");
    // Begin only fills a pending definition; no group exists until the end call. The position and
    // the speed are scaled, 100 pixels to 10 and -10 to -1, while the strength and the flags are
    // taken as given.
    const PhysicsParticleGroupDef& def = World().PendingParticleGroup();
    EXPECT_EQ(def.flags, 4u);
    EXPECT_EQ(def.groupFlags, 1u);
    EXPECT_FLOAT_EQ(def.position.x, 10);
    EXPECT_FLOAT_EQ(def.linearVelocity.y, -1);
    EXPECT_FLOAT_EQ(def.strength, 0.5f);
    EXPECT_EQ(def.userData, 3);
    EXPECT_EQ(Raised(nullptr, "physics_particle_group_box", {15, 15}), "");
    // The end call turns the pending definition and its shape into particles and returns the
    // group's slot, which the other group members take as their first argument.
    EXPECT_EQ(Call(nullptr, "physics_particle_group_end", {}), 0) << "the first group of a world";
    const double count = Call(nullptr, "physics_particle_group_count", {0});
    EXPECT_GT(count, 0);
    EXPECT_EQ(count, World().GetParticleGroupCount(0));

    // The queries give the world's answers for the slot.
    struct Query {
        const char* name;
        float (CPhysicsWorld::*get)(int32_t) const;
    };
    const Query queries[] = {
        {"physics_particle_group_get_mass", &CPhysicsWorld::GetParticleGroupMass},
        {"physics_particle_group_get_inertia", &CPhysicsWorld::GetParticleGroupInertia},
        {"physics_particle_group_get_centre_x", &CPhysicsWorld::GetParticleGroupCentreX},
        {"physics_particle_group_get_centre_y", &CPhysicsWorld::GetParticleGroupCentreY},
        {"physics_particle_group_get_vel_x", &CPhysicsWorld::GetParticleGroupVelocityX},
        {"physics_particle_group_get_vel_y", &CPhysicsWorld::GetParticleGroupVelocityY},
        {"physics_particle_group_get_ang_vel", &CPhysicsWorld::GetParticleGroupAngularVelocity},
        {"physics_particle_group_get_x", &CPhysicsWorld::GetParticleGroupX},
        {"physics_particle_group_get_y", &CPhysicsWorld::GetParticleGroupY},
        {"physics_particle_group_get_angle", &CPhysicsWorld::GetParticleGroupAngle},
    };
    for (const Query& q : queries) {
        SCOPED_TRACE(q.name);
        // The built-in's double is narrowed to float because the world answers in float. Slots 7
        // and -1 below give 0 rather than an error, so a script cannot tell them from a real zero.
        EXPECT_FLOAT_EQ(static_cast<float>(Call(nullptr, q.name, {0})), (World().*q.get)(0));
        EXPECT_EQ(Call(nullptr, q.name, {7}), 0) << "an empty slot";
        EXPECT_EQ(Call(nullptr, q.name, {-1}), 0) << "an invalid slot";
    }
    // The centre was given as 100 pixels and the speed as 20, so both have been converted back
    // from world units. The 2 pixel tolerance leaves room for how the particles fill the box.
    EXPECT_NEAR(Call(nullptr, "physics_particle_group_get_centre_x", {0}), 100, 2) << "pixels";
    EXPECT_NEAR(Call(nullptr, "physics_particle_group_get_vel_x", {0}), 20, 1e-3);

    // Above the largest signed 32-bit number, so the value comes back whole only if it is handled
    // as unsigned both ways.
    EXPECT_EQ(Raised(nullptr, "physics_particle_set_group_flags", {0, 0x80000002u}), "");
    EXPECT_EQ(Call(nullptr, "physics_particle_get_group_flags", {0}), 0x80000002u);
    EXPECT_EQ(Call(nullptr, "physics_particle_get_group_flags", {5}), 0);

    // A second group, a polygon, joins the first.
    Call(nullptr, "physics_particle_group_polygon", {});
    // The pairs hold ints; the casts are needed because a braced list does not accept an int
    // variable as a double.
    for (const auto& [x, y] : {std::pair{0, 0}, {20, 0}, {20, 20}, {0, 20}}) {
        EXPECT_EQ(Raised(nullptr, "physics_particle_group_add_point", {double(x), double(y)}), "");
    }
    EXPECT_EQ(Call(nullptr, "physics_particle_group_end", {}), 1);
    const double second = Call(nullptr, "physics_particle_group_count", {1});
    EXPECT_GT(second, 0);
    // The first slot takes over the particles of the second: the counts add up with none lost, and
    // slot 1 is free for the next group.
    EXPECT_EQ(Raised(nullptr, "physics_particle_group_join", {0, 1}), "");
    EXPECT_EQ(Call(nullptr, "physics_particle_group_count", {0}), count + second);
    EXPECT_EQ(Call(nullptr, "physics_particle_group_count", {1}), 0);

    // A circle group, then deletes: the slot empties at once.
    EXPECT_EQ(Raised(nullptr, "physics_particle_group_circle", {12}), "");
    EXPECT_EQ(Call(nullptr, "physics_particle_group_end", {}), 1) << "the first empty slot";
    EXPECT_EQ(Raised(nullptr, "physics_particle_group_delete", {0}), "");
    // A slot that was never used is ignored.
    EXPECT_EQ(Raised(nullptr, "physics_particle_group_delete", {42}), "");
    EXPECT_EQ(Call(nullptr, "physics_particle_group_count", {0}), 0);
    World().PhysicsWorldUpdate(60, false);
    // After the step only the circle group is left, so the count of all particles equals that of
    // slot 1.
    EXPECT_EQ(Call(nullptr, "physics_particle_count", {}),
              Call(nullptr, "physics_particle_group_count", {1}));
}

// Each row is set and read back through the built-ins. The refused calls after the loop rely on
// the 500 and the 4 that it leaves in place.
TEST_F(PhysicsParticleBuiltinsTest, ParametersTakePixelsForTheRadiusAndRefuseWhatCannotHold) {
    struct Case {
        const char* set;
        const char* get;
        double value;
        // Differs from the value set only for the maximum count, where 500.7 loses its fraction.
        double read;
    };
    const Case cases[] = {
        {"physics_particle_set_max_count", "physics_particle_get_max_count", 500.7, 500},
        {"physics_particle_set_radius", "physics_particle_get_radius", 4, 4},
        {"physics_particle_set_density", "physics_particle_get_density", 2.5, 2.5},
        {"physics_particle_set_damping", "physics_particle_get_damping", 0.25, 0.25},
        {"physics_particle_set_gravity_scale", "physics_particle_get_gravity_scale", -1.5, -1.5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.set);
        EXPECT_EQ(Raised(nullptr, c.set, {c.value}), "");
        EXPECT_FLOAT_EQ(static_cast<float>(Call(nullptr, c.get, {})), static_cast<float>(c.read));
    }
    // The getter turns the radius back into pixels, so only the stored field shows the scaling: 4
    // * 0.1.
    EXPECT_FLOAT_EQ(P().m_radius, 0.4f) << "world units";

    // A negative maximum and a radius that is not positive are refused, nothing changed.
    EXPECT_EQ(Raised(nullptr, "physics_particle_set_max_count", {-1}), "count >= 0 ");
    EXPECT_EQ(Call(nullptr, "physics_particle_get_max_count", {}), 500);
    for (const double radius : {0.0, -2.0, double(kNaN)}) {
        SCOPED_TRACE(radius);
        // The message is the text of the failed check, a space, and then the context text, which
        // is blank here. NaN, like 0 and -2, fails both halves or one of them.
        EXPECT_EQ(Raised(nullptr, "physics_particle_set_radius", {radius}), "Finite(r) && r > 0 ");
        EXPECT_FLOAT_EQ(static_cast<float>(Call(nullptr, "physics_particle_get_radius", {})), 4);
    }
}

TEST_F(PhysicsParticleBuiltinsTest, TheDataMembersExportIntoNamedBuffersAndGiveMinusOne) {
    Call(nullptr, "physics_particle_create", {0, 10, 20, 0, 0, 0, 1, 7});
    Call(nullptr, "physics_particle_create", {0, 30, 40, 0, 0, 0, 1, 8});
    Call(nullptr, "physics_particle_set_radius", {1});
    // The shape is given before the begin call and the group still gets both: begin does not
    // discard a shape that is already pending.
    Call(nullptr, "physics_particle_group_box", {8, 8});
    Call(nullptr, "physics_particle_group_begin", {0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 9});
    ASSERT_EQ(Call(nullptr, "physics_particle_group_end", {}), 0);
    // Depends on how the box is filled, so it is read from the world and not written as a number.
    const int32_t in_group = World().GetParticleGroupCount(0);
    ASSERT_GT(in_group, 0);

    // Starts at 4 bytes, less than the first export writes, so the export works only if the buffer
    // grows.
    const int32_t id = Buffer_Create(4, kBufferKindGrow, 1);
    IBuffer* buffer = Buffer_Get(id);
    // Stops at the first failed read, so a short buffer gives fewer than n values. It then seeks
    // back to the start, where the next export has to write for the next read to find it.
    const auto reads = [&](int32_t type, int n) {
        std::vector<double> values;
        for (int i = 0; i < n; ++i) {
            RValue v;
            if (buffer->Read(type, &v) != 0) break;
            values.push_back(RValue_NumericPayload(&v));
        }
        buffer->Seek(0, 0);
        return values;
    };

    // Positions of all particles, the buffer's position put back; the result -1 after writing.
    bool reported = true;
    EXPECT_EQ(Call(nullptr, "physics_particle_get_data", {double(id), 2}, &reported), -1);
    // The result is -1 on success as well as on failure, so only this flag tells the two apart.
    EXPECT_FALSE(reported);
    EXPECT_EQ(buffer->position, 0);
    const std::vector<double> xy = reads(kBufferF32, 4);
    // The two loose particles were made before the group and come first: x, y, x, y as 10, 20, 30,
    // 40, in pixels again.
    ASSERT_EQ(xy.size(), 4u);
    for (size_t i = 0; i < 4; ++i) EXPECT_FLOAT_EQ(static_cast<float>(xy[i]), 10.0f * (i + 1)) << i;

    // Particle 1 was made with category 8, and the buffer gives that number back as a signed
    // 32-bit integer.
    EXPECT_EQ(Call(nullptr, "physics_particle_get_data_particle", {1, double(id), 16}), -1);
    EXPECT_EQ(reads(kBufferS32, 1), (std::vector<double>{8}));

    // Writes zeros over the earlier exports, so that the nines read below can only come from the
    // group export.
    buffer->Fill(0, -1, kBufferU8, RValue_Real(0));
    EXPECT_EQ(Call(nullptr, "physics_particle_group_get_data", {0, double(id), 16}), -1);
    EXPECT_EQ(reads(kBufferS32, in_group), std::vector<double>(static_cast<size_t>(in_group), 9));

    // Ids the buffer table does not know.
    const int32_t freed = Buffer_Create(4, kBufferKindGrow, 1);
    // Leaves an id that was valid a moment ago, next to one below the range and one far above it.
    Buffer_Free(freed);
    for (const double bad : {-1.0, 999.0, double(freed)}) {
        SCOPED_TRACE(bad);
        EXPECT_EQ(Raised(nullptr, "physics_particle_get_data", {bad, 2}), "Illegal Buffer Index");
        EXPECT_EQ(Raised(nullptr, "physics_particle_get_data_particle", {0, bad, 2}), "Illegal Buffer Index");
        EXPECT_EQ(Raised(nullptr, "physics_particle_group_get_data", {0, bad, 2}), "Illegal Buffer Index");
        EXPECT_EQ(Call(nullptr, "physics_particle_get_data", {bad, 2}), -1);
    }
}

}  // namespace
