// call.v, the with instructions and the break sub-operations on a loaded game with objects and
// instances in a room, each checked against the entry points compiled code uses: Method_Call for
// function values, WithIterator_Begin/Next/End for with, Array_SetElement for nested arrays.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "builtins/builtins_install.h"
#include "builtins/misc_builtins.h"
#include "core/array.h"
#include "core/builtin_variables.h"
#include "core/call_dispatch.h"
#include "core/function_object.h"
#include "core/memory_manager.h"
#include "core/object_model.h"
#include "core/ref_array.h"
#include "core/script.h"
#include "core/script_objects.h"
#include "core/value_kinds.h"
#include "core/variable_names.h"
#include "core/vm_buffer.h"
#include "core/with_iterator.h"
#include "room/room.h"
#include "run/deferred_queues.h"
#include "run/instance.h"
#include "run/object.h"
#include "run/object_chunk.h"
#include "run/run_install.h"
#include "run/variable_access.h"
#include "vm/interpreter_support.h"
#include "vm/vm_with.h"

namespace {

// The variable functions take the index as a signed 32-bit number, so the "no index" marker is
// converted once here.
constexpr int32_t kNoIndex = static_cast<int32_t>(kArrayNoIndex);

// What the recording built-ins saw, in call order.
struct Seen {
    // May really be a struct seen through an instance pointer, so the tests compare this address
    // and do not read through it.
    CInstance* self;
    CInstance* other;
    std::vector<double> args;  // numbers; NaN for anything else
};
// Global because the recording built-ins are plain functions with no context argument. It is
// cleared on each load and again wherever a test counts the calls of a single run.
std::vector<Seen> g_seen;

// NaN stands for a non-number so that argument positions are kept. NaN is unequal to itself, which
// is why SameArgs exists.
double AsNumber(const RValue& v) {
    return RValue_IsNumeric(v) ? RValue_ToReal(&v) : std::numeric_limits<double>::quiet_NaN();
}

// vm_rec: records self and other.
void Record(RValue&, CInstance* self, CInstance* other, int, RValue*) {
    g_seen.push_back({self, other, {}});
}
// vm_seen: records self and the running script's arguments; answers their count.
void SeenByScript(RValue& result, CInstance* self, CInstance* other, int, RValue*) {
    // The scripts call this with no arguments of their own, so it reads the arguments of the
    // running script from the globals. A script called with one argument answers 101, one padded
    // to three answers 103.
    Seen s{self, other, {}};
    for (int i = 0; i < g_CurrentArgumentCount; ++i) s.args.push_back(AsNumber(g_CurrentArguments[i]));
    g_seen.push_back(s);
    result = RValue_Real(100 + g_CurrentArgumentCount);
}
// A native function: records self and its own arguments; answers 200 + argc.
void Native(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    // Answers from 200 up, while the script recorder answers from 100 up, so a result also tells
    // which kind of function ran: one argument gives 201 here.
    Seen s{self, other, {}};
    for (int i = 0; i < argc; ++i) s.args.push_back(AsNumber(args[i]));
    g_seen.push_back(s);
    result = RValue_Real(200 + argc);
}
void UnsetValue(RValue& result, CInstance*, CInstance*, int, RValue*) {
    result = RValue_Unset();
}
// Builds a pointer value holding null by hand, for the null test of break -10, which must treat it
// like undefined.
void NullPointer(RValue& result, CInstance*, CInstance*, int, RValue*) {
    result.ptr = nullptr;
    result.flags = 0;
    result.kind = kValuePtr;
}

// Each test assembles a small program with LoadGame, plants variables on self_ with SetValue, runs
// code 0 with Execute and then reads g_seen, the result or the error text. LoadGame replaces the
// whole game, so variables must be set after it, and pointers from an earlier load are stale.
class CallWithBreakTest : public vm_test::InterpreterTest {
protected:
    void SetUp() override {
        InterpreterTest::SetUp();
        Object_RegisterChunkReader();
        Run_InstallHooks();
        Builtins_InstallHooks();
        BuiltinVar_Init();
        // The run code reaches the room through this global, so it must point at the fixture's
        // room before LoadGame creates instances.
        Run_Room = &room_;
        Debug_EventSwitches().vmBadRefsIgnore = false;
        vm_test::EnsureBuiltin("vm_rec", Record, 0);
        vm_test::EnsureBuiltin("vm_seen", SeenByScript, 0);
        vm_test::EnsureBuiltin("vm_native", Native, 0);
        vm_test::EnsureBuiltin("vm_undefined", vm_test::Nothing, 0);
        vm_test::EnsureBuiltin("vm_nullptr", NullPointer, 0);
        vm_test::EnsureBuiltin("vm_unset", UnsetValue, 0);
        g_seen.clear();
    }
    void TearDown() override {
        // The instances are deleted while Run_Room still points at room_, since they leave its
        // list as they go. The lists are emptied next and the global is cleared after that.
        InstanceIdMap_DeleteAll();
        room_.m_active = {};
        room_.m_deactivated = {};
        Run_Room = nullptr;
        Run_FreeQueues();
        Debug_EventSwitches().vmBadRefsIgnore = false;
        BuiltinVar_Clear();
        InterpreterTest::TearDown();
    }

