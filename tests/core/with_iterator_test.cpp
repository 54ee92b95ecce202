// The with statement over every kind of target, and the failure reports of reads through a target.
#include "core/with_iterator.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/array.h"
#include "core/hooks.h"
#include "core/memory_manager.h"
#include "script_test_support.h"
#include "support/script_error_catch.h"

namespace {

// Instances of the test: a flag byte, an id and an object index.
struct FakeInstance {
    // The hooks set in SetUp read only these three fields. A test ends an instance's part in a
    // with statement by storing kInstanceDeactivated or kInstanceDestroyed here.
    uint32_t flags;
    int32_t id;
    int32_t object;
};

// The starting self and other are not in this list, so their ids 100010 and 100011 cannot be
// looked up.
std::vector<FakeInstance*> g_all;  // every instance, for the id map
std::vector<CInstance*> g_active;  // the room's active list
// What the object hook hands out for object 0, kept apart from the active list so that a test can
// empty one without the other.
std::vector<CInstance*> g_objectInstances;

// The result is a mere handle: the hooks cast it back to FakeInstance, and reading a real
// CInstance field through it would read the wrong memory.
CInstance* AsInstance(FakeInstance* f) {
    return reinterpret_cast<CInstance*>(f);
}

// Puts captureless lambdas over the globals above in place of the five engine hooks, so a with
// statement can run without a room. RunWith drives the iterator and checks that self and other
// come back.
class WithTest : public script_test::ScriptTest {
protected:
    void SetUp() override {
        ScriptTest::SetUp();
        // The ids run from 100001 to 100004. The vector must not grow after this loop, because
        // g_all, g_active and g_objectInstances keep pointers to its elements.
        for (int i = 0; i < 4; ++i) instances_.push_back(FakeInstance{0, 100001 + i, 0});
        g_all.clear();
        for (FakeInstance& f : instances_) g_all.push_back(&f);
        // The fourth instance stays out of the room; RunWith adds it during the loop to see
        // whether it gets visited.
        g_active = {AsInstance(&instances_[0]), AsInstance(&instances_[1]), AsInstance(&instances_[2])};
        g_objectInstances = g_active;
        // This counts every entry, while the collecting hook skips inactive ones, so the count is
        // an upper limit and fewer pointers may be written.
        Room_GetActiveInstanceCount = [] { return static_cast<int32_t>(g_active.size()); };
        Room_CollectActiveInstances = [](CInstance** out, int32_t capacity) {
            int32_t written = 0;
            for (CInstance* instance : g_active) {
                if (written < capacity && CInstance_IsActive(instance)) out[written++] = instance;
            }
            return written;
        };
        CInstance_FindById = [](int32_t id) -> CInstance* {
            for (FakeInstance* f : g_all)
                if (f->id == id) return AsInstance(f);
            return nullptr;
        };
        CInstance_GetFlags = [](const CInstance* instance) {
            return reinterpret_cast<const FakeInstance*>(instance)->flags;
        };
        Object_GetInstances = [](int32_t object, int32_t* count) -> CInstance* const* {
            *count = 0;
            // Object 0 is the only one that exists. The count is already zero here, so a missing
            // object gives a null list of length zero.
            if (object != 0) return nullptr;
            *count = static_cast<int32_t>(g_objectInstances.size());
            return g_objectInstances.data();
        };
        self_ = AsInstance(&start_self_);
        other_ = AsInstance(&start_other_);
    }
    void TearDown() override {
        // The hooks are globals that outlive the test, so each one goes back to what it was when
        // the fixture was built.
        Room_GetActiveInstanceCount = saved_count_;
        Room_CollectActiveInstances = saved_collect_;
        CInstance_FindById = saved_find_;
        CInstance_GetFlags = saved_flags_;
        Object_GetInstances = saved_object_;
        ScriptTest::TearDown();
    }

    struct Visit {
        CInstance* self;
        CInstance* other;
    };
    // Runs a with statement the way compiled code does; the body may add to the room.
    std::vector<Visit> RunWith(const RValue& target, int32_t* count_out = nullptr) {
        // Begin replaces self_ and other_ and returns the number of targets. Next receives only
        // self_, so other_ keeps the value from Begin for the whole loop.
        std::vector<Visit> visits;
        WithIterator it;
        const int32_t count = WithIterator_Begin(&it, &self_, &other_, &target);
        if (count_out) *count_out = count;
        // Noone and some other targets give -1, so the test has to be for more than zero and not
        // for nonzero.
        if (count > 0) {
            do {
                visits.push_back({self_, other_});
                // Runs on each pass, so three visits leave three more entries in g_active. An
                // iterator that read the live list instead of its own copy would visit them, or
                // follow a pointer the growing vector has left behind.
                g_active.push_back(AsInstance(&instances_[3]));
            } while (WithIterator_Next(&it, &self_));
        }
        // Called even when nothing was visited, since End must cope with every result of Begin.
        WithIterator_End(&it, &self_, &other_);
        EXPECT_EQ(self_, AsInstance(&start_self_));
        EXPECT_EQ(other_, AsInstance(&start_other_));
        return visits;
    }

