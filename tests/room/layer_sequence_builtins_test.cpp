// The sequence element built-ins: creation in the running room and in another target room,
// destruction, the placement setters and their change flags, the play-head controls, and what
// every getter answers for an id that names no sequence element.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "layer_builtins_fixture.h"
#include "room/room_install.h"
#include "seq/sequence_instance.h"
#include "seq/sequence_manager.h"

namespace {

using namespace layer_builtins_test;

// The two rooms give the tests a running room (index 0, layers "L" and "M") and one that is not
// running (index 1, layer "far"). The helpers resolve ids through the manager's target room, so a
// test that changes the target also changes what they find.
class SequenceBuiltinsTest : public LayerBuiltinsTest {
protected:
    void SetUp() override {
        LayerBuiltinsTest::SetUp();
        Room_InstallSequenceHooks();
        Load({LayerRoom("r", {Layer("L", 10, 0), Layer("M", 11, 5)}),
              LayerRoom("other", {Layer("far", 20, 0)})});
        sequence_ = CSequenceManager::NewSequence();
        sequence_->m_length = 60;
        sequence_->m_name = String_Duplicate("walk");
    }
    // Places the fixture's sequence at (3, 4) by its id and returns the new element's id as a
    // script number. The layer name is looked up in the target room, so "far" works after the
    // target has been switched.
    double Create(const char* layer = "L") {
        return Real("layer_sequence_create", {S(layer), N(3), N(4), N(sequence_->m_id)});
    }
    // Null means either that the target room has no element with this id or that the element is of
    // another kind. The type test has to come before the downcast, because sprite elements share
    // the same id lookup.
    CLayerSequenceElement* Element(double id) {
        CLayerElementBase* e = CLayerManager::GetElementFromID(CLayerManager::GetTargetRoom(),
                                                               static_cast<int32_t>(id), nullptr);
        return e && e->m_type == eLayerElementType_Sequence ? static_cast<CLayerSequenceElement*>(e)
                                                            : nullptr;
    }
    // Goes from the id to the element and from its stored index to the manager's instance. Null
    // therefore covers two cases: no sequence element, or an element whose index names no live
    // instance, as in a room that is not running.
    CSequenceInstance* InstanceOf(double id) {
        CLayerSequenceElement* e = Element(id);
        return e ? CSequenceManager::GetInstance(e->m_instanceIndex) : nullptr;
    }
    CSequence* sequence_ = nullptr;
};

// The sequence argument may be an id or a name: 99 and "run" match nothing, while "walk" is found
// by the name set in the fixture. The messages are compared in full, including the line break that
// ends the sequence one but not the layer one.
TEST_F(SequenceBuiltinsTest, CreationNeedsALayerAndASequenceAndInstantiatesOnlyInTheRunningRoom) {
    EXPECT_EQ(ErrorOf("layer_sequence_create", {S("nowhere"), N(0), N(0), N(sequence_->m_id)}),
              "layer_sequence_create() - could not find specified layer in current room");
    EXPECT_EQ(ErrorOf("layer_sequence_create", {S("L"), N(0), N(0), N(99)}),
              "layer_sequence_create() - couldn't find specified sequence\n");
    EXPECT_EQ(ErrorOf("layer_sequence_create", {S("L"), N(0), N(0), S("run")}),
              "layer_sequence_create() - couldn't find specified sequence\n");

    const double id = Real("layer_sequence_create", {S("L"), N(3.5), N(4), S("walk")});
    ASSERT_GE(id, 0);
    ASSERT_NE(InstanceOf(id), nullptr);
    EXPECT_EQ(Real("layer_sequence_get_x", {N(id)}), 3.5);
    EXPECT_EQ(Real("layer_sequence_get_y", {N(id)}), 4);
    EXPECT_EQ(Real("layer_sequence_get_headpos", {N(id)}), 0);
    EXPECT_EQ(Real("layer_sequence_is_paused", {N(id)}), 0);
    // The question is put with the sequence's id, not the element's. The kind is checked
    // separately because Real gives a plain number and would not show whether the result was a
    // bool.
    EXPECT_EQ(Real("sequence_instance_exists", {N(sequence_->m_id)}), 1);
    EXPECT_EQ(Call("sequence_instance_exists", {N(sequence_->m_id)}).Kind(),
              static_cast<uint32_t>(kValueBool));
    EXPECT_EQ(Real("sequence_instance_exists", {N(sequence_->m_id + 1)}), 0);

    // Index 1 is the room "other". From here the built-ins and the helpers Element and InstanceOf
    // all work on that room.
    Call("layer_set_target_room", {N(1)});
    const double far = Create("far");
    ASSERT_GE(far, 0);
    ASSERT_NE(Element(far), nullptr);
    EXPECT_EQ(InstanceOf(far), nullptr) << "a room that is not running has no instances";
    EXPECT_EQ(Real("layer_sequence_get_headpos", {N(far)}), -1);
    EXPECT_EQ(Real("layer_sequence_is_paused", {N(far)}), -1);
    EXPECT_EQ(Real("layer_sequence_get_x", {N(far)}), 3);
    // The element made earlier in room 0 has not been destroyed, yet the answer turns from 1 to 0,
    // because the search covers the target room's elements.
    EXPECT_EQ(Real("sequence_instance_exists", {N(sequence_->m_id)}), 0);
    // The target is a static member that outlives this test body, so it is put back to -1 here.
    CLayerManager::m_targetRoom = -1;
}

TEST_F(SequenceBuiltinsTest, DestroyTakesTheInstanceAndRemovesAnElementOfAnyKind) {
    const double id = Create();
    // The slot has to be read before the destroy call: afterwards the element is gone and there is
    // nothing left to read the index from.
    const int32_t slot = Element(id)->m_instanceIndex;
    const double sprite = Real("layer_sprite_create", {S("L"), N(0), N(0), N(0)});
    EXPECT_EQ(Real("layer_sequence_exists", {S("L"), N(id)}), 1);
    EXPECT_EQ(Real("layer_sequence_exists", {S("M"), N(id)}), 0) << "only that layer is searched";
    EXPECT_EQ(Real("layer_sequence_exists", {S("L"), N(sprite)}), 0);
    EXPECT_EQ(Real("layer_sequence_exists", {S("nowhere"), N(id)}), 0);

    // Destroying the element must also release its instance, so three views are checked: the
    // element lookup, the saved slot and the query by sequence id.
    Call("layer_sequence_destroy", {N(id)});
    EXPECT_EQ(Element(id), nullptr);
    EXPECT_EQ(CSequenceManager::GetInstance(slot), nullptr);
    EXPECT_EQ(Real("sequence_instance_exists", {N(sequence_->m_id)}), 0);
    Call("layer_sequence_destroy", {N(sprite)});
    // Element() would return null for a sprite even if it were still there, so the removal is
    // checked with the manager's own lookup, which does not filter by type.
    EXPECT_EQ(CLayerManager::GetElementFromID(&room_, static_cast<int32_t>(sprite), nullptr), nullptr);
    Call("layer_sequence_destroy", {N(12345)});  // names nothing
}

// The first half checks that a setter raises exactly its own bit: x and y share 0x4000, both
// scales share 0x8000 and the angle has 0x100. The second half shows what the bit is for: a paused
// instance is evaluated again when a change is pending.
TEST_F(SequenceBuiltinsTest, PlacementSettersMarkTheirChangeAndAPausedInstanceIsPlacedOnce) {
    const double id = Create();
    const double sprite = Real("layer_sprite_create", {S("L"), N(0), N(0), N(0)});
    struct Case {
        const char* setter;
        const char* getter;
        uint32_t bit;
    };
    for (const Case& c : {Case{"layer_sequence_x", "layer_sequence_get_x", 0x4000},
                          Case{"layer_sequence_y", "layer_sequence_get_y", 0x4000},
                          Case{"layer_sequence_angle", "layer_sequence_get_angle", 0x100},
                          Case{"layer_sequence_xscale", "layer_sequence_get_xscale", 0x8000},
                          Case{"layer_sequence_yscale", "layer_sequence_get_yscale", 0x8000}}) {
        SCOPED_TRACE(c.setter);
        // Cleared for each row so that the equality below sees the bit of this setter alone, not
        // one left by creation or by the row before.
        Element(id)->m_updateRequest = 0;
        EXPECT_EQ(Real(c.setter, {N(id), N(2.5)}), -1);
        EXPECT_EQ(Real(c.getter, {N(id)}), 2.5);
        EXPECT_EQ(Element(id)->m_updateRequest, c.bit);
        // A sprite's id is a real element of the wrong kind. The setter answers with a console
        // message instead of a script error, and the matching getter gives -1.
        EXPECT_EQ(ConsoleOf(c.setter, {N(sprite), N(1)}),
                  std::string(c.setter) + "() - invalid sequence element specified");
        EXPECT_EQ(Real(c.getter, {N(sprite)}), -1);
    }

    CSequenceInstance* instance = InstanceOf(id);
    Call("layer_sequence_pause", {N(id)});
    EXPECT_EQ(Real("layer_sequence_is_paused", {N(id)}), 1);
    instance->m_started = true;
    // The last row of the loop left 0x8000 pending. This update uses it up, so the next placement
    // can come only from the x setter below.
    CSequenceManager::UpdateSequences(&room_);
    EXPECT_EQ(Element(id)->m_updateRequest, 0u);
    Call("layer_sequence_x", {N(id), N(10)});
    instance->m_headPositionPrevious = 7;  // an evaluation copies the head into it
    CSequenceManager::UpdateSequences(&room_);
    EXPECT_EQ(instance->m_headPositionPrevious, 0) << "placed once more";
    EXPECT_EQ(Element(id)->m_updateRequest, 0u);
    // The head stands at 0, so 7 is a marker that an evaluation would overwrite. With no request
    // pending it survives, which shows the paused instance was skipped.
    instance->m_headPositionPrevious = 7;
    CSequenceManager::UpdateSequences(&room_);
    EXPECT_EQ(instance->m_headPositionPrevious, 7) << "then left alone";
}

TEST_F(SequenceBuiltinsTest, TheHeadIsClampedTurnedAndRestartedByPlay) {
    const double id = Create();
    CSequenceInstance* instance = InstanceOf(id);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        double position, head;
    };
    // Positions are held within 0 to the length, 60: -5 gives 0 and 1000 gives 60. NaN compares
    // false with both bounds, so it needs its own handling and ends at 0. The previous position is
    // written too, leaving no span between the two after a jump.
    for (const Case& c : {Case{-5, 0}, Case{1000, 60}, Case{nan, 0}, Case{12.5, 12.5}}) {
        Call("layer_sequence_headpos", {N(id), N(c.position)});
        EXPECT_EQ(instance->m_headPosition, c.head) << c.position;
        EXPECT_EQ(instance->m_headPositionPrevious, c.head) << c.position;
    }
    EXPECT_EQ(Real("layer_sequence_get_headpos", {N(id)}), 12.5);
    // Only the sign is kept, so -3 is stored as -1.
    Call("layer_sequence_headdir", {N(id), N(-3)});
    EXPECT_EQ(Real("layer_sequence_get_headdir", {N(id)}), -1);
    Call("layer_sequence_headdir", {N(id), N(0)});
    EXPECT_EQ(Real("layer_sequence_get_headdir", {N(id)}), -1) << "0 changes nothing";
    Call("layer_sequence_speedscale", {N(id), N(1.5)});
    EXPECT_EQ(Real("layer_sequence_get_speedscale", {N(id)}), 1.5);
    EXPECT_EQ(Real("layer_sequence_get_length", {N(id)}), 60);

