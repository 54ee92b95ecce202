// Sequence elements drawn from evaluated nodes built by hand: the element's placement and the
// sequence origin, the walk that pairs tracks with nodes, graphic frames and colours, clip masks
// through the stencil, the instances of instance tracks, and text tracks with their frames.
#include <gtest/gtest.h>

#include <GL/gl.h>

#include <string>
#include <vector>

#include "core/runtime_error.h"
#include "draw/draw_state.h"
#include "draw/text.h"
#include "gfx/gl_backend.h"
#include "gfx/gpu_state.h"
#include "gfx/hooks.h"
#include "room/room_draw_sequence.h"
#include "room_draw_fixture.h"
#include "seq/keyframe_store.h"
#include "seq/sequence_instance.h"
#include "seq/sequence_manager.h"
#include "seq/sequence_track.h"
#include "seq/track_eval.h"
#include "seq/track_eval_node.h"

namespace {

using namespace room_draw_test;

// Builds sequences, tracks and hand-made evaluated nodes, draws them through a sequence element,
// and checks the pixels, the render states or the log of draw events. The helpers stack up:
// AddTrack or AddChild links a track, AddKey fills its store, Node and Chain shape the node tree,
// Play ties both to an instance and an element, and Draw renders it for the pixel readers. Nodes
// are matched to tracks by position, so a node list has to follow the order of the tracks that
// take one. Much of the state touched is global (matrices, stencil levels, track path, error
// flags), so tests also check that a draw hands it back.
class SequenceDrawTest : public RoomDrawTest {
protected:
    void SetUp() override {
        RoomDrawTest::SetUp();
        // A return or skip inside the base SetUp does not end this one. Without the guard a
        // skipped run, or one whose set-up failed, would go on to add a layer to a room that may
        // not be ready.
        if (IsSkipped() || HasFatalFailure()) return;
        layer_ = CLayerManager::AddLayer(&room_, 0, "sequences");
        GameTimer.SetFPS(60);
    }
    // Replaces the overlay hooks with ones that do nothing, since a test may have left a hook that
    // writes to its own static list. The timer goes back to a default one, which undoes the SetFPS
    // of SetUp.
    void TearDown() override {
        DebugOverlay_BeginMarker = [](uint32_t, const char*) {};
        DebugOverlay_EndMarker = [] {};
        GameTimer = CFrameTimer{};
        RoomDrawTest::TearDown();
    }

