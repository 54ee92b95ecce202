// Candidate collision pairs on the run loop's real collision tree: who pairs with whom, in which
// order, and the pair array's growth and reuse.
#include "room/collision_pairs.h"

#include <vector>

#include "run/collision_events.h"
#include "run/collision_test_support.h"

namespace {

using run_test::Ran;

// Players have a Collision event for enemies (and so for drones, whose parent is the enemy);
// shots have one for players; rocks have none.
enum : int32_t { kPlayer = 0, kEnemy = 1, kDrone = 2, kShot = 3, kRock = 4 };

// Replaces the base fixture's objects with the five of the enum and wraps the pass in short
// helpers. Instances are made with At, which also lists them for the next HandleCollision.
class CollisionPairsTest : public run_test::CollisionTest {
protected:
    void SetUp() override {
        CollisionTest::SetUp();
        // The old objects must go first, so that the new ones get the indices 0 to 4 that the enum
        // and the event targets count on.
        Object_FreeAll();
        pack::ObjectRecord player = run_test::Object("oPlayer"), enemy = run_test::Object("oEnemy"),
                           drone = run_test::Object("oDrone", kEnemy), shot = run_test::Object("oShot");
        run_test::Handle(player, kEventCollision, kEnemy, 0);
        run_test::Handle(shot, kEventCollision, kPlayer, 1);
        ASSERT_EQ(run_test::LoadObjects({player, enemy, drone, shot, run_test::Object("oRock")}), "");
        Object_BuildEventLists();
        // The flag is set by hand on the objects that take part in collisions; the rock goes
        // without.
        for (int32_t o : {kPlayer, kEnemy, kDrone, kShot}) Object_Data(o)->m_flags |= kObjectHasCollisions;
        Collision_ResetTree();
    }

    // Compares both addresses in order, so the same two instances swapped count as a different
    // pair.
    struct Pair {
        CInstance* first;
        CInstance* second;
        bool operator==(const Pair&) const = default;
    };
    // Copies the pairs out, because the array behind Collision_Pairs is reused by later passes.
    static std::vector<Pair> Pairs() {
        std::vector<Pair> out;
        for (int32_t i = 0; i < Collision_PairCount(); ++i)
            out.push_back({Collision_Pairs()[i].first, Collision_Pairs()[i].second});
        return out;
    }
    // A pass over whatever is listed; the events it ran are forgotten. Instances left in contact
    // stay listed (the pair handler lists the second of every colliding pair).
    static void Settle() {
        HandleCollision();
        Ran().clear();
    }
    static void Moved(CInstance* instance) { Collision_MarkInstanceMoved(instance); }
    // Out of the tree and off the lists, so instances in contact stop asking in later passes.
    static void Retire(std::initializer_list<CInstance*> instances) {
        // Both steps are needed: the flag marks the instance as deleted, and the removal takes it
        // out of the collision structures.
        for (CInstance* i : instances) {
            i->m_instanceFlags |= kInstanceDeleted;
            Collision_RemoveInstance(i);
        }
    }
};

TEST_F(CollisionPairsTest, TwoListedInstancesPairOnceWithTheFirstAskerFirst) {
    CInstance* enemy = At(kEnemy, 100, 100);
    CInstance* player = At(kPlayer, 100, 100);  // marked last: asks first
    // Read before the pass, because HandleCollision raises the number by one while the stamps keep
    // the value from before.
    const int32_t pass = CollisionPassNumber;
    HandleCollision();
    EXPECT_EQ(Pairs(), (std::vector<Pair>{{player, enemy}}));
    EXPECT_EQ(player->m_collisionStamp, pass);
    EXPECT_EQ(enemy->m_collisionStamp, pass);
    EXPECT_EQ(CollisionPassNumber, pass + 1);
    EXPECT_EQ(Ran(), (std::vector<std::string>{"0:" + std::to_string(player->m_id) + ":0"}))
        << "only the player has the event";
}

TEST_F(CollisionPairsTest, BoxesThatOnlyTouchStillPair) {
    // Offsets in box widths and pixels: a box whose left edge lies on the other's right edge
    // touches it.
    struct Case {
        const char* what;
        float widths_x, pixels_x, widths_y;
        int32_t pairs;
    };
    const Case cases[] = {
        {"overlapping", 0.5f, 0, 0.5f, 1},
        {"sharing an edge", 1, 0, 0, 1},
        {"sharing a corner", 1, 0, 1, 1},
        {"two pixels apart", 1, 2, 0, 0},
    };
    float x = 100;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CInstance* enemy = At(kEnemy, x, 100);
        // The box is computed now because its width and height are read on the next line, before a
        // pass runs.
        Compute_BoundingBox(enemy, true);
        const float w = enemy->m_bbox[2] - enemy->m_bbox[0], h = enemy->m_bbox[3] - enemy->m_bbox[1];
        // For "two pixels apart" the player stands one box width plus 2 pixels to the right, which
        // leaves a gap; with 0 extra pixels the edges meet.
        CInstance* player = At(kPlayer, x + c.widths_x * w + c.pixels_x, 100 + c.widths_y * h);
        HandleCollision();
        EXPECT_EQ(Collision_PairCount(), c.pairs);
        if (c.pairs) {
            EXPECT_EQ(Pairs()[0], (Pair{player, enemy}));
        }
        Retire({enemy, player});
        // Each case moves 200 further right, away from the places used before.
        x += 200;
    }
}

