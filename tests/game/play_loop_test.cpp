// The play through the real frame loop: an enemy shot on its way in scores and fades, an enemy that
// reaches the cannon costs a life and pulses its heart, and the last life bursts the cannon into
// the explosion, which is gone within 160 frames; then the heads-up display is left alone.
#include <gtest/gtest.h>

#include <vector>

#include "play_fixture.h"
#include "run/run_frame.h"

namespace {

using game::Num;
using game::Value;
using namespace game_test;

class PlayLoop : public PlayRun {};

TEST_F(PlayLoop, EnemiesComeBulletsScoreContactsCostLivesAndTheLastOneBurstsTheCannon) {
    TESSEL_REQUIRE_DISPLAY();
    ASSERT_TRUE(StartTheGame());
    Make(kShadowObj, 0, 0);
    CInstance* gui = Make(kGuiObject, 0, 0);
    CInstance* player = Make(kPlayerObject, 128, 112);
    ASSERT_NE(gui, nullptr);
    ASSERT_NE(player, nullptr);
    ASSERT_EQ(Global(game::g_var_lives), 12);

    // Shot on the way in: 100 points, a popup, and the enemy gone 20 frames later.
    CInstance* right = Enemy(278, 112, 0);
    // Fired when the enemy is at 251: the fourth flying Step meets it at 243.
    for (int i = 0; i < 9; ++i) Run_Frame();
    ASSERT_DOUBLE_EQ(BuiltinVar(right, game::g_var_x), 251);
    Bullet(139, 112, 0, 100);
    int frames = 0;
    while (!Flag(right, game::g_var_dead) && frames < 10) {
        Run_Frame();
        ++frames;
    }
    ASSERT_TRUE(Flag(right, game::g_var_dead));
    EXPECT_EQ(Global(game::g_var_score), 100);
    ASSERT_EQ(All(kScoreObject).size(), 1u);
    for (int i = 0; i < 20; ++i) Run_Frame();
    EXPECT_TRUE(All(kEnemyObject).empty());
    EXPECT_TRUE(All(kBulletObject).empty());
    EXPECT_TRUE(All(kScoreObject).empty());

    // Reaching the cannon from below: a life, heart 2, sound 2; the enemy fades in 5 frames.
    g_sounds.clear();
    CInstance* below = Enemy(128, 200, 270);
    frames = 0;
    while (!Flag(below, game::g_var_hit) && frames < 60) {
        Run_Frame();
        ++frames;
    }
    ASSERT_TRUE(Flag(below, game::g_var_hit));
    EXPECT_EQ(Global(game::g_var_lives), 11);
    EXPECT_EQ(Sounds(), std::vector<double>{2});
    EXPECT_GT(Element(game::Read(gui, game::g_var_scale), 2), 1.2);
    EXPECT_EQ(Element(game::Read(player, game::g_var_shake), 3), 2);
    for (int i = 0; i < 5; ++i) Run_Frame();
    EXPECT_TRUE(All(kEnemyObject).empty());
    EXPECT_EQ(Global(game::g_var_lives), 11);

    // The last life: sound 6, the coming enemies fade, the cannon bursts and the burst ends.
    game::WriteGlobalReal(game::g_var_lives, 1);
    g_sounds.clear();
    CInstance* left = Enemy(0, 112, 180);
    Enemy(128, -60, 90);
    frames = 0;
    while (!Flag(left, game::g_var_hit) && frames < 60) {
        Run_Frame();
        ++frames;
    }
    ASSERT_EQ(Global(game::g_var_lives), 0);
    EXPECT_EQ(Sounds(), (std::vector<double>{2, 6}));
    for (int i = 0; i < 20; ++i) Run_Frame();
    // The one still coming faded out on its way.
    EXPECT_TRUE(All(kEnemyObject).empty());

    frames = 0;
    while (All(kExplosionObject).empty() && frames < 200) {
        Run_Frame();
        ++frames;
    }
    ASSERT_EQ(All(kExplosionObject).size(), 1u);
    EXPECT_TRUE(All(kPlayerObject).empty());
    frames = 0;
    while (!All(kExplosionObject).empty() && frames < 200) {
        Run_Frame();
        ++frames;
    }
    EXPECT_LE(frames, 160);
    EXPECT_TRUE(All(kExplosionObject).empty());
}

}  // namespace