    // The defaults matter to the frame arithmetic in the tests: 60 frames long at speed 30 with
    // type 0, so a sprite speed of 15 per second advances half a frame per sequence frame.
    static CSequence* NewSequence(float length = 60, float speed = 30, int32_t type = 0) {
        CSequence* s = CSequenceManager::NewSequence();
        s->m_length = length;
        s->m_playbackSpeed = speed;
        s->m_playbackSpeedType = type;
        return s;
    }
    // Links a track at the end of a doubly linked list. The ends are passed by reference, because
    // the first track of an empty list has to set both of them; later ones change just the last.
    template <typename Owner>
    static CSequenceBaseTrack* Append(Owner*& first, Owner*& last, CSequenceBaseTrack* t) {
        if (last) {
            last->m_next = t;
            t->m_previous = last;
        } else {
            first = t;
        }
        last = t;
        return t;
    }
    static CSequenceBaseTrack* AddTrack(CSequence* s, int32_t type) {
        return Append(s->m_tracksFirst, s->m_tracksLast, Track_Create(type));
    }
    static CSequenceBaseTrack* AddChild(CSequenceBaseTrack* parent, int32_t type) {
        CSequenceBaseTrack* t = Append(parent->m_subTracksFirst, parent->m_subTracksLast, Track_Create(type));
        // Append links siblings only, so the way up to the parent is set here.
        t->m_parent = parent;
        return t;
    }
    // Adds one keyframe made of `channels` keys, calling set once per key with the key and its
    // channel number. The cast to the store type is unchecked, so K must be the key class that
    // belongs to the track's type. ASSERT_TRUE leaves this helper alone on failure; the calling
    // test runs on.
    template <typename K, typename Set>
    static void AddKey(CSequenceBaseTrack* track, float frame, float length, Set set, int channels = 1) {
        auto* store = static_cast<CKeyFrameStore<K*>*>(track->GetKeyframeStore());
        // The keyframe takes a map from channel to key, even when there is a single channel 0.
        auto* map = new typename Keyframe<K*>::ChannelMap(1);
        for (int c = 0; c < channels; ++c) {
            auto* key = new K;
            key->m_channel = c;
            set(key, c);
            map->Insert(c, key);
        }
        ASSERT_TRUE(store->AddKeyframe(false, map, frame, length));
    }
    static void ShowSprite(CSequenceBaseTrack* graphic, int32_t sprite, float frame = 0, float length = 60) {
        AddKey<CGraphicTrackKey>(graphic, frame, length,
                                 [sprite](CGraphicTrackKey* k, int) { k->m_spriteIndex = sprite; });
    }
    // A node moving its content by (x, y), with `children` as its sub-nodes.
    static TrackEvalNode* Node(float x = 0, float y = 0, std::vector<TrackEvalNode*> children = {}) {
        auto* n = new TrackEvalNode;
        // The translation sits in row 3 of the matrix, so the rest must be the identity for the
        // node to move its content without scaling or turning it.
        SeqMatrix_Identity(n->m_matrix);
        n->m_matrix.m[3][0] = x;
        n->m_matrix.m[3][1] = y;
        n->m_firstChild = Chain(children);
        return n;
    }
    // Links the nodes in the order given and returns the head, or null for an empty list. A node
    // can sit in one chain at a time, as its m_next is overwritten here.
    static TrackEvalNode* Chain(const std::vector<TrackEvalNode*>& nodes) {
        for (size_t i = 0; i + 1 < nodes.size(); ++i) nodes[i]->m_next = nodes[i + 1];
        return nodes.empty() ? nullptr : nodes[0];
    }
    // Makes a playing instance of the sequence with the given root nodes and puts an element for
    // it on the layer. The nodes are set by hand, so the head position does not produce them; it
    // still decides which keys are found at draw time.
    CLayerSequenceElement* Play(CSequence* s, std::vector<TrackEvalNode*> nodes, float head = 0) {
        CSequenceInstance* i = CSequenceManager::CreateInstance();
        i->m_sequenceIndex = s->m_id;
        i->m_rootNodes = Chain(nodes);
        // Both positions get the same value, so the instance looks as if it had not moved since
        // the previous step.
        i->m_headPosition = i->m_headPositionPrevious = head;
        CLayerSequenceElement* e = CLayerManager::NewSequenceElement();
        e->m_sequenceIndex = s->m_id;
        e->m_instanceIndex = i->m_index;
        CLayerManager::AddElement(&room_, layer_, e, false);
        return e;
    }
    void Draw(CLayerSequenceElement* e) {
        Graphics_Clear(0, 0, 3, 1.0f);
        Layer_DrawSequenceElement(kRect, layer_, e);
        // Drawing is batched, so the flush has to come before a test reads pixels back.
        Graphics_FlushBatch();
    }
    static Matrix4x4 World() {
        Matrix4x4 m;
        Graphics_GetMatrix(kMatrixWorld, &m);
        return m;
    }
    // Compares exactly, with no tolerance: a restored matrix must hold the values it had, and one
    // worked back through an inverse could differ in the last digits.
    static bool Same(const Matrix4x4& a, const Matrix4x4& b) {
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 4; ++c)
                if (a.m[r][c] != b.m[r][c]) return false;
        return true;
    }
    // Where frame `frame` of FrameSprite shows in the rows at y: the first and last x, -1 when not.
    static std::pair<int, int> Span(int y, int frame = 0) {
        // Only the outermost matches in the row are kept, so a hole between them does not show in
        // the result. A row without the frame gives {-1, -1}.
        int first = -1, last = -1;
        for (int x = 0; x < kWidth; ++x)
            if (FrameAt(x, y) == frame) {
                if (first < 0) first = x;
                last = x;
            }
        return {first, last};
    }

    // Set by SetUp and null until then; the elements of Play and the instances of the tests are
    // put on it.
    CLayer* layer_ = nullptr;
    static const ViewBounds kRect;
};
const ViewBounds SequenceDrawTest::kRect = {0, 0, 320, 240};

