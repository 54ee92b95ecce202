// Sequence playback over the real run loop: a started room with a layer, sequences built through
// the track and keyframe classes, sequence elements instantiated by the layer code, and the
// update the frame loop runs.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/console.h"
#include "core/timing.h"
#include "draw/sprite.h"
#include "room/layer.h"
#include "room/layer_manager.h"
#include "room/room_install.h"
#include "run/run_loop_fixture.h"
#include "seq/seq_install.h"
#include "seq/seq_method_support.h"
#include "seq/sequence_instance.h"
#include "seq/sequence_manager.h"
#include "seq/sequence_track.h"
#include "seq/track_eval_node.h"

namespace seq_test {

class PlaybackTest : public run_loop_test::RunLoopTest {
protected:
    void SetUp() override {
        RunLoopTest::SetUp();
        Room_InstallSequenceHooks();
        Seq_InstallHooks();
        GameTimer.SetFPS(60);
        MethodLog().clear();
    }
    void TearDown() override {
        // Unpinned while the collector is still there; the methods go with the sequences.
        Method_ReleaseSharedPrototype();
        MethodLog().clear();
        // The pending lists are roots: the final collection must find them empty.
        CSequenceManager::ClearPendingForUpdate();
        CSequenceManager::ClearSpriteMessages();
        RunLoopTest::TearDown();
        Sequence_FreeAll();
        GameTimer = CFrameTimer{};
        sprites_.clear();
    }

    // Objects "o0" … (the first `count`) and a started room with one layer.
    void StartRoom(std::vector<pack::ObjectRecord> objects = {}) {
        if (objects.empty())
            for (int i = 0; i < 4; ++i) objects.push_back(run_test::Object("o" + std::to_string(i)));
        LoadObjectList(objects);
        pack::RoomRecord r;
        r.name = "r";
        LoadRooms({r});
        Start();
        ASSERT_NE(Run_Room, nullptr);
        layer_ = CLayerManager::AddLayer(Run_Room, 0, "L");
    }

    static CSequence* NewSequence(float length, float speed = 30, int32_t type = 0, int32_t loop = 0) {
        CSequence* s = CSequenceManager::NewSequence();
        s->m_length = length;
        s->m_playbackSpeed = speed;
        s->m_playbackSpeedType = type;
        s->m_loopMode = loop;
        return s;
    }

    // A track at the end of the sequence's list, or of the parent's sub-tracks.
    static CSequenceBaseTrack* AddTrack(CSequence* s, int32_t type) {
        CSequenceBaseTrack* t = Track_Create(type);
        if (s->m_tracksLast) {
            s->m_tracksLast->m_next = t;
            t->m_previous = s->m_tracksLast;
        } else {
            s->m_tracksFirst = t;
        }
        s->m_tracksLast = t;
        return t;
    }
    static CSequenceBaseTrack* AddChild(CSequenceBaseTrack* parent, int32_t type, int32_t sub_type = 0) {
        CSequenceBaseTrack* t = Track_Create(type);
        t->m_subType = sub_type;
        t->m_parent = parent;
        if (parent->m_subTracksLast) {
            parent->m_subTracksLast->m_next = t;
            t->m_previous = parent->m_subTracksLast;
        } else {
            parent->m_subTracksFirst = t;
        }
        parent->m_subTracksLast = t;
        return t;
    }

    // One keyframe of the track's key kind with one key per setter.
    template <typename K, typename Set>
    static void AddKey(CSequenceBaseTrack* track, float frame, float length, Set set, bool stretch = false,
                       int channels = 1) {
        auto* store = static_cast<CKeyFrameStore<K*>*>(track->GetKeyframeStore());
        auto* map = new typename Keyframe<K*>::ChannelMap(1);
        for (int c = 0; c < channels; ++c) {
            auto* key = new K;
            key->m_channel = c;
            set(key, c);
            map->Insert(c, key);
        }
        ASSERT_TRUE(store->AddKeyframe(stretch, map, frame, length));
    }
    // A real parameter sub-track holding one value per channel from frame 0 on.
    static void AddReal(CSequenceBaseTrack* parent, int32_t sub_type, std::vector<float> values) {
        CSequenceBaseTrack* t = AddChild(parent, kTrackReal, sub_type);
        AddKey<CRealTrackKey>(
            t, 0, 1, [values](CRealTrackKey* k, int c) { k->m_value = values[static_cast<size_t>(c)]; }, true,
            static_cast<int>(values.size()));
    }
    static void AddColour(CSequenceBaseTrack* parent, int32_t sub_type, uint32_t colour) {
        CSequenceBaseTrack* t = AddChild(parent, kTrackColour, sub_type);
        AddKey<CColorTrackKey>(
            t, 0, 1, [colour](CColorTrackKey* k, int) { k->m_colour = colour; }, true);
    }
    static void AddInstanceKey(CSequenceBaseTrack* track, float frame, float length, int32_t object) {
        AddKey<CInstanceTrackKey>(track, frame, length,
                                  [object](CInstanceTrackKey* k, int) { k->m_objectIndex = object; });
    }

    CLayerSequenceElement* Place(CSequence* s) {
        CLayerSequenceElement* e = CLayerManager::NewSequenceElement();
        e->m_sequenceIndex = s->m_id;
        CLayerManager::AddElement(Run_Room, layer_, e, false);
        CLayerManager::InstantiateElement(Run_Room, layer_, e);
        return e;
    }
    static CSequenceInstance* Instance(const CLayerSequenceElement* e) {
        return CSequenceManager::GetInstance(e->m_instanceIndex);
    }
    static void Update() { CSequenceManager::UpdateSequences(Run_Room); }

    // The live instances of an object, in the room's active order.
    static std::vector<CInstance*> InstancesOf(int32_t object) {
        std::vector<CInstance*> out;
        for (CInstance* i = Run_Room->m_active.first; i; i = i->m_roomNext)
            if (i->m_objectIndex == object && !(i->m_instanceFlags & kInstanceDeleted)) out.push_back(i);
        return out;
    }
    static std::vector<TrackEvalNode*> Nodes(TrackEvalNode* first) {
        std::vector<TrackEvalNode*> out;
        for (TrackEvalNode* n = first; n; n = n->m_next) out.push_back(n);
        return out;
    }

    int32_t AddSpriteWithOrigin(int32_t x, int32_t y) {
        auto sprite = std::make_unique<CSprite>();
        sprite->m_frameCount = 1;
        sprite->m_width = sprite->m_height = 16;
        sprite->m_xOrigin = x;
        sprite->m_yOrigin = y;
        sprites_.push_back(std::move(sprite));
        return Sprite_AddForTest(sprites_.back().get());
    }

    CLayer* layer_ = nullptr;
    std::vector<std::unique_ptr<CSprite>> sprites_;
};

}  // namespace seq_test