    // Objects oA, oB, oC and oD with `counts` instances each (ids from 100001 in that order); the
    // scripts "scr_m" and "scr_flat" (which keeps no locals) run vm_seen and return what it answers.
    void LoadGame(const std::string& program, std::vector<int> counts = {3, 1, 2, 0}) {
        // Tests call this once per row, so what the previous row loaded has to go first.
        Runner_FreeGameData();
        // The instances leave the room's list as they go.
        InstanceIdMap_DeleteAll();
        room_.m_active = {};
        std::vector<pack::ObjectRecord> objects(4);
        const char* names[] = {"oA", "oB", "oC", "oD"};
        for (int i = 0; i < 4; ++i) {
            objects[i].name = names[i];
            objects[i].events.resize(kEventTypeCount);
        }
        // "main" comes first and is therefore code 0, the one Execute runs. "names" is not run by
        // these tests: it mentions f, s, mp, k and n, so that SetValue can find their slots even
        // when the main program does not use them.
        Load(".code main\n" + program +
                 "\n.code m\ncall.i vm_seen 0\nret.v\n"
                 ".code flat flags=4\ncall.i vm_seen 0\nret.v\n"
                 ".code names\npush.v self.f\npush.v self.s\npush.v self.mp\npush.v self.k\npush.v self.n\n"
                 "exit.i\n",
             {"m", "flat"}, objects);
        // The cached pointer belongs to the game just replaced; Execute looks code 0 up again when
        // it finds null.
        code_ = nullptr;
        instances_.clear();
        // Ids run on across the objects. The default counts give oA 100001 to 100003, oB 100004,
        // oC 100005 and 100006, and oD none. The tables below rely on 100004 being the single oB,
        // which is instances_[3].
        int32_t id = 100001;
        for (int object = 0; object < 4; ++object)
            for (int n = 0; n < counts[object]; ++n) instances_.push_back(Make(object, id++));
        // Needs at least one instance, so the counts may not all be zero.
        self_ = instances_[0];
        other_ = instances_.size() > 1 ? instances_.back() : instances_[0];
        strukt_ = JS_NewPlainObject("Object");
        // Stored in self.s so that programs can push the struct, while strukt_ keeps the raw
        // address for comparisons.
        SetValue("s", StructValue(strukt_));
        g_seen.clear();
    }
    CInstance* Make(int32_t object, int32_t id) {
        auto* instance = new CInstance(0, 0, id, object, true);
        instance->SetId(id, true);
        room_.InsertActiveByDepth(instance);
        return instance;
    }
    static RValue StructValue(HbObjectBase* obj) {
        RValue v;
        v.obj = obj;
        v.flags = 0;
        v.kind = kValueStruct;
        return v;
    }
    // Takes the caller's reference: the value is written to self_ and then freed here. A caller
    // that still needs it must pass a copy, as the call.v test does.
    void SetValue(const char* name, RValue v) {
        ASSERT_TRUE(Variable_WriteToObject(self_, Variable_FindSlot(name), kNoIndex, &v));
        RValue_Free(&v);
    }
    // The result starts out unset, so a read that finds nothing fails the caller's check of the
    // kind. The caller frees what it gets.
    RValue GetValue(const char* name) {
        RValue out = RValue_Unset();
        Variable_ReadFromObject(self_, Variable_FindSlot(name), kNoIndex, &out, false, false);
        return out;
    }

    // Runs code 0 with self_ and other_; the error text ("" when none) and the result.
    std::string Execute(RValue* result_out = nullptr) {
        std::string error;
        RValue result = RValue_Undefined();
        try {
            // Looked up on the first run after a load and kept, so tests that repeat a run do not
            // repeat the lookup.
            if (!code_) code_ = Code(0);
            Code_Execute(self_, other_, code_, &result, 0);
        } catch (const HbTSKException& e) {
            error = MessageOf(e);
        }
        // With result_out the value passes to the caller, who must free it; otherwise it is freed
        // here, since the leak tests count heap blocks.
        if (result_out)
            *result_out = result;
        else
            RValue_Free(&result);
        return error;
    }
    static std::string MessageOf(const HbTSKException& e) {
        std::string text = e.Message();
        // An exception may carry its text in the "message" member of a thrown struct instead of in
        // the exception itself, so that is tried when the direct text is empty.
        if (text.empty() && e.value.Kind() == kValueStruct && e.value.obj) {
            RValue message = RValue_Unset();
            JS_Get(e.value.obj, &message, "message");
            if (message.Kind() == kValueString) text = message.str->m_text;
            RValue_Free(&message);
        }
        return text;
    }
    static std::vector<CInstance*> Selves() {
        std::vector<CInstance*> out;
        for (const Seen& s : g_seen) out.push_back(s.self);
        return out;
    }