TEST_F(SequenceDrawTest, TheElementPlacesTheSequenceAfterItsOriginAndRestoresTheWorld) {
    FrameSprite frames;
    CSequence* s = NewSequence();
    // The origin is taken off before the element's scale: (0 - 10) * 2 + 100 = 80. Taking it off
    // after the scale would put the left edge at 0 * 2 - 10 + 100 = 90.
    s->m_xOrigin = s->m_yOrigin = 10;
    ShowSprite(AddTrack(s, kTrackGraphic), frames.index);
    CLayerSequenceElement* e = Play(s, {Node()});
    e->m_x = 100, e->m_y = 50;
    e->m_scaleX = e->m_scaleY = 2;
    const Matrix4x4 before = World();
    Draw(e);
    // 0..8 shifted by -10, doubled, moved by (100, 50): 80..96 and 30..46.
    EXPECT_EQ(Span(38), std::make_pair(80, 95));
    // Row 30 is the first one covered, and rows 29 and 46 lie just outside, so the three probes
    // pin the top and bottom edges.
    EXPECT_EQ(FrameAt(88, 30), 0);
    EXPECT_EQ(FrameAt(88, 29), -1);
    EXPECT_EQ(FrameAt(88, 46), -1);
    EXPECT_TRUE(Same(World(), before));
    EXPECT_EQ(TrackPath_Depth(), 0);

    // In place, with nothing to compose, the world matrix is not touched at all.
    CLayerSequenceElement* plain = Play(NewSequence(), {});
    CSequenceManager::GetInstance(plain->m_instanceIndex)->m_rootNodes = Node();
    // Comparing matrices would miss a call that sets the world to the value it already has. The
    // stamp is compared instead, to show that no set took place.
    const int stamp = Graphics_GetMatrixStamp();
    Draw(plain);
    EXPECT_EQ(Graphics_GetMatrixStamp(), stamp);
}

TEST_F(SequenceDrawTest, TracksTakeNodesInTurnSkippingParameterAndDisabledTracks) {
    FrameSprite frames;
    CSequence* s = NewSequence();
    // Neither this track nor the disabled one takes a node. If one of them did, the three nodes
    // would be used up before the group, which would then have none left.
    AddTrack(s, kTrackReal);
    CSequenceBaseTrack* disabled = AddTrack(s, kTrackGraphic);
    disabled->SetTag(new TagDisable);
    ShowSprite(disabled, frames.index);
    // Takes Node(100) although nothing of it is drawn. Were it skipped like the disabled one, the
    // group would be paired with Node(200), which has no child.
    CSequenceBaseTrack* invisible = AddTrack(s, kTrackGraphic);
    invisible->SetTag(new TagInvisible);
    ShowSprite(invisible, frames.index);
    AddTrack(s, kTrackClipMaskSubject);  // drawn only by a clip mask, but it has its node
    CSequenceBaseTrack* shown = AddTrack(s, kTrackGroup);
    ShowSprite(AddChild(shown, kTrackGraphic), frames.index);
    // The group's node moves by 40, its child's by 20 more.
    Draw(Play(s, {Node(100), Node(200), Node(40, 0, {Node(20)})}));
    // The moves add up down the tree, 40 + 20 = 60, and the frame is 8 pixels wide, so it covers
    // 60..67. A start at 100 or 200 would mean that a node went to the wrong track.
    EXPECT_EQ(Span(4), std::make_pair(60, 67));
}