TEST_F(CollisionPairsTest, EitherSidesEventOrAParentsEventIsEnough) {
    struct Case {
        const char* what;
        int32_t asker, other;
        bool pairs;
    };
    const Case cases[] = {
        {"the asker has the event", kPlayer, kEnemy, true},
        {"only the found one has it", kEnemy, kPlayer, true},
        {"aimed at the parent object", kPlayer, kDrone, true},
        {"a child asking a player", kDrone, kPlayer, true},
        {"aimed at the player from a shot", kShot, kPlayer, true},
        {"neither side", kRock, kEnemy, false},
        {"players among themselves", kPlayer, kPlayer, false},
    };
    float x = 100;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CInstance* other = At(c.other, x, 100);
        // The first instance goes through a pass alone, so that the one made next is the asker and
        // must come first in the pair.
        Settle();
        CInstance* asker = At(c.asker, x, 100);
        HandleCollision();
        const std::vector<Pair> expected = c.pairs ? std::vector<Pair>{{asker, other}} : std::vector<Pair>{};
        EXPECT_EQ(Pairs(), expected);
        Retire({asker, other});
        x += 200;
    }
}

TEST_F(CollisionPairsTest, AnUnlistedInstanceIsSecondInEveryPairItIsFoundIn) {
    CInstance* enemy = At(kEnemy, 100, 100);
    std::vector<CInstance*> players;
    for (int i = 0; i < 3; ++i) players.push_back(At(kPlayer, 100 + 4.0f * i, 100));
    Settle();
    // Only the players are marked again, so they ask before the enemy does. They do not pair among
    // themselves, as neither has an event for the other.
    for (CInstance* p : players) Moved(p);
    HandleCollision();
    // Marked last, asked first.
    EXPECT_EQ(Pairs(), (std::vector<Pair>{{players[2], enemy}, {players[1], enemy}, {players[0], enemy}}));
}

TEST_F(CollisionPairsTest, The65thPairGrowsTheBlockKeepingTheOrderAndTheBlockIsKept) {
    CInstance* enemy = At(kEnemy, 100, 100);
    std::vector<CInstance*> players;
    for (int i = 0; i < 65; ++i) players.push_back(At(kPlayer, 100, 100));
    Settle();
    for (CInstance* p : players) Moved(p);
    HandleCollision();
    ASSERT_EQ(Collision_PairCount(), 65);
    EXPECT_EQ(Collision_PairCapacity(), 128);
    for (int i = 0; i < 65; ++i) {
        // The last marked asks first, so pair 0 holds players[64] and pair 64 holds players[0].
        EXPECT_EQ(Collision_Pairs()[i].first, players[64 - i]) << i;
        EXPECT_EQ(Collision_Pairs()[i].second, enemy) << i;
    }
    const CollisionPair* block = Collision_Pairs();
    // Leaves players[0] as the one player in contact, so the next pass lists a single pair in a
    // block with room for 128.
    for (int i = 1; i < 65; ++i) Retire({players[i]});
    Moved(players[0]);
    HandleCollision();
    EXPECT_EQ(Collision_PairCount(), 1);
    EXPECT_EQ(Collision_PairCapacity(), 128) << "never shrunk";
    EXPECT_EQ(Collision_Pairs(), block) << "the same block";
}

TEST_F(CollisionPairsTest, ADeactivatedListedInstanceAsksNothingAndKeepsItsStamp) {
    CInstance* player = At(kPlayer, 100, 100);
    Settle();
    // The stamp left by the settled pass; a later pass that let this instance ask would overwrite
    // it with a higher number.
    const int32_t stamp = player->m_collisionStamp;
    Moved(player);
    player->m_instanceFlags |= kInstanceFlagDeactivated;
    HandleCollision();
    EXPECT_TRUE(Pairs().empty());
    EXPECT_EQ(player->m_collisionStamp, stamp);
    EXPECT_FALSE(player->m_pendingCollisionLink.Linked()) << "taken off the list";
    player->m_instanceFlags &= ~kInstanceFlagDeactivated;
}

TEST_F(CollisionPairsTest, TheCallbackSkipsItselfAndInstancesThatAskedThisPass) {
    CInstance* enemy = At(kEnemy, 100, 100);
    CInstance* player = At(kPlayer, 100, 100);
    // The callback is called directly from here on, outside a pass, so the list has to start
    // empty.
    Collision_ClearPairs();
    EXPECT_TRUE(Collision_PairCallback(player, player));
    // A stamp equal to the current pass number means the instance has already asked and listed its
    // own pairs. Pairing it again would list the same two twice.
    enemy->m_collisionStamp = CollisionPassNumber;
    EXPECT_TRUE(Collision_PairCallback(enemy, player));
    EXPECT_EQ(Collision_PairCount(), 0);
    // A stamp from the pass before does not count, so the pair is added. The callback receives the
    // found instance first, while the pair puts the asker first.
    enemy->m_collisionStamp = CollisionPassNumber - 1;
    EXPECT_TRUE(Collision_PairCallback(enemy, player));
    EXPECT_EQ(Pairs(), (std::vector<Pair>{{player, enemy}}));
    Collision_ClearPairs();
}

}  // namespace