    CRoom room_;
    CCode* code_ = nullptr;
    std::vector<CInstance*> instances_;
    CInstance* self_ = nullptr;
    CInstance* other_ = nullptr;
    HbObjectBase* strukt_ = nullptr;
};

// ---- with ----

// The with loop around one vm_rec call, then vm_rec once more after it (self restored).
std::string WithProgram(const std::string& target, const std::string& pushenv = "pushenv pop") {
    return target + "\n" + pushenv +
           "\nbody:\ncall.i vm_rec 0\npopz.v\npop:\npopenv body\ncall.i vm_rec 0\npopz.v\nexit.i";
}

// The numbers a with statement uses for its special targets, passed as they are to the compiled
// iterator.
enum Target { kSelfT = -1, kOtherT = -2, kAllT = -3 };

struct WithRow {
    const char* name;
    const char* target;  // pushes the target
    int compiled;        // the compiled with's target: an instance number, or 0x5757 for the struct
    bool partOrder;      // two targets: the interpreter visits the first first, compiled code last first
};

// Runs each target through the interpreter, then walks the same target with WithIterator on the
// same instances, and compares the two visiting orders.
TEST_F(CallWithBreakTest, WithVisitsTheTargetsTheCompiledIterationVisits) {
    // A marker for the table and not a target number: a row holding it passes the struct itself to
    // the iterator.
    constexpr int kStruct = 0x5757;
    const WithRow rows[] = {
        {"self", "push.i.e -1", kSelfT, false},
        {"self (-6)", "push.i.e -6", -6, false},
        {"other", "push.i.e -2", kOtherT, false},
        {"object with one instance", "push.i.e 1", 1, false},
        {"object with three instances", "push.i.e 0", 0, false},
        {"object with two instances", "push.i.e 2", 2, true},
        {"object without instances", "push.i.e 3", 3, false},
        {"unknown object", "push.i.e 77", 77, false},
        {"all", "push.i.e -3", kAllT, false},
        {"no instance", "push.i.e -4", -4, false},
        {"an instance id", "push.i 100004", 100004, false},
        {"a missing instance id", "push.i 100099", 100099, false},
        {"a struct from the stack", "push.v self.s\npush.i.e -9", kStruct, false},
        {"a number from the stack", "push.i.e 0\nconv.i.v\npush.i.e -9", 0, false},
        // Only a constant -9 brings the item beneath; a computed one is a number without a target.
        {"a computed -9", "push.i.e 0\nconv.i.v\npush.i.e -9\nconv.i.d\nconv.d.i", -4, false},
    };
    for (const WithRow& row : rows) {
        SCOPED_TRACE(row.name);
        LoadGame(WithProgram(row.target));
        ASSERT_EQ(Execute(), "");
        // The last record comes from the call after the loop. It is checked for the restored scope
        // and then removed, which leaves the visits of the body.
        std::vector<CInstance*> got = Selves();
        ASSERT_FALSE(got.empty());
        EXPECT_EQ(got.back(), self_) << "self restored after the loop";
        EXPECT_EQ(g_seen.back().other, other_) << "other restored after the loop";
        got.pop_back();

        std::vector<CInstance*> compiled;
        // Copies, because the iterator writes the current target into self and changes other as it
        // goes.
        CInstance* self = self_;
        CInstance* other = other_;
        WithIterator it;
        RValue target = row.compiled == kStruct ? StructValue(strukt_) : RValue_Real(row.compiled);
        // Begin already puts the first target into self, so the body runs before Next is asked.
        // With no targets the loop is skipped, yet End is still called.
        if (WithIterator_Begin(&it, &self, &other, &target) > 0) {
            do {
                compiled.push_back(self);
            } while (WithIterator_Next(&it, &self));
        }
        WithIterator_End(&it, &self, &other);
        // For oC the compiled side gives the last collected instance first and the interpreter the
        // first, so the expected list is the compiled one reversed.
        if (row.partOrder) {
            ASSERT_EQ(compiled.size(), 2u);
            EXPECT_EQ(got, (std::vector<CInstance*>{compiled[1], compiled[0]}))
                << "two targets: collection order here, last collected first in compiled code";
        } else {
            EXPECT_EQ(got, compiled);
        }
        // Inside the body other is the scope that started the with (exchanged for other).
        for (size_t i = 0; i + 1 < g_seen.size(); ++i) EXPECT_EQ(g_seen[i].other, self_);
    }
}

TEST_F(CallWithBreakTest, WithOverAllVisitsTheLastFirstFromThreeTargetsOn) {
    for (int count : {5, 2}) {
        SCOPED_TRACE(count);
        LoadGame(WithProgram("push.i.e -3"), {count, 0, 0, 0});
        ASSERT_EQ(Execute(), "");
        std::vector<CInstance*> got = Selves();
        got.pop_back();
        // The room's own collection order is the reference. With five instances the visit runs
        // from active[4] down to active[0]; with two it follows the list as it stands.
        std::vector<CInstance*> active(count);
        ASSERT_EQ(Room_CollectActiveInstances(active.data(), count), count);
        ASSERT_EQ(got.size(), static_cast<size_t>(count));
        if (count == 5) {
            EXPECT_EQ(got.front(), active[4]) << "the fifth first";
            EXPECT_EQ(got.back(), active[0]) << "the first last";
        } else {
            EXPECT_EQ(got, active) << "two: the first first";
        }
    }
}

TEST_F(CallWithBreakTest, WithStructFlagTakesTheStructFromItsVariable) {
    // With the struct flag the variable on top of the stack is the target itself; no -9 is pushed
    // to announce it.
    LoadGame(WithProgram("push.v self.s", "pushenv struct pop"));
    ASSERT_EQ(Execute(), "");
    // One record from the body and one from after the loop, since a struct is a single target.
    ASSERT_EQ(g_seen.size(), 2u);
    EXPECT_EQ(g_seen[0].self, reinterpret_cast<CInstance*>(strukt_));
    EXPECT_EQ(g_seen[0].other, self_) << "the old self becomes other";
    EXPECT_EQ(g_seen[1].self, self_);

    LoadGame(WithProgram("push.v self.mp", "pushenv struct pop"));
    // A plain number is refused under the struct flag, although a number brought up by -9 is taken
    // as a target in the test above.
    SetValue("mp", RValue_Real(3));
    EXPECT_EQ(Execute(), "FOo");
}

struct WithErrorRow {
    const char* name;
    const char* target;
    const char* error;
};

TEST_F(CallWithBreakTest, WithRefusesGlobalLocalAndValuesThatNameNoTarget) {
    const WithErrorRow rows[] = {
        {"global", "push.i.e -5", "Cannot use global in with statement"},
        {"local", "push.i.e -7", "Cannot use local in with statement"},
        {"an array from the stack", "push.v self.mp\npush.i.e -9", "invalid with reference"},
    };
    for (const WithErrorRow& row : rows) {
        SCOPED_TRACE(row.name);
        LoadGame(WithProgram(row.target));
        RValue array = RValue_Undefined();
        RValue zero = RValue_Real(0);
        // Makes self.mp the array [0]. The global and local rows do not read it; they fail on the
        // number alone.
        Array_SetElement(&array, &zero, nullptr, 0);
        SetValue("mp", array);
        EXPECT_NE(Execute().find(row.error), std::string::npos);
        EXPECT_TRUE(g_seen.empty()) << "the body never ran";
    }
    // While errors are suppressed an invalid reference skips the body and the code goes on.
    LoadGame(WithProgram("push.v self.mp\npush.i.e -9"));
    RValue array = RValue_Undefined();
    RValue zero = RValue_Real(0);
    Array_SetElement(&array, &zero, nullptr, 0);
    SetValue("mp", array);
    // A global that outlives the test, so it is set back before the checks.
    g_RuntimeErrorsSuppressed = true;
    EXPECT_EQ(Execute(), "");
    g_RuntimeErrorsSuppressed = false;
    EXPECT_EQ(Selves(), std::vector<CInstance*>{self_}) << "only the call after the loop";
}

TEST_F(CallWithBreakTest, EarlyExitDropsTheFrameAndFreesItsArray) {
    // The body leaves after its first target, over one, two and three or more targets.
    const std::string program =
        "pushenv pop\nbody:\ncall.i vm_rec 0\npopz.v\n.word 0xBBF00000\nb after\npop:\npopenv body\n"
        "after:\ncall.i vm_rec 0\npopz.v\nexit.i";
    // With the default counts these visit one, two, three and six targets, which covers the
    // different ways a frame can hold them.
    for (const char* target : {"push.i.e 1", "push.i.e 2", "push.i.e 0", "push.i.e -3"}) {
        SCOPED_TRACE(target);
        LoadGame(std::string(target) + "\n" + program);
        ASSERT_EQ(Execute(), "");  // the first run makes what every later run reuses
        // Measured after a first run, so that what is allocated once does not count. Twenty more
        // runs must leave the number as it was; one lost array per run would show as 20.
        const int64_t blocks = MemoryManager_GetStats().heapBlocks;
        for (int i = 0; i < 20; ++i) {
            g_seen.clear();
            ASSERT_EQ(Execute(), "");
            // One record from the body although some targets have more, and one from after the
            // loop.
            ASSERT_EQ(g_seen.size(), 2u);
            EXPECT_EQ(g_seen[1].self, self_);
            EXPECT_EQ(g_seen[1].other, other_);
        }
        EXPECT_EQ(MemoryManager_GetStats().heapBlocks, blocks) << "no target array left behind";
    }
}

TEST_F(CallWithBreakTest, ARaiseOutOfAWithBodyFreesItsArray) {
    // The run ends inside the body over three targets, caught by a try handler around the with
    // and uncaught; what the same raise keeps outside a with is the baseline.
    const std::string raise = "call.i vm_rec 0\npopz.v\npush.v self.unset_here\npopz.v\n";
    const std::string with = "push.i.e 0\npushenv pop\nbody:\n" + raise + "pop:\npopenv body\n";
    // 28 bytes open the try block; the catch returns the exception.
    const std::string try_open =
        "push.i.e -1\nconv.i.v\npush.i.e 68\nconv.i.v\ncall.i @@try_hook@@ 2\npopz.v\n";
    struct Case {
        const char* name;
        std::string program;
    } cases[] = {
        {"uncaught, no with", raise + "exit.i"},
        {"uncaught in a with", with + "exit.i"},
        // 28 + 4 + 4 + 24 + 4 + 4 = 68: the ret.v after the exit.
        {"caught around a with", try_open + with + "exit.i\nret.v"},
    };
    // Heap blocks gained over twenty runs of each case. The first case raises with no with around
    // it and is the baseline for the other two.
    int64_t growth[3] = {0, 0, 0};
    for (int c = 0; c < 3; ++c) {
        SCOPED_TRACE(cases[c].name);
        LoadGame(cases[c].program + "\n.code unused\npush.v self.unset_here\nexit.i");
        // Three runs before measuring settle what is allocated once or reused between runs.
        for (int i = 0; i < 3; ++i) {
            RValue result = RValue_Undefined();
            Execute(&result);
            RValue_Free(&result);
            // The pending exception is reset after each run so that it neither affects the next
            // one nor stays in the block count.
            JS_ResetPendingException();
        }
        const int64_t blocks = MemoryManager_GetStats().heapBlocks;
        for (int i = 0; i < 20; ++i) {
            g_seen.clear();
            RValue result = RValue_Undefined();
            const std::string error = Execute(&result);
            if (c == 2) {
                EXPECT_EQ(error, "");
                EXPECT_EQ(result.Kind(), kValueStruct) << "the catch returned the exception";
            } else {
                EXPECT_NE(error, "");
            }
            RValue_Free(&result);
            JS_ResetPendingException();
            // The raise ends the loop on its first target, and in the caught case control goes to
            // the catch and not to the next target.
            EXPECT_EQ(g_seen.size(), 1u);
        }
        growth[c] = MemoryManager_GetStats().heapBlocks - blocks;
    }
    // An uncaught raise may keep blocks of its own, so the growth is compared with the baseline
    // and not with zero. One array lost per run would add 20.
    EXPECT_EQ(growth[1], growth[0]) << "no target array outlives its run";
    EXPECT_LE(growth[2], growth[0]) << "a caught raise frees the array too";
}

// ---- call.v ----

struct CallOutcome {
    double result = 0;
    CInstance* self = nullptr;
    std::vector<double> args;
    std::string error;
};

// Treats two NaNs in the same position as equal, which vector comparison would not; NaN here means
// a non-number such as undefined.
bool SameArgs(const std::vector<double>& a, const std::vector<double>& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (!(a[i] == b[i] || (std::isnan(a[i]) && std::isnan(b[i])))) return false;
    return true;
}

enum class Callee {
    BoundScript,
    UnboundScript,
    BoundArgs,
    LongLength,
    Native,
    BuiltinId,
    ScriptId,
    InvalidId
};

// One function value and the self value pushed with it. The script name matters to the rows that
// call a script; scr_flat covers scripts that keep no locals.
struct CallRow {
    const char* name;
    Callee callee;
    const char* selfValue;  // pushes the self value
    bool boundArgsDiffer;   // compiled calls do not insert "[[BoundArgs]]"
    const char* script = "scr_m";
};

// Calls the same function value through call.v and through Method_Call, and expects the same self,
// arguments and result, except where a row says that the two differ.
TEST_F(CallWithBreakTest, CallValueAgreesWithMethodCall) {
    const CallRow rows[] = {
        {"a method bound to a struct", Callee::BoundScript, "push.i.e -1\nconv.i.v", false},
        {"a method bound to a struct, its script keeping no locals", Callee::BoundScript,
         "push.i.e -1\nconv.i.v", false, "scr_flat"},
        {"a bound method whose self value is a string", Callee::BoundScript, "push.s \"x\"\nconv.s.v", false,
         "scr_flat"},
        {"an unbound method with a struct self value, its script keeping no locals", Callee::UnboundScript,
         "push.v self.s", false, "scr_flat"},
        {"bound arguments before the pushed ones", Callee::BoundArgs, "push.i.e -1\nconv.i.v", true},
        {"a declared length past the arguments", Callee::LongLength, "push.v self.s", false},
        {"a native function with an instance number as self", Callee::Native, "push.i 100004\nconv.i.v",
         false},
        {"a number naming a built-in", Callee::BuiltinId, "push.i.e -1\nconv.i.v", false},
        {"a number naming a script", Callee::ScriptId, "push.v self.s", false},
        {"a number naming nothing", Callee::InvalidId, "push.i.e -1\nconv.i.v", false},
    };
    for (const CallRow& row : rows) {
        SCOPED_TRACE(row.name);
        // m(3) through call.v: the argument, the self value, then the function value on top.
        LoadGame(std::string("push.i.e 3\nconv.i.v\n") + row.selfValue + "\npush.v self.f\ncall.v 1\nret.v");
        // A second struct, distinct from strukt_, so that the recorded self tells the bound struct
        // from the pushed one.
        HbObjectBase* bound = JS_NewPlainObject("Object");
        SetValue("n", StructValue(bound));  // kept alive by self
        const int32_t script_id = Script_FindId(row.script);
        // Script ids start at 100000, and subtracting that gives the index Script_Data takes on
        // the next line.
        ASSERT_GE(script_id, 100000);
        // Decoded as after a first call, so that the calls that can enter the script directly do.
        ASSERT_TRUE(Script_Data(script_id - 100000)->GetCode()->m_buffer->PreDecode());
        RValue callee = RValue_Undefined();
        // Stands for rows that push -1, which means the caller's own self. The cases below replace
        // it where the function value or the pushed value decides.
        CInstance* expected_self = self_;
        switch (row.callee) {
            case Callee::BoundScript:
            case Callee::UnboundScript:
            case Callee::BoundArgs:
            case Callee::LongLength: {
                // These rows pass undefined as the struct to bind, so the pushed self value is the
                // one that counts.
                const bool unbound = row.callee == Callee::LongLength || row.callee == Callee::UnboundScript;
                RValue args[2] = {unbound ? RValue_Undefined() : StructValue(bound), RValue_Real(script_id)};
                Method_Builtin(callee, nullptr, nullptr, 2, args);
                ASSERT_TRUE(callee.Kind() == kValueStruct && callee.obj);
                if (row.callee == Callee::BoundArgs) {
                    RValue list = RValue_Undefined();
                    for (int i = 0; i < 2; ++i) {
                        RValue v = RValue_Real(1 + i);
                        Array_SetElement(&list, &v, nullptr, i);
                    }
                    // The slot is overwritten by plain assignment, so its old value is freed
                    // first. The list is handed over to the slot and not freed here.
                    RValue_Free(callee.obj->FindOrAllocSlot(Variable_FindOrAddSlot("[[BoundArgs]]")));
                    *callee.obj->FindOrAllocSlot(Variable_FindOrAddSlot("[[BoundArgs]]")) = list;
                }
                // The script is called with one argument but declares three, which makes the call
                // fill up the missing ones.
                if (row.callee == Callee::LongLength)
                    *callee.obj->FindOrAllocSlot(Variable_FindOrAddSlot("length")) = RValue_Real(3);
                // An unbound method runs on the pushed struct. A bound one runs on its own struct
                // whatever was pushed, even the string in the third row.
                if (unbound) {
                    expected_self = reinterpret_cast<CInstance*>(strukt_);
                } else {
                    expected_self = reinterpret_cast<CInstance*>(bound);
                }
                break;
            }
            case Callee::Native:
                callee = StructValue(JS_CreateBuiltinFunction(Native, 1, false));
                // The pushed number 100004 must be resolved to the instance with that id, the
                // single oB.
                expected_self = instances_[3];
                break;
            case Callee::BuiltinId:
                callee = RValue_Real(vm_test::BuiltinId("vm_native"));
                break;
            case Callee::ScriptId:
                callee = RValue_Real(script_id);
                expected_self = reinterpret_cast<CInstance*>(strukt_);
                break;
            case Callee::InvalidId:
                // Below 100000, so it falls in the range of the built-ins, but no built-in has
                // this number.
                callee = RValue_Real(99998);
                break;
        }
        // SetValue frees what it is given, and callee is still needed for Method_Call.
        RValue callee_copy;
        RValue_CopyConstruct(&callee_copy, &callee);
        SetValue("f", callee_copy);

        CallOutcome vm;
        RValue result = RValue_Undefined();
        vm.error = Execute(&result);
        vm.result = AsNumber(result);
        RValue_Free(&result);
        if (!g_seen.empty()) {
            vm.self = g_seen.back().self;
            vm.args = g_seen.back().args;
        }

        // Cleared so that the records of the interpreter's run cannot pass for those of the
        // compiled call.
        g_seen.clear();
        CallOutcome compiled;
        RValue three = RValue_Real(3);
        RValue* argv[1] = {&three};
        RValue out = RValue_Undefined();
        try {
            // Receives the expected self directly, because the step that turns a pushed value into
            // a self belongs to call.v.
            Method_Call(expected_self, other_, out, 1, callee, argv);
        } catch (const HbTSKException& e) {
            compiled.error = MessageOf(e);
        }
        compiled.result = AsNumber(out);
        RValue_Free(&out);
        if (!g_seen.empty()) {
            compiled.self = g_seen.back().self;
            compiled.args = g_seen.back().args;
        }
        RValue_Free(&callee);

        // Compares whether each side failed and not the wording; the invalid id is the row whose
        // text is checked on both sides.
        EXPECT_EQ(vm.error.empty(), compiled.error.empty()) << vm.error << " / " << compiled.error;
        if (row.callee == Callee::InvalidId) {
            EXPECT_NE(vm.error.find("attempting to call invalid function with script index 99998"),
                      std::string::npos);
            EXPECT_NE(compiled.error.find("attempting to call invalid function with script index 99998"),
                      std::string::npos);
            continue;
        }
        EXPECT_EQ(vm.self, expected_self);
        EXPECT_EQ(compiled.self, expected_self);
        if (row.boundArgsDiffer) {
            EXPECT_TRUE(SameArgs(vm.args, {1, 2, 3})) << "bound [1, 2] called with (3)";
            EXPECT_TRUE(SameArgs(compiled.args, {3}));
            continue;
        }
        EXPECT_TRUE(SameArgs(vm.args, compiled.args));
        // Also confirms the argument count: 101 for a script called with one argument, 103 for the
        // padded one, 201 for the native function.
        EXPECT_EQ(vm.result, compiled.result);
        if (row.callee == Callee::LongLength) {
            const double nan = std::numeric_limits<double>::quiet_NaN();
            EXPECT_TRUE(SameArgs(vm.args, {3, nan, nan})) << "padded to the declared length";
        }
    }
}

// A function value that call.v must refuse, with the text it raises or, where the text is empty,
// the switch that lets the call go on.
struct BadCalleeRow {
    const char* name;
    const char* callee;  // pushes the function value
    bool badRefsIgnored;
    const char* error;  // "" when the call goes on with undefined
};

TEST_F(CallWithBreakTest, CallValueRefusesWhatIsNoFunction) {
    const BadCalleeRow rows[] = {
        {"unset", "call.i vm_unset 0", false, "Invalid callv target"},
        {"a string", "push.v self.mp", false, "Invalid callv target #2"},
        {"a struct that is no method", "push.v self.s", false, "Invalid callv target #2"},
        {"a struct with the bad-reference switch on", "push.v self.s", true, ""},
        {"a method with nothing to run", "push.v self.k", false, "Invalid callv target #1"},
    };
    for (const BadCalleeRow& row : rows) {
        SCOPED_TRACE(row.name);
        // 28 bytes open the try block, 16 push the argument and the self value, 8 the function
        // value, then call.v, popz.v and exit.i: the catch returns the exception at 64.
        LoadGame(std::string("push.i.e -1\nconv.i.v\npush.i.e 64\nconv.i.v\ncall.i @@try_hook@@ 2\npopz.v\n"
                             "push.i.e 3\nconv.i.v\npush.i.e -1\nconv.i.v\n") +
                 row.callee + "\ncall.v 1\npopz.v\nexit.i\nret.v");
        // self.k gets a script reference with no script behind it and self.mp a string, for the
        // rows that push them.
        RValue empty;
        RValue_NewScriptRef(&empty);
        SetValue("k", empty);
        RValue text = RValue_Undefined();
        RValue_InitString(&text, "x");
        SetValue("mp", text);
        Debug_EventSwitches().vmBadRefsIgnore = row.badRefsIgnored;
        RValue result = RValue_Undefined();
        std::string error = Execute(&result);
        // The raise is caught inside the program, so Execute reports no error and the text has to
        // be read from the returned exception.
        if (error.empty() && result.Kind() == kValueStruct && result.obj) {
            RValue message = RValue_Unset();
            JS_Get(result.obj, &message, "message");
            if (message.Kind() == kValueString) error = message.str->m_text;
            RValue_Free(&message);
        }
        RValue_Free(&result);
        if (*row.error) {
            EXPECT_NE(error.find(row.error), std::string::npos) << "[" << error << "]";
            // The search above would also accept the numbered messages, which begin with the same
            // words, so the plain one must be shown to have no "#".
            if (std::string(row.error) == "Invalid callv target") {
                EXPECT_EQ(error.find("#"), std::string::npos) << error;
            }
        } else {
            EXPECT_EQ(error, "");
        }
        // Holds for the ignored row as well: going on with undefined means that no function ran.
        EXPECT_TRUE(g_seen.empty());
    }
}

// No instance has the id 100099. The native call raises for it, and under suppression falls back
// to the caller's self instead of skipping the call.
TEST_F(CallWithBreakTest, ANativeCallReportsASelfNumberNamingNoInstance) {
    LoadGame("push.i.e 3\nconv.i.v\npush.i 100099\nconv.i.v\npush.v self.f\ncall.v 1\nret.v");
    SetValue("f", StructValue(JS_CreateBuiltinFunction(Native, 1, false)));
    EXPECT_NE(Execute().find("Unable to get object for index 100099"), std::string::npos);
    // Suppressed, the call goes on with the activation's self.
    g_RuntimeErrorsSuppressed = true;
    RValue result = RValue_Undefined();
    EXPECT_EQ(Execute(&result), "");
    g_RuntimeErrorsSuppressed = false;
    // 200 plus the one argument, so the call did take place.
    EXPECT_EQ(AsNumber(result), 201);
    ASSERT_FALSE(g_seen.empty());
    EXPECT_EQ(g_seen.back().self, self_);
    RValue_Free(&result);
}

// ---- break ----

struct BreakRow {
    const char* name;
    std::string program;  // leaves its answer on top as a variable
    double result;
    const char* error;
};

TEST_F(CallWithBreakTest, BreakSubOperations) {
    // Turns the condition left by a test operation into a number: bf jumps to "no" when it is
    // false and returns 0, otherwise 1 is returned.
    const std::string yes_no = "\nbf no\npush.i.e 1\nconv.i.v\nret.v\nno:\npush.i.e 0\nconv.i.v\nret.v";
    // self.mp is the one-element array [0], which is where the [1] in the range messages comes
    // from. Index 4 is refused by pushaf, which reads; a later test shows pushac growing the array
    // for the same index.
    const BreakRow rows[] = {
        {"chkindex passes 0", "push.i.e 0\nchkindex\npopz.i\npush.i.e 1\nconv.i.v\nret.v", 1, ""},
        {"chkindex passes 31999", "push.i.e 31999\nchkindex\npopz.i\npush.i.e 1\nconv.i.v\nret.v", 1, ""},
        {"chkindex refuses 32000", "push.i.e 32000\nchkindex\npopz.i\nexit.i", 0,
         "Array index must be < 32000"},
        {"chkindex refuses -1", "push.i.e -1\nchkindex\npopz.i\nexit.i", 0, "Array index must be positive"},
        {"undefined tests as null", "call.i vm_undefined 0\nbreak -10" + yes_no, 1, ""},
        {"a null pointer tests as null", "call.i vm_nullptr 0\nbreak -10" + yes_no, 1, ""},
        {"a number is not null", "push.i.e 0\nconv.i.v\nbreak -10" + yes_no, 0, ""},
        {"the static struct starts unmarked", "isstaticok" + yes_no, 0, ""},
        {"setstatic marks it", "setstatic\nisstaticok" + yes_no, 1, ""},
        {"pushac on a number", "push.i.e 0\nconv.i.v\npush.i.e 0\npushac\nret.v", 0,
         "variable is not an array"},
        {"popaf without pushac", "push.i.e 0\nconv.i.v\npush.i.e 0\nconv.i.v\npush.i.e 0\npopaf\nexit.i", 0,
         "Array setup incorrect"},
        {"pushac at a negative index", "push.v self.mp\npush.i.e -2\npushac\nret.v", 0,
         "Variable Index [-2] out of range [1]"},
        {"pushaf past the end", "push.v self.mp\npush.i.e 4\npushaf\nret.v", 0,
         "Variable Index [4] out of range [1]"},
    };
    for (const BreakRow& row : rows) {
        SCOPED_TRACE(row.name);
        // A fresh load for each row also starts the static struct unmarked, so the row that marks
        // it cannot affect another.
        LoadGame(row.program);
        RValue array = RValue_Undefined();
        RValue zero = RValue_Real(0);
        Array_SetElement(&array, &zero, nullptr, 0);
        SetValue("mp", array);
        RValue result = RValue_Undefined();
        const std::string error = Execute(&result);
        if (*row.error) {
            EXPECT_NE(error.find(row.error), std::string::npos) << error;
        } else {
            EXPECT_EQ(error, "");
            EXPECT_EQ(AsNumber(result), row.result);
        }
        RValue_Free(&result);
    }
}

// The nested store self.mp[2][1] = 7 and the read of it back, through pushac, popaf and pushaf;
// the same store through the compiled path on a copy of the starting array.
TEST_F(CallWithBreakTest, NestedArraysMatchTheCompiledElementStores) {
    for (bool shared_inner : {false, true}) {
        SCOPED_TRACE(shared_inner ? "the inner array shared with another variable" : "fresh arrays");
        // The first line fetches mp[2] for writing with pushac and stores 7 at its index 1 with
        // popaf. The second reads mp[2] and then [1] with pushaf and returns it.
        LoadGame(
            "push.i.e 7\nconv.i.v\npush.v self.mp\npush.i.e 2\npushac\npush.i.e 1\npopaf\n"
            "push.v self.mp\npush.i.e 2\npushaf\npush.i.e 1\npushaf\nret.v");
        // mp = [0, 0, [5]] with mp[2] also in k when shared.
        auto make = [&](RValue* outer, RValue* inner_out) {
            RValue zero = RValue_Real(0);
            RValue five = RValue_Real(5);
            RValue inner = RValue_Undefined();
            Array_SetElement(&inner, &five, nullptr, 0);
            *outer = RValue_Undefined();
            Array_SetElement(outer, &zero, nullptr, 0);
            Array_SetElement(outer, &zero, nullptr, 1);
            Array_SetElement(outer, &inner, nullptr, 2);
            if (inner_out)
                *inner_out = inner;
            else
                RValue_Free(&inner);
        };
        RValue outer, inner;
        make(&outer, &inner);
        SetValue("mp", outer);
        if (shared_inner)
            SetValue("k", inner);
        else
            RValue_Free(&inner);
        // The compiled side works on arrays of its own, built the same way, so neither store can
        // be seen by the other.
        RValue c_outer, c_inner;
        make(&c_outer, &c_inner);
        RValue c_k = RValue_Undefined();
        // Plays the part of self.k: a second holder of the inner array, which the store must not
        // change behind its back.
        if (shared_inner) RValue_CopyConstruct(&c_k, &c_inner);
        RValue_Free(&c_inner);
        RValue result = RValue_Undefined();
        ASSERT_EQ(Execute(&result), "");
        EXPECT_EQ(AsNumber(result), 7);
        RValue_Free(&result);

        // Compiled: element 2 by a write reference, then Array_SetElement at 1.
        const int64_t saved_owner = CurrentArrayOwner;
        // Array writes consult this global owner when deciding whether to copy, so it is set to
        // the same self for the compiled store and put back afterwards.
        CurrentArrayOwner = reinterpret_cast<int64_t>(self_);
        RValue ref = RValue_Undefined();
        // ref.ptr points at an element inside c_outer, so it is used at once, before anything can
        // move the items.
        ASSERT_TRUE(
            Array_GetElementRef(&ref, &c_outer, reinterpret_cast<HbObjectBase*>(self_), 2, true, true));
        RValue seven = RValue_Real(7);
        Array_SetElement(static_cast<RValue*>(ref.ptr), &seven, reinterpret_cast<HbObjectBase*>(self_), 1);
        CurrentArrayOwner = saved_owner;

        RValue mp = GetValue("mp");
        ASSERT_EQ(mp.Kind(), kValueArray);
        ASSERT_EQ(mp.arr->m_length, c_outer.arr->m_length);
        const RValue& got_inner = mp.arr->m_items[2];
        const RValue& want_inner = c_outer.arr->m_items[2];
        ASSERT_EQ(got_inner.Kind(), kValueArray);
        // Both inner arrays should have grown from [5] to [5, 7], that is from length 1 to 2.
        ASSERT_EQ(got_inner.arr->m_length, want_inner.arr->m_length);
        for (int i = 0; i < want_inner.arr->m_length; ++i)
            EXPECT_EQ(AsNumber(got_inner.arr->m_items[i]), AsNumber(want_inner.arr->m_items[i])) << i;
        if (shared_inner) {
            RValue k = GetValue("k");
            ASSERT_EQ(k.Kind(), kValueArray);
            // Does not say which outcome is right, just that after the store both sides either
            // still share the inner array or have both parted from it.
            EXPECT_EQ(k.arr == got_inner.arr, c_k.arr == want_inner.arr) << "copy-on-write alike";
            EXPECT_EQ(k.arr->m_length, c_k.arr->m_length);
            RValue_Free(&k);
        }
        RValue_Free(&mp);
        RValue_Free(&c_k);
        RValue_Free(&c_outer);
    }
}

TEST_F(CallWithBreakTest, PushacGrowsTheArrayAndMakesArrayElements) {
    // mp starts as [0], so index 4 lies past its end. pushac has to lengthen the array and turn
    // the new element into an array before popaf can store 9 at its index 0.
    LoadGame("push.i.e 9\nconv.i.v\npush.v self.mp\npush.i.e 4\npushac\npush.i.e 0\npopaf\nexit.i");
    RValue array = RValue_Undefined();
    RValue zero = RValue_Real(0);
    Array_SetElement(&array, &zero, nullptr, 0);
    SetValue("mp", array);
    ASSERT_EQ(Execute(), "");
    RValue mp = GetValue("mp");
    ASSERT_EQ(mp.Kind(), kValueArray);
    EXPECT_EQ(mp.arr->m_length, 5) << "grown to index + 1";
    ASSERT_EQ(mp.arr->m_items[4].Kind(), kValueArray);
    EXPECT_EQ(AsNumber(mp.arr->m_items[4].arr->m_items[0]), 9);
    // The element that was there before must survive the growth.
    EXPECT_EQ(AsNumber(mp.arr->m_items[0]), 0);
    RValue_Free(&mp);
}

}  // namespace
