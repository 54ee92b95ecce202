// Objects, sprites and the collision index for the motion, index and collision suites.
#pragma once

#include <cmath>
#include <vector>

#include "core/game_header.h"
#include "draw/sprite.h"
#include "run/collision_index.h"
#include "run_test_support.h"

namespace run_test {

// The values are positions in the list that SetUp loads, so the two must change together.
enum TestObject : int32_t { kSolid = 0, kPlain = 1, kWithEvents = 2 };

class CollisionTest : public RunTest {
protected:
    void SetUp() override {
        RunTest::SetUp();
        pack::ObjectRecord solid = Object("oWall");
        solid.solid = true;
        ASSERT_EQ(LoadObjects({solid, Object("oPlain"), Object("oBullet")}), "");
        // The records carry no collision handler, so the flag is set by hand.
        Object_Data(kWithEvents)->m_flags |= kObjectHasCollisions;
        CollisionCompatibilityMode = false;
        Sprite_ClearForTest();
        square_ = Square(32, 32, 16, 16);
        squareIndex_ = Sprite_AddForTest(&square_);
    }
    void TearDown() override {
        // Instances are torn down while the tree still exists; only then is it deleted, and the
        // pointer cleared for the next test.
        RunTest::TearDown();
        delete g_CollisionTree;
        g_CollisionTree = nullptr;
        CollisionTreeHoldsAll = false;
        CollisionCompatibilityMode = false;
        Sprite_ClearForTest();
    }

    static CSprite Square(int32_t w, int32_t h, int32_t ox, int32_t oy) {
        CSprite s;
        s.m_preciseMasks = false;
        s.m_frameCount = 1;
        s.m_width = w;
        s.m_height = h;
        // The right and bottom edges are inclusive, so a width of 32 gives 31. With origin 16, an
        // instance at 100 covers 84..115 in whole pixels and 84..116 otherwise.
        s.m_bboxRight = static_cast<float>(w - 1);
        s.m_bboxBottom = static_cast<float>(h - 1);
        s.m_xOrigin = ox;
        s.m_yOrigin = oy;
        return s;
    }

    // An instance of the object at (x, y) showing the 32 x 32 square.
    CInstance* At(int32_t object, float x, float y) {
        // Ids count up from 100001, below the higher ids that tests pick by hand.
        CInstance* i = Make(object, next_id_++, x, y);
        i->SetSprite(squareIndex_);
        return i;
    }

    // The instances the index finds in a box.
    static std::vector<CInstance*> Found(float x1, float y1, float x2, float y2) {
        std::vector<CInstance*> found;
        if (!g_CollisionTree) return found;
        g_CollisionTree->Search(
            {x1, y1, x2, y2}, nullptr,
            [](CInstance* i, void* out) {
                // The callback captures nothing, so the vector reaches it through the void
                // pointer.
                static_cast<std::vector<CInstance*>*>(out)->push_back(i);
                return true;
            },
            &found);
        return found;
    }

    CSprite square_;
    int32_t squareIndex_ = 0;
    int32_t next_id_ = 100001;
};

}  // namespace run_test
