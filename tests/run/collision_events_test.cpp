/*
 * Checks what a call of HandleCollision leaves behind: the pairs it collected, the event functions
 * it ran, the final positions and the instances still pending. The fixture registers the scripts
 * and objects anew for every test, and each script run appends a line to Ran(), which tests
 * compare with expected text. Crates run whatever a test puts in Hook(). The hook, run log, pair
 * array, pending list and pass counter are shared state, so a test depends on SetUp having run
 * first.
 */
#include <functional>

#include "collision_test_support.h"
#include "run/collision_events.h"

namespace {

using run_test::Ran;

// The values are positions in the list SetUp gives to LoadObjects, so a new object must go at the
// same place in both.
enum : int32_t { kWall = 0, kEnemy = 1, kBullet = 2, kGhost = 3, kCrate = 4 };

// RunHook enters the script table as a bare function address and cannot capture anything, so a
// test hands over its lambda through this shared slot.
std::function<void(CInstance*, CInstance*)>& Hook() {
    static std::function<void(CInstance*, CInstance*)> hook;
    return hook;
}

void RunHook(CInstance* self, CInstance* other) {
    Ran().push_back("hook:" + std::to_string(self->m_id) + ":" + std::to_string(other->m_id));
    if (Hook()) Hook()(self, other);
}

// Walls (solid) collide with bullets; enemies and bullets with each other; crates (solid) run
// the test's hook against enemies; ghosts have no events.
class CollisionEventTest : public run_test::CollisionTest {
protected:
    void SetUp() override {
        CollisionTest::SetUp();
        static GameCodeScriptEntry table[] = {
            {"tsk_wall", reinterpret_cast<void*>(&run_test::Record<0>), nullptr},
            {"tsk_enemy", reinterpret_cast<void*>(&run_test::Record<1>), nullptr},
            {"tsk_bullet", reinterpret_cast<void*>(&run_test::Record<2>), nullptr},
            {"tsk_hook", reinterpret_cast<void*>(&RunHook), nullptr},
        };
        Code_DestroyTable();
        GameCode_SetScriptTable(table, 4);
        Code_InitTable(4);
        // Code entry i is made from table row i, so the last argument of Handle below picks the
        // row: 3 means RunHook.
        for (int i = 0; i < 4; ++i) Code_Add(i, 0);
        Object_FreeAll();
        pack::ObjectRecord wall = run_test::Object("oWall"), enemy = run_test::Object("oEnemy"),
                           bullet = run_test::Object("oBullet"), crate = run_test::Object("oCrate");
        wall.solid = crate.solid = true;
        // Enemy and bullet have handlers for each other; the bullet has none for walls and the
        // enemy none for crates.
        run_test::Handle(wall, kEventCollision, kBullet, 0);
        run_test::Handle(enemy, kEventCollision, kBullet, 1);
        run_test::Handle(bullet, kEventCollision, kEnemy, 2);
        run_test::Handle(crate, kEventCollision, kEnemy, 3);
        ASSERT_EQ(run_test::LoadObjects({wall, enemy, bullet, run_test::Object("oGhost"), crate}), "");
        Object_BuildEventLists();
        Hook() = nullptr;
        Collision_ResetTree();
    }
    void TearDown() override {
        // One test's lambda captures its locals by reference, so the hook must not outlive the
        // test body.
        Hook() = nullptr;
        CollisionTest::TearDown();
    }