    std::vector<FakeInstance> instances_;
    FakeInstance start_self_{0, 100010, 1};
    FakeInstance start_other_{0, 100011, 1};
    CInstance* self_ = nullptr;
    CInstance* other_ = nullptr;

private:
    // These initialisers run when the fixture is constructed, before SetUp replaces the hooks, so
    // they hold the earlier values.
    decltype(Room_GetActiveInstanceCount) saved_count_ = Room_GetActiveInstanceCount;
    decltype(Room_CollectActiveInstances) saved_collect_ = Room_CollectActiveInstances;
    decltype(CInstance_FindById) saved_find_ = CInstance_FindById;
    decltype(CInstance_GetFlags) saved_flags_ = CInstance_GetFlags;
    decltype(Object_GetInstances) saved_object_ = Object_GetInstances;
};

TEST_F(WithTest, AllVisitsTheActiveListBackwards) {
    const std::vector<Visit> visits = RunWith(RValue_Real(-3));
    ASSERT_EQ(visits.size(), 3u);  // the instance added inside is not visited
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(visits[i].self, AsInstance(&instances_[2 - i]));
        EXPECT_EQ(visits[i].other, AsInstance(&start_self_));
    }
    // The run above appended instances_[3] three times, so the list is built anew.
    g_active = {AsInstance(&instances_[0]), AsInstance(&instances_[1]), AsInstance(&instances_[2])};
    // The counting hook still says 3 but only one instance is collected, so the iterator must go
    // by the number written.
    instances_[1].flags = kInstanceDeactivated;
    instances_[2].flags = kInstanceDestroyed;
    const std::vector<Visit> active = RunWith(RValue_Real(-3));
    ASSERT_EQ(active.size(), 1u);
    EXPECT_EQ(active[0].self, AsInstance(&instances_[0]));
    g_active.clear();
    // Starts at 7 so that the zero checked below must come from Begin.
    int32_t count = 7;
    EXPECT_TRUE(RunWith(RValue_Real(-3), &count).empty());
    EXPECT_EQ(count, 0);
}

// Begin tells two kinds of nothing apart: -1 for -4, -5 and -7, and 0 for a target that is looked
// up and not found, or is not active. Neither enters the body.
TEST_F(WithTest, SingleAndEmptyTargets) {
    instances_[1].flags = kInstanceDestroyed;
    instances_[2].flags = kInstanceDeactivated;
    HbObjectBase* obj = gc_test::NewStruct();
    RValue st;
    st.obj = obj;
    st.flags = 0;
    st.kind = kValueStruct;
    RValue int_self;
    // The payload is an integer here, so reading it as a real without looking at the kind would
    // not give -1.
    int_self.v32 = -1;
    int_self.flags = 0;
    int_self.kind = kValueInt32;
    CInstance* start = AsInstance(&start_self_);
    CInstance* start_other = AsInstance(&start_other_);
    struct Case {
        const char* what;
        RValue target;
        int32_t count;
        CInstance* self;
        CInstance* other;
    } cases[] = {
        {"self", RValue_Real(-1), 1, start, start},
        {"self as int32", int_self, 1, start, start},
        {"-6", RValue_Real(-6), 1, start, start},
        {"other", RValue_Real(-2), 1, start_other, start},
        {"noone", RValue_Real(-4), -1, nullptr, nullptr},
        {"global", RValue_Real(-5), -1, nullptr, nullptr},
        {"-7", RValue_Real(-7), -1, nullptr, nullptr},
        {"-8", RValue_Real(-8), 0, nullptr, nullptr},
        {"-9", RValue_Real(-9), 0, nullptr, nullptr},
        {"-100", RValue_Real(-100), 0, nullptr, nullptr},
        {"an instance id", RValue_Real(100001), 1, AsInstance(&instances_[0]), start},
        {"a destroyed instance", RValue_Real(100002), 0, nullptr, nullptr},
        {"a deactivated instance", RValue_Real(100003), 0, nullptr, nullptr},
        {"a missing instance", RValue_Real(100099), 0, nullptr, nullptr},
        {"a missing object", RValue_Real(5), 0, nullptr, nullptr},
        {"a struct", st, 1, reinterpret_cast<CInstance*>(obj), start},
    };
    // For "other" the two swap roles: self becomes the starting other, and other becomes the
    // starting self.
    for (const Case& c : cases) {
        int32_t count = 99;
        const std::vector<Visit> visits = RunWith(c.target, &count);
        EXPECT_EQ(count, c.count) << c.what;
        ASSERT_EQ(visits.size(), c.count > 0 ? 1u : 0u) << c.what;
        if (!visits.empty()) {
            EXPECT_EQ(visits[0].self, c.self) << c.what;
            EXPECT_EQ(visits[0].other, c.other) << c.what;
        }
    }
}