TEST_F(SequenceDrawTest, GraphicFramesFollowTheKeyTimeTheRateAndTheOverrides) {
    FrameSprite frames;
    struct Case {
        const char* what;
        float head;
        float spriteSpeed;
        int32_t spriteType;
        uint8_t flags;
        float override_;
        int frame;
    };
    // The frame is the time times the sprite's rate, truncated and wrapped over 4 frames. Head 6.7
    // at speed 0 gives 6, then 2; head 6 at 15 per second gives 6 * 15 / 30 = 3; head 3 at 2 per
    // game frame gives 6, then 2. The time override 5 wraps to 1, while image indices are clamped:
    // 9 becomes 3 and -2 becomes 0.
    const Case cases[] = {
        {"speed 0: trunc(k) wrapped", 6.7f, 0, 0, 0, 0, 2},
        {"per second: 15 over the sequence's 30", 6, 15, 0, 0, 0, 3},
        {"per game frame: not divided", 3, 2, 1, 0, 0, 2},
        {"frame time override", 0, 0, 0, TrackEvalNode::kImageSpeedSet, 5, 1},
        {"image index clamped high", 0, 0, 0, TrackEvalNode::kImageIndexSet, 9, 3},
        {"image index clamped low", 0, 0, 0, TrackEvalNode::kImageIndexSet, -2, 0},
        {"the last key still at the length", 60, 0, 0, 0, 0, 0},
        {"before the key: nothing", 0.5f, 0, 0, 0, 0, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        frames.sprite.m_playbackSpeed = c.spriteSpeed;
        frames.sprite.m_playbackSpeedType = c.spriteType;
        CSequence* s = NewSequence();
        CSequenceBaseTrack* graphic = AddTrack(s, kTrackGraphic);
        // One key from 1 to 60 (the sequence's end); the before-key case sits in front of it.
        ShowSprite(graphic, frames.index, c.head == 0.5f ? 1 : 0, 60);
        TrackEvalNode* n = Node(10, 10);
        n->m_flags = c.flags;
        // Values are filled in whether or not their flag is set, so the cases also show that the
        // flags decide. In the time override case both fields hold 5: read as a time it shows
        // frame 1, read as an image index it would show 3.
        n->m_imageOffset = c.flags == TrackEvalNode::kImageSpeedSet ? c.override_ : -1;
        n->m_imageIndex = c.override_;
        Draw(Play(s, {n}, c.head));
        EXPECT_EQ(FrameAt(12, 12), c.frame);
    }
    // A sprite with its own sequence shows what that sequence's sprite-frames track gives at the
    // time brought into its range: here 6 loops to 2 in a sequence of 4 frames.
    frames.sprite.m_playbackSpeed = 0;
    // The keys run backwards (3 - f) to tell the two routes apart: time 6 loops to 2, whose key
    // shows image 1, while wrapping 6 over the sprite's own frames would show 2.
    CSequence* own = NewSequence(4);
    own->m_loopMode = CSequence::kLoop;
    CSequenceBaseTrack* shown = AddTrack(own, kTrackSpriteFrames);
    for (int f = 0; f < 4; ++f)
        AddKey<CSpriteFramesTrackKey>(shown, static_cast<float>(f), 1,
                                      [f](CSpriteFramesTrackKey* k, int) { k->m_imageIndex = 3 - f; });
    frames.sprite.m_sequence = own;
    CSequence* s = NewSequence();
    ShowSprite(AddTrack(s, kTrackGraphic), frames.index);
    Draw(Play(s, {Node(10, 10)}, 6));
    EXPECT_EQ(FrameAt(12, 12), 1);
    // The cases below reuse this sprite and test its plain frame count, so the sequence has to be
    // taken off first.
    frames.sprite.m_sequence = nullptr;

    // A one-frame sprite shows frame 0 whatever the time; no frames draws nothing.
    for (int32_t count : {1, 0}) {
        // With one frame, time 7 must still show frame 0. With none there is nothing to wrap over,
        // and the draw has to leave the pixel empty.
        frames.sprite.m_frameCount = count;
        CSequence* s = NewSequence();
        ShowSprite(AddTrack(s, kTrackGraphic), frames.index);
        Draw(Play(s, {Node(10, 10)}, 7));
        EXPECT_EQ(FrameAt(12, 12), count == 1 ? 0 : -1) << count << " frames";
    }
    frames.sprite.m_frameCount = 4;
}

TEST_F(SequenceDrawTest, ColoursMultiplyAndAddOnTheElementColourWithAlphaClamped) {
    FrameSprite frames;
    CSequence* s = NewSequence();
    ShowSprite(AddTrack(s, kTrackGraphic), frames.index);
    TrackEvalNode* n = Node(10, 10);
    n->m_imageIndex = 3;  // white
    n->m_flags = TrackEvalNode::kImageIndexSet;
    // Half of 255 is 127.5, which is cut to 127, hence 0x7F in the three channels of the white
    // frame.
    for (int i = 0; i < 3; ++i) n->m_colourMultiply[i] = 0.5f;
    n->m_colourMultiply[3] = 4;  // alpha above 1 is 1
    CLayerSequenceElement* e = Play(s, {n});
    e->m_colour = 0xFFFFFF;
    Draw(e);
    EXPECT_EQ(Pixel(12, 12), 0x7F7F7Fu);
    n->m_colourAdd[1] = 0.5f;  // green back to full
    n->m_colourAdd[2] = -1;    // blue below 0 is 0
    // The same element is drawn again without a new Play, as the draw reads the node's colours
    // afresh. Green is 0.5 + 0.5 = 1 and blue 0.5 - 1 = -0.5, held at 0; blue is the highest byte
    // of the pixel value, red the lowest.
    Draw(e);
    EXPECT_EQ(Pixel(12, 12), 0x00FF7Fu);
}

TEST_F(SequenceDrawTest, AClipMaskShowsItsSubjectOnlyInsideTheMaskAndRestoresTheStates) {
    FrameSprite frames;
    CSequence* s = NewSequence();
    CSequenceBaseTrack* clip = AddTrack(s, kTrackClipMask);
    // The clip track has a mask child and a subject child, each with a graphic below it. The node
    // tree further down has the same shape, one node per track.
    ShowSprite(AddChild(AddChild(clip, kTrackClipMaskMask), kTrackGraphic), frames.index);
    ShowSprite(AddChild(AddChild(clip, kTrackClipMaskSubject), kTrackGraphic), frames.index);
    // Mask over 40..48, subject over 44..52.
    TrackEvalNode* mask = Node(0, 0, {Node(40, 40)});
    TrackEvalNode* subject = Node(0, 0, {Node(44, 40)});
    const int states[] = {kRenderStencilRef,      kRenderStencilEnable,    kRenderStencilFunc,
                          kRenderStencilPass,     kRenderColorWriteEnable, kRenderZWriteEnable,
                          kRenderAlphaTestEnable, kRenderAlphaTestRef,     kRenderAlphaTestFunc};
    std::vector<uint32_t> before;
    // Records the values before drawing, because the test asks for a return to whatever the caller
    // had and not to fixed defaults.
    for (int state : states) before.push_back(GPUState::GetRenderState(state));
    Draw(Play(s, {Node(0, 0, {mask, subject})}));
    // Columns 40..43 belong to the mask alone and would start the span at 40 if it wrote colour.
    // Columns 48..51 belong to the subject alone and would end it at 51 if the stencil let them
    // through.
    EXPECT_EQ(Span(42), std::make_pair(44, 47)) << "the subject inside the mask; the mask itself unseen";
    for (size_t i = 0; i < std::size(states); ++i)
        EXPECT_EQ(GPUState::GetRenderState(states[i]), before[i]) << "state " << states[i];
    EXPECT_EQ(SequenceClip_LevelCount(), 0);
}

TEST_F(SequenceDrawTest, ClipLevelsSetTheirStatesAndCloseNewestFirst) {
    // Sets distinct starting values, such as 33 for the stencil reference and 9 for the alpha
    // reference, so that a state put back from the caller cannot be confused with one the clip
    // code sets itself.
    GPUState::SetRenderState(kRenderColorWriteEnable, 15);
    GPUState::SetRenderState(kRenderZWriteEnable, 1);
    GPUState::SetRenderState(kRenderAlphaTestEnable, 0);
    GPUState::SetRenderState(kRenderAlphaTestRef, 9);
    GPUState::SetRenderState(kRenderAlphaTestFunc, 7);
    GPUState::SetRenderState(kRenderStencilRef, 33);
    auto state = [](int s) { return GPUState::GetRenderState(s); };
    // Opening a level turns the stencil on with the level's number as reference and shuts off
    // colour and depth writes, so a mask drawn next leaves its mark in the stencil alone.
    SequenceClip_OpenLevel();
    EXPECT_EQ(state(kRenderStencilEnable), 1u);
    EXPECT_EQ(state(kRenderStencilRef), 1u);
    EXPECT_EQ(state(kRenderStencilFunc), 5u);
    EXPECT_EQ(state(kRenderStencilPass), 3u);
    EXPECT_EQ(state(kRenderColorWriteEnable), 0u);
    EXPECT_EQ(state(kRenderZWriteEnable), 0u);
    SequenceClip_MaskStates();
    EXPECT_EQ(state(kRenderAlphaTestEnable), 1u);
    EXPECT_EQ(state(kRenderAlphaTestRef), 0u);
    EXPECT_EQ(state(kRenderAlphaTestFunc), 5u);
    // The subject has to be seen, so at level one the colour, depth and alpha test states return
    // to the caller's values from the top of the test.
    SequenceClip_SubjectStates();
    EXPECT_EQ(state(kRenderStencilPass), 7u);
    EXPECT_EQ(state(kRenderStencilFunc), 4u) << "one level";
    EXPECT_EQ(state(kRenderColorWriteEnable), 15u);
    EXPECT_EQ(state(kRenderZWriteEnable), 1u);
    EXPECT_EQ(state(kRenderAlphaTestEnable), 0u);
    EXPECT_EQ(state(kRenderAlphaTestRef), 9u);
    EXPECT_EQ(state(kRenderAlphaTestFunc), 7u);
    // Removing the mask's marks means drawing again without being seen, so colour writes go off
    // and the alpha test comes back on.
    SequenceClip_ClearStates();
    EXPECT_EQ(state(kRenderStencilPass), 2u);
    EXPECT_EQ(state(kRenderStencilFunc), 3u);
    EXPECT_EQ(state(kRenderColorWriteEnable), 0u);
    EXPECT_EQ(state(kRenderAlphaTestEnable), 1u);

    SequenceClip_OpenLevel();
    EXPECT_EQ(state(kRenderStencilRef), 2u);
    // This level was opened after SequenceClip_ClearStates had switched colour writes off, and its
    // subject states give that 0 back, where level one got 15.
    SequenceClip_SubjectStates();
    EXPECT_EQ(state(kRenderStencilFunc), 3u) << "deeper levels test equal";
    EXPECT_EQ(state(kRenderColorWriteEnable), 0u);
    SequenceClip_OpenLevel();
    EXPECT_EQ(state(kRenderStencilRef), 3u);
    // Each close gives the enclosing level its own block back.
    SequenceClip_CloseLevel();
    EXPECT_EQ(state(kRenderStencilRef), 2u);
    SequenceClip_CloseLevel();
    EXPECT_EQ(state(kRenderStencilRef), 1u);
    SequenceClip_CloseLevel();
    // The last close must reach the caller's own values: reference 33 and the stencil off, not the
    // state of a level.
    EXPECT_EQ(state(kRenderStencilRef), 33u);
    EXPECT_EQ(state(kRenderStencilEnable), 0u);
    EXPECT_EQ(state(kRenderColorWriteEnable), 15u);
    EXPECT_EQ(state(kRenderAlphaTestRef), 9u);
    EXPECT_EQ(SequenceClip_LevelCount(), 0);
}

TEST_F(SequenceDrawTest, InstanceTracksDrawTheInstanceBoundToTheirOwnPlace) {
    LoadObjects({{0}, {0}, {}});
    CSequence* inner = NewSequence();
    // The key names object 2, while the instances bound below are made from objects 0 and 1, so
    // what gets drawn follows the binding and not the key.
    AddKey<CInstanceTrackKey>(AddTrack(inner, kTrackInstance), 0, 60,
                              [](CInstanceTrackKey* k, int) { k->m_objectIndex = 2; });
    CSequence* outer = NewSequence();
    // Two tracks play the same inner sequence, so the single instance track inside it is reached
    // twice. It is the path through first or second that tells the two places apart.
    CSequenceBaseTrack* first = AddTrack(outer, kTrackSequence);
    CSequenceBaseTrack* second = AddTrack(outer, kTrackSequence);
    for (CSequenceBaseTrack* t : {first, second})
        AddKey<CSequenceTrackKey>(t, 0, 60,
                                  [inner](CSequenceTrackKey* k, int) { k->m_sequenceIndex = inner->m_id; });
    CInstance* a = room_.CreateInstanceLayer(layer_, 0, 0, 0);
    CInstance* b = room_.CreateInstanceLayer(layer_, 1, 0, 0);
    CInstance* hidden = room_.CreateInstanceLayer(layer_, 1, 0, 0);
    CLayerSequenceElement* e = Play(outer, {Node(0, 0, {Node()}), Node(0, 0, {Node()})}, 5);
    CSequenceInstance* instance = CSequenceManager::GetInstance(e->m_instanceIndex);
    {
        // The binding is stored under the current track path, so the path must begin at the outer
        // sequence while the tracks are bound. The scope closes before the draw, which builds its
        // own path.
        const TrackPathScope at(outer);
        instance->BindInstanceTracks(first, -3, a->m_id, layer_->m_id);
        instance->BindInstanceTracks(second, -3, b->m_id, layer_->m_id);
    }
    // Static, so that the handler can write to it without a capture.
    static Matrix4x4 world;
    EventAction() = [](CInstance*, int) { Graphics_GetMatrix(kMatrixWorld, &world); };
    e->m_x = 30;
    Draw(e);
    EXPECT_EQ(Joined(), "a0 b0") << "one instance per nested copy";
    Matrix4x4 identity;
    SeqMatrix_Identity(identity);
    // The element stands at x = 30, yet the draw event must see the identity: an instance draws in
    // room coordinates, not through the element's matrix.
    EXPECT_TRUE(Same(world, identity));

    // Invisible, deactivated and deleted instances are not drawn.
    {
        const TrackPathScope at(outer);
        instance->BindInstanceTracks(second, -3, hidden->m_id, layer_->m_id);
    }
    const uint32_t normal = hidden->m_instanceFlags;
    // Each variant differs from the normal flags in one bit, so each reason for not drawing is
    // tested by itself.
    const uint32_t variants[] = {normal & ~uint32_t{kInstanceVisible}, normal | kInstanceFlagDeactivated,
                                 normal | kInstanceDeleted};
    for (uint32_t flags : variants) {
        hidden->m_instanceFlags = flags;
        Log().clear();
        Draw(e);
        // The first instance still draws in each round, so the one left out does not stop the
        // walk.
        EXPECT_EQ(Joined(), "a0") << flags;
    }
    // The last variant left the deleted bit set; the flags go back before the fixture cleans up
    // the room.
    hidden->m_instanceFlags = normal;
}

TEST_F(SequenceDrawTest, AnErrorInADrawEventLeavesThePathTheWorldAndTheStencilAsTheyWere) {
    LoadObjects({{0}});
    CSequence* s = NewSequence();
    CSequenceBaseTrack* clip = AddTrack(s, kTrackClipMask);
    AddChild(clip, kTrackClipMaskMask);
    CSequenceBaseTrack* subject = AddChild(clip, kTrackClipMaskSubject);
    AddKey<CInstanceTrackKey>(AddChild(subject, kTrackInstance), 0, 60,
                              [](CInstanceTrackKey* k, int) { k->m_objectIndex = 0; });
    CInstance* a = room_.CreateInstanceLayer(layer_, 0, 0, 0);
    CLayerSequenceElement* e = Play(s, {Node(0, 0, {Node(), Node(0, 0, {Node()})})});
    // An angle makes the draw compose a world matrix. For an element in place it would leave the
    // matrix alone, and the check that it is restored would prove nothing.
    e->m_angle = 30;
    {
        const TrackPathScope at(s);
        CSequenceManager::GetInstance(e->m_instanceIndex)
            ->BindInstanceTracks(s->m_tracksFirst, -3, a->m_id, 0);
    }
    // An unhandled error ends the game inside the event dispatch; with errors suppressed the
    // drawing goes on past it.
    EventAction() = [](CInstance*, int) { Runtime_Error("boom"); };
    const Matrix4x4 before = World();
    const uint32_t stencil = GPUState::GetRenderState(kRenderStencilEnable);
    // Suppression is limited to this one draw, so an error anywhere else in the test keeps its
    // normal effect.
    g_RuntimeErrorsSuppressed = true;
    Layer_DrawSequenceElement(kRect, layer_, e);
    g_RuntimeErrorsSuppressed = false;
    // Shows that the event ran and raised its error; without this the checks below could pass on a
    // draw that never reached the instance.
    EXPECT_TRUE(g_RuntimeErrorFlag);
    g_RuntimeErrorFlag = false;
    EXPECT_EQ(TrackPath_Depth(), 0);
    EXPECT_TRUE(Same(World(), before));
    EXPECT_EQ(SequenceClip_LevelCount(), 0);
    EXPECT_EQ(GPUState::GetRenderState(kRenderStencilEnable), stencil);
    EXPECT_EQ(g_SkeletonCurrentInstance, nullptr);
}

TEST_F(SequenceDrawTest, TextTracksLayOutInTheirFrameAndClipOnlyWhatDoesNotFit) {
    // Static, as the hook has no capture, and cleared at once because a static keeps its content
    // when the test is repeated in one process.
    static std::vector<std::string> markers;
    markers.clear();
    DebugOverlay_BeginMarker = [](uint32_t colour, const char* label) {
        if (std::string(label) == "Text") markers.push_back(std::to_string(colour));
    };
    Text_SetFont(-1);
    // Unusual values, read back before the draw, so that the final checks notice a text track that
    // leaves its own colour or alpha behind.
    Draw_SetColour(0x123456);
    Draw_SetAlpha(0.25f);
    const uint32_t colour = Draw_GetColour();
    const float alpha = Draw_GetAlpha();
    struct Case {
        const char* what;
        const char* text;
        int frameW, frameH;
        bool stencilUsed;
        int lowestRow;  // the last row holding text, at most
    };
    // Both cases hold the same text. At width 20 it wraps to more lines than 20 rows can show, so
    // it must be clipped; the limit of 21 allows two rows past the frame's last row, 19.
    const Case cases[] = {{"fits", "cd cd cd cd cd", 300, 60, false, 60},
                          {"too tall", "cd cd cd cd cd", 20, 20, true, 21}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CSequence* s = NewSequence();
        AddKey<CTextTrackKey>(AddTrack(s, kTrackText), 0, 60, [&c](CTextTrackKey* k, int) {
            k->m_text = String_Duplicate(c.text);
            k->m_wrap = true;
        });
        TrackEvalNode* n = Node(20, 20);
        // Marks the frame size as supplied by the node; the two size fields are filled in to go
        // with it.
        n->m_callMask = 1 << kSubTypeFrameSize;
        n->m_frameSizeX = static_cast<float>(c.frameW);
        n->m_frameSizeY = static_cast<float>(c.frameH);
        // The scan below takes a non-zero stencil byte as the sign of clipping, so the clear value
        // has to be 0.
        glClearStencil(0);
        Draw(Play(s, {n}));
        int lowest = -1, lit = 0;
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x)
                if (Pixel(x, y) != 0) lowest = std::max(lowest, y - 20), ++lit;
        // Guards the next check: with no text at all, lowest would stay -1 and pass under any
        // limit.
        EXPECT_GT(lit, 0);
        EXPECT_LE(lowest, c.lowestRow);
        std::vector<uint8_t> stencil(static_cast<size_t>(kWidth) * kHeight);
        glReadPixels(0, 0, kWidth, kHeight, GL_STENCIL_INDEX, GL_UNSIGNED_BYTE, stencil.data());
        // OpenGL returns rows from the bottom up, which makes no difference here, as the question
        // is whether any byte was marked.
        const bool used = std::any_of(stencil.begin(), stencil.end(), [](uint8_t v) { return v != 0; });
        EXPECT_EQ(used, c.stencilUsed);
    }
    // One text marker per case, both in the same colour; 16776960 is 0xFFFF00.
    EXPECT_EQ(markers, (std::vector<std::string>{"16776960", "16776960"}));
    EXPECT_EQ(Text_GetFont(), -1);
    EXPECT_EQ(Draw_GetColour(), colour);
    EXPECT_EQ(Draw_GetAlpha(), alpha);
}

}  // namespace