    struct Play {
        const char* what;
        bool finished;
        float direction;
        float head;
    };
    // Play restarts only a finished instance. Going backwards it starts at 59, which is the length
    // 60 less 1, and going forwards at 0; an unfinished one resumes where it was, at 12.5.
    for (const Play& p : {Play{"finished backwards", true, -1, 59}, Play{"finished forwards", true, 1, 0},
                          Play{"not finished", false, 1, 12.5f}}) {
        SCOPED_TRACE(p.what);
        // Each row sets the whole state again, because the play call of the previous row cleared
        // the paused and finished marks and may have moved the head.
        instance->m_headPosition = instance->m_headPositionPrevious = 12.5f;
        instance->m_finished = p.finished;
        instance->m_headDirection = p.direction;
        instance->m_paused = true;
        EXPECT_EQ(Real("layer_sequence_is_finished", {N(id)}), p.finished ? 1 : 0);
        Call("layer_sequence_play", {N(id)});
        EXPECT_FALSE(instance->m_paused);
        EXPECT_FALSE(instance->m_finished);
        EXPECT_EQ(instance->m_headPosition, p.head);
        EXPECT_EQ(instance->m_headPositionPrevious, p.head);
    }
}

TEST_F(SequenceBuiltinsTest, ObjectResultsAndWhatANonSequenceIdAnswers) {
    const double id = Create();
    const RValue& s = Call("layer_sequence_get_sequence", {N(id)});
    EXPECT_EQ(s.Kind(), static_cast<uint32_t>(kValueStruct));
    // Pointer equality: scripts receive the live sequence object itself, not a copy of it.
    EXPECT_EQ(s.obj, sequence_);
    const RValue& i = Call("layer_sequence_get_instance", {N(id)});
    EXPECT_EQ(i.Kind(), static_cast<uint32_t>(kValueStruct));
    EXPECT_EQ(i.obj, InstanceOf(id));
    EXPECT_EQ(ErrorOf("layer_sequence_get_instance", {N(id), N(0)}),
              "layer_sequence_get_instance() - wrong number of arguments");

    const double sprite = Real("layer_sprite_create", {S("L"), N(0), N(0), N(0)});
    for (const char* getter :
         {"layer_sequence_get_headpos", "layer_sequence_get_sequence", "layer_sequence_get_instance",
          "layer_sequence_is_paused", "layer_sequence_is_finished", "layer_sequence_get_speedscale",
          "layer_sequence_get_length", "layer_sequence_get_angle", "layer_sequence_get_xscale"})
        EXPECT_EQ(Real(getter, {N(sprite)}), -1) << getter;
    // The direction getter is the exception among these: it answers 1, the same as an element
    // playing forwards, so its result cannot be used to recognise a wrong id.
    EXPECT_EQ(Real("layer_sequence_get_headdir", {N(sprite)}), 1);
    for (const char* control : {"layer_sequence_pause", "layer_sequence_play"})
        EXPECT_EQ(Real(control, {N(sprite)}), -1) << control;

    // An instance whose sequence is gone answers the initial result.
    InstanceOf(id)->m_sequenceIndex = 99;
    // The element and its instance still exist here; it is the step from instance to sequence that
    // fails, since no sequence has index 99. The sequence getter then gives the number -1, not a
    // struct.
    EXPECT_EQ(Real("layer_sequence_get_length", {N(id)}), -1);
    EXPECT_EQ(Real("layer_sequence_get_sequence", {N(id)}), -1);
}

}  // namespace