TEST_F(WithTest, AnObjectIndexVisitsItsInstancesLastCollectedFirst) {
    const std::vector<Visit> visits = RunWith(RValue_Real(0));
    ASSERT_EQ(visits.size(), 3u);
    EXPECT_EQ(visits[0].self, AsInstance(&instances_[2]));
    EXPECT_EQ(visits[1].self, AsInstance(&instances_[1]));
    EXPECT_EQ(visits[2].self, AsInstance(&instances_[0]));
    EXPECT_EQ(visits[2].other, AsInstance(&start_self_));
    // The object still exists but has no instances, which must end like a missing one.
    g_objectInstances.clear();
    EXPECT_TRUE(RunWith(RValue_Real(0)).empty());

    // Begun on the object directly, as the interpreter does: nothing to visit, and End frees
    // nothing and gives back self and other.
    WithIterator it;
    // Fills the iterator with junk, so any field that End reads and BeginObject has not set would
    // show up as a bad pointer.
    std::memset(static_cast<void*>(&it), 0xA5, sizeof it);
    EXPECT_EQ(WithIterator_BeginObject(&it, &self_, &other_, 0), 0);
    WithIterator_End(&it, &self_, &other_);
    EXPECT_EQ(self_, AsInstance(&start_self_));
    EXPECT_EQ(other_, AsInstance(&start_other_));
}

TEST_F(WithTest, TargetsOfOtherKindsAreInvalid) {
    RValue text;
    RValue_InitString(&text, "-1");
    // The text "-1" converts to the number for self, hence one visit.
    EXPECT_EQ(RunWith(text).size(), 1u);  // a string reads as its number
    RValue_Free(&text);
    for (uint32_t kind :
         std::vector<uint32_t>{kValueArray, kValuePtr, kValueVec3, kValueUndefined, kValueVec4, kValueVec44,
                               kValueAccessor, kValueNull, kValueIterator, 20u, kValueUnset}) {
        RValue target;
        // The payload is zero for every kind, so a kind that was wrongly read as a number or an id
        // would not raise the expected error.
        target.v64 = 0;
        target.flags = 0;
        target.kind = kind;
        WithIterator it;
        EXPECT_EQ(ScriptErrorOf([&] { WithIterator_Begin(&it, &self_, &other_, &target); }),
                  "invalid with reference")
            << kind;
        // With errors suppressed Begin returns to its caller instead of leaving through the error,
        // so it must give 0 and an iterator that End can take.
        g_RuntimeErrorsSuppressed = true;
        EXPECT_EQ(WithIterator_Begin(&it, &self_, &other_, &target), 0);
        WithIterator_End(&it, &self_, &other_);
        g_RuntimeErrorsSuppressed = false;
    }
}

TEST_F(WithTest, TheListIsAllocatedOnlyForTargets) {
    // Noone, a negative number with no meaning and an id that no instance has: all are settled
    // before any list is needed.
    for (double target : {-4.0, -9.0, 100099.0}) {
        const int64_t before = MemoryManager_GetAllocationCount();
        WithIterator it;
        const RValue value = RValue_Real(target);
        WithIterator_Begin(&it, &self_, &other_, &value);
        EXPECT_EQ(it.list, nullptr);
        EXPECT_EQ(MemoryManager_GetAllocationCount(), before) << target;
        WithIterator_End(&it, &self_, &other_);
    }
}

TEST_F(WithTest, TargetReadFailuresNameWhatFailed) {
    // The record carries the failing index 12 and the length 4 into the message. The instance,
    // variable and array index come from the arguments.
    g_ArrayError = ArrayErrorRecord{1, 12, 0, 4, -1};
    EXPECT_EQ(ScriptErrorOf([] { Variable_ReportTargetReadFailure(100001, 7, 12, false, "oEnemy"); }),
              "Variable Index [12] out of range [4] - 100001.7(7,12)");
    // With the record cleared the fourth argument decides: true blames the missing instance and
    // names the object, false gives the plain "Variable Get" text.
    g_ArrayError = ArrayErrorRecord{0, 0, 0, 0, -1};
    EXPECT_EQ(ScriptErrorOf([] { Variable_ReportTargetReadFailure(3, 7, -1, true, "oEnemy"); }),
              "Unable to find any instance for object index '3' name 'oEnemy'");
    EXPECT_EQ(ScriptErrorOf([] { Variable_ReportTargetReadFailure(3, 7, 2, false, "oEnemy"); }),
              "Variable Get 3 (7, 2)");
}

}  // namespace