    static std::vector<CInstance*> Pending() {
        std::vector<CInstance*> out;
        InstanceLink& head = PendingCollisionList();
        for (InstanceLink* l = head.next; l != &head; l = l->next) out.push_back(l->instance);
        return out;
    }
    // What the frame loop does at the start of each step.
    static void BeginStep(std::initializer_list<CInstance*> instances) {
        // Solid pairs are put back to these previous places, so this has to run before a test
        // moves anything.
        for (CInstance* i : instances) {
            i->m_xPrevious = i->m_x;
            i->m_yPrevious = i->m_y;
        }
    }
    std::string Event(int code, const CInstance* self, int object) {
        return std::to_string(code) + ":" + std::to_string(self->m_id) + ":" + std::to_string(object);
    }
};

TEST_F(CollisionEventTest, OverlappingPairsFireBothWaysEveryStepWithAlternatingRoles) {
    CInstance* enemy = At(kEnemy, 100, 100);
    CInstance* bullet = At(kBullet, 110, 100);
    std::vector<CInstance*> queries;
    for (int step = 0; step < 4; ++step) {
        Ran().clear();
        HandleCollision();
        ASSERT_EQ(Collision_PairCount(), 1) << step;
        queries.push_back(Collision_Pairs()[0].first);
        const CollisionPair& pair = Collision_Pairs()[0];
        // Handler codes 1 and 2 equal kEnemy and kBullet, so one number serves as both code and
        // object index in the expected line.
        const int code_query = pair.first == enemy ? 1 : 2, code_found = pair.second == enemy ? 1 : 2;
        EXPECT_EQ(Ran(), (std::vector<std::string>{Event(code_query, pair.first, code_query),
                                                   Event(code_found, pair.second, code_found)}));
    }
    EXPECT_EQ(queries[0], bullet);  // the last one made is first in the pending list
    EXPECT_EQ(queries[1], enemy);
    EXPECT_EQ(queries[2], bullet);
    EXPECT_EQ(queries[3], enemy);
    EXPECT_EQ(CollisionPassNumber, enemy->m_collisionStamp + 1);
}

TEST_F(CollisionEventTest, MotionlessInstancesWithoutContactDropOutAndCostNoSearch) {
    At(kEnemy, 100, 100);
    At(kBullet, 300, 100);
    // Lies exactly on the enemy, yet neither has an event for the other, so no pair forms.
    At(kGhost, 100, 100);
    const int32_t pass = CollisionPassNumber;
    HandleCollision();
    EXPECT_EQ(Collision_PairCount(), 0);
    EXPECT_TRUE(Pending().empty());
    HandleCollision();
    EXPECT_EQ(CollisionPassNumber, pass + 2);
    EXPECT_TRUE(Ran().empty());
}

TEST_F(CollisionEventTest, OnlyOneSideWithAHandlerStillPairsThem) {
    CInstance* wall = At(kWall, 100, 100);
    CInstance* bullet = At(kBullet, 100, 100);
    HandleCollision();
    ASSERT_EQ(Collision_PairCount(), 1);
    EXPECT_EQ(Ran(), (std::vector<std::string>{Event(0, wall, 0)}));
    (void)bullet;
}

TEST_F(CollisionEventTest, SolidPairsGoBackThenMoveAgainAndBackOnceMoreByTheOldBoxes) {
    CInstance* wall = At(kWall, 200, 100);
    CInstance* bullet = At(kBullet, 100, 100);
    Collision_ProcessMovedInstances();
    BeginStep({wall, bullet});
    bullet->SetHSpeed(20);
    // Moved into the wall this step.
    bullet->SetPosition(180, 100);
    HandleCollision();
    ASSERT_EQ(Ran(), (std::vector<std::string>{Event(0, wall, 0)}));
    // Back to 100, forward by 20 to 120, where it no longer meets the wall; the re-test uses the
    // boxes computed at 180, so it goes back to 100 once more.
    EXPECT_EQ(bullet->m_x, 100);
    // The wall's previous place is also 200 and it has no speed, so going back and moving again
    // leaves it there.
    EXPECT_EQ(wall->m_x, 200);
}

TEST_F(CollisionEventTest, AnEventThatEndsSolidityLeavesThePairAtItsPreviousPlaces) {
    CInstance* crate = At(kCrate, 200, 100);
    CInstance* enemy = At(kEnemy, 100, 100);
    Collision_ProcessMovedInstances();
    BeginStep({crate, enemy});
    enemy->SetHSpeed(20);
    enemy->SetPosition(190, 100);
    Hook() = [](CInstance* self, CInstance*) { self->m_instanceFlags &= ~kInstanceSolid; };
    HandleCollision();
    EXPECT_EQ(Ran(), (std::vector<std::string>{"hook:" + std::to_string(crate->m_id) + ":" +
                                               std::to_string(enemy->m_id)}));
    // Moved from 100 to 190, then put back to 100; the speed of 20 does not leave it at 120.
    EXPECT_EQ(enemy->m_x, 100);
}

TEST_F(CollisionEventTest, AnInstanceDeactivatedByAnEarlierPairIsSkipped) {
    CInstance* crate = At(kCrate, 100, 100);
    CInstance* first = At(kEnemy, 100, 100);
    CInstance* second = At(kEnemy, 100, 100);
    for (CInstance* i : {crate, first, second}) i->m_instanceFlags &= ~kInstanceSolid;
    Collision_ProcessMovedInstances();
    CInstance* spared = nullptr;
    // Whichever enemy comes first is spared and the other switched off, so the test does not
    // depend on the order of the pairs.
    Hook() = [&](CInstance*, CInstance* other) {
        spared = other;
        for (CInstance* i : {first, second})
            if (i != other) i->m_instanceFlags |= kInstanceFlagDeactivated;
    };
    HandleCollision();
    EXPECT_EQ(Collision_PairCount(), 2);  // both collected before any event ran
    // Two pairs but one hook line: the second pair's deactivated enemy is noticed after
    // collecting, before its event would run.
    EXPECT_EQ(std::count_if(Ran().begin(), Ran().end(),
                            [](const std::string& s) { return s.rfind("hook", 0) == 0; }),
              1);
    EXPECT_NE(spared, nullptr);
}

TEST_F(CollisionEventTest, DeletedPendingInstancesAreDroppedAndTheArrayGrowsAndStays) {
    CInstance* gone = At(kEnemy, 500, 500);
    // Flagged while still linked in the pending list, so HandleCollision itself has to take it
    // out.
    gone->m_instanceFlags |= kInstanceDeleted;
    // Bullets have no event for each other, so 40 bullets on one enemy make 40 pairs; bullets
    // among themselves would add 780.
    for (int i = 0; i < 40; ++i) At(kBullet, 100, 100);
    At(kEnemy, 100, 100);
    HandleCollision();
    EXPECT_EQ(Collision_PairCount(), 40);
    EXPECT_EQ(Collision_PairCapacity(), 64);
    EXPECT_FALSE(gone->m_pendingCollisionLink.Linked());
    HandleCollision();
    EXPECT_EQ(Collision_PairCapacity(), 64);
}

TEST_F(CollisionEventTest, WithoutAnIndexOnlyThePassAdvances) {
    At(kEnemy, 100, 100);
    At(kBullet, 100, 100);
    delete g_CollisionTree;
    g_CollisionTree = nullptr;
    const int32_t pass = CollisionPassNumber;
    HandleCollision();
    EXPECT_EQ(CollisionPassNumber, pass + 1);
    EXPECT_EQ(Collision_PairCount(), 0);
    EXPECT_TRUE(Pending().empty());
    // The pending list is emptied, but both instances stay in the moved list, as there is no index
    // to enter them into.
    EXPECT_EQ(Collision_MovedCount(), 2);
}

TEST_F(CollisionEventTest, AnimatedPreciseMasksStayPending) {
    CSprite animated = Square(32, 32, 16, 16);
    animated.m_preciseMasks = true;
    animated.m_frameCount = 2;
    animated.m_masks = {std::vector<uint8_t>(32 * 32, 1), std::vector<uint8_t>(32 * 32, 1)};
    const int32_t index = Sprite_AddForTest(&animated);
    CInstance* enemy = At(kEnemy, 100, 100);
    enemy->SetSprite(index);
    CInstance* still = At(kEnemy, 300, 300);
    HandleCollision();
    ASSERT_TRUE(enemy->m_instanceFlags & kInstancePreciseBox);
    // A mask that can change with the frame may bring new contact without a move, so this instance
    // must be tested again; the one with the plain square drops out.
    EXPECT_EQ(Pending(), (std::vector<CInstance*>{enemy}));
    (void)still;
}

}  // namespace
