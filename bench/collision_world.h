// The world the collision benchmarks share: two objects whose Collision events name each other,
// and n instances of a 32 x 32 box sprite spread over a square room, entered into the collision
// tree.
#pragma once

#include <random>
#include <string>
#include <vector>

#include "bench_objects.h"
#include "core/code_object.h"
#include "core/gc_collector.h"
#include "core/memory_manager.h"
#include "core/mutex.h"
#include "draw/sprite.h"
#include "room/room.h"
#include "run/collision_index.h"
#include "run/instance.h"
#include "run/object.h"
#include "run/object_chunk.h"
#include "run/run_install.h"

// Sets up a complete small game world for timing collisions and takes it down again. The
// constructor starts the runtime on first use, then loads two objects that share the one handler,
// adds a single sprite, and fills the room before building the tree. Object, code, sprite and tree
// state is global, so one world must be destroyed before the next is made.
struct CollisionWorld {
    CRoom room;
    CSprite square;
    std::vector<uint8_t> bytes;
    std::vector<CInstance*> instances;

    // `handler` runs every Collision event.
    CollisionWorld(int64_t n, CompiledEventFunction handler, float room_size) {
        static bool ready = false;
        if (!ready) {
            MemoryManager_Init();
            RefStringLock_Init();
            GC_CreateGlobals(1, 1);
            Run_InstallHooks();
            ready = true;
        }
        GC_State().enabled = false;
        static GameCodeScriptEntry table[1];
        table[0] = {"tsk_collision", reinterpret_cast<void*>(handler), nullptr};
        GameCode_SetScriptTable(table, 1);
        Code_InitTable(1);
        Code_Add(0, 0);
        pack::ObjectRecord a, b;
        a.name = "oShip";
        b.name = "oRock";
        a.events.resize(kEventCollision + 1);
        b.events.resize(kEventCollision + 1);
        // The first number is the other object's index: oShip is object 0 and names 1, oRock is
        // object 1 and names 0.
        a.events[kEventCollision].push_back({1, {0}});
        b.events[kEventCollision].push_back({0, {0}});
        Bench_LoadObjects({a, b}, &bytes);
        Object_BuildEventLists();
        Sprite_ClearForTest();
        // One frame whose box is its mask.
        square.m_preciseMasks = false;
        square.m_frameCount = 1;
        square.m_width = square.m_height = 32;
        // Edges are inclusive: 0 to 31 covers the 32 pixels of the width.
        square.m_bboxRight = square.m_bboxBottom = 31;
        const int32_t sprite = Sprite_AddForTest(&square);
        Run_Room = &room;
        std::mt19937 random(42);
        // Subtracting 32 keeps each box inside the room, so room_size must be at least 32.
        std::uniform_real_distribution<float> at(0, room_size - 32);
        for (int64_t i = 0; i < n; ++i) {
            const int32_t id = 100001 + static_cast<int32_t>(i);
            auto* instance = new CInstance(at(random), at(random), id, static_cast<int32_t>(i & 1), true);
            instance->SetId(id, true);
            instance->SetSprite(sprite);
            room.InsertActiveByDepth(instance);
            instances.push_back(instance);
        }
        // Built once, after the last insertion, so that it sees all n instances.
        Collision_RebuildTree(true);
    }
    ~CollisionWorld() {
        InstanceIdMap_DeleteAll();
        Run_Room = nullptr;
        delete g_CollisionTree;
        // Cleared after the delete so that no later world meets the freed tree.
        g_CollisionTree = nullptr;
        CollisionTreeHoldsAll = false;
        Object_FreeAll();
        Code_DestroyTable();
        Sprite_ClearForTest();
    }
    CollisionWorld(const CollisionWorld&) = delete;
    CollisionWorld& operator=(const CollisionWorld&) = delete;
};
