// The operator suite's fixture: every instruction runs as a small assembled program (push L; push R;
// op; ret) through the real loader and interpreter. Each row names the operands, the instruction's
// mode and the expected result with its kind and item width, or the error text. Error rows run
// twice, raising and with errors suppressed (the flag set, the run ended after the instruction).
// Rows marked kSame are held against the compiled path (the core's operators and comparisons).
// Included by each operator test file; its helpers are the file's own.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <map>
#include <string>
#include <vector>

#include "core/conversions.h"
#include "core/js_conversions.h"
#include "core/memory_manager.h"
#include "core/object_base.h"
#include "core/object_model.h"
#include "core/ref_array.h"
#include "core/value_operators.h"
#include "vm/interpreter_support.h"
#include "vm/vm_operators.h"

namespace {

using vm_test::EnsureBuiltin;

std::vector<RValue> g_values;
bool g_marked = false;

// Argument 0 is an index of g_values: the result is a counted copy of that value.
inline void Value(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    RValue_Free(&result);
    RValue_CopyConstruct(&result, &g_values[static_cast<size_t>(args[0].real)]);
}
inline void Mark(RValue& result, CInstance*, CInstance*, int, RValue*) {
    g_marked = true;
    RValue_Free(&result);
}

// ---- Operands ----

struct Operand {
    std::string code;   // the instructions that push it
    int type;           // its stack type code
    const char* value;  // the variable's name in the value table, or ""
};

inline Operand D(const char* x) {
    return {std::string(" push.d ") + x + "\n", 0, ""};
}
inline Operand F(const char* x) {
    return {std::string(" push.f ") + x + "\n", 1, ""};
}
inline Operand I(const char* x) {
    return {std::string(" push.i ") + x + "\n", 2, ""};
}
inline Operand L(const char* x) {
    return {std::string(" push.l ") + x + "\n", 3, ""};
}
inline Operand B(const char* x) {
    return {std::string(" push.b ") + x + "\n", 4, ""};
}
inline Operand S(const char* text) {
    return {std::string(" push.s \"") + text + "\"\n", 6, ""};
}
inline Operand U() {  // no bytes, read as undefined
    return {"", 9, ""};
}
inline Operand E() {  // a type code without bytes that is no operand type
    return {"", 15, ""};
}
// A variable item holding the named value of the table (Variables()).
inline Operand V(const char* name) {
    return {"", 5, name};
}
// No left operand: the unary instructions.
inline Operand N() {
    return {"", -1, ""};
}
// conv's destination: a type code only.
inline Operand To(int type) {
    return {"", type, ""};
}

inline const char* Suffix(int type) {
    static const char* const kSuffixes[16] = {".d", ".f", ".i", ".l", ".b", ".v", ".s", ".ds",
                                              ".~", ".u", "",   "",   "",   "",   "",   ".e"};
    return kSuffixes[type];
}

// ---- Expectations ----

enum class Outcome { Value, VMError, Raise, GoesOn };

struct Expect {
    Outcome outcome = Outcome::Value;
    int shape = 0;  // the result item's type code (5: a variable item)
    uint32_t kind = kValueNumber;
    double real = 0;
    int64_t integer = 0;
    std::string text;
    std::string error;
};

inline Expect Real(double x, int shape = 0) {
    Expect e;
    e.shape = shape;
    e.real = x;
    return e;
}
inline Expect Int32(int64_t x, int shape = 2) {
    Expect e;
    e.shape = shape;
    e.kind = kValueInt32;
    e.integer = x;
    return e;
}
inline Expect Int64(int64_t x, int shape = 3) {
    Expect e;
    e.shape = shape;
    e.kind = kValueInt64;
    e.integer = x;
    return e;
}
// A boolean item (1 or 0).
inline Expect Bool(bool x) {
    Expect e;
    e.shape = 4;
    e.kind = kValueBool;
    e.real = x ? 1 : 0;
    return e;
}
inline Expect Str(const char* text, int shape = 6) {
    Expect e;
    e.shape = shape;
    e.kind = kValueString;
    e.text = text;
    return e;
}
inline Expect Error(const char* text) {
    Expect e;
    e.outcome = Outcome::VMError;
    e.error = text;
    return e;
}
// A script exception (a ReferenceError), raised whether or not errors are suppressed.
inline Expect Raise(const char* text) {
    Expect e;
    e.outcome = Outcome::Raise;
    e.error = text;
    return e;
}
// A runtime error that, while suppressed, lets the operation go on with 0 into `then`.
inline Expect GoesOn(const char* text, Expect then) {
    then.outcome = Outcome::GoesOn;
    then.error = text;
    return then;
}

constexpr double kInf = std::numeric_limits<double>::infinity();
const char* const kSame = "same";

struct Row {
    const char* name;
    const char* op;
    int mode;
    Operand left, right;
    Expect expect;
    // kSame: the compiled operator gives the same value, kind and text; another text: the
    // interpreter's own rule, where it parts from the compiled one; null: no compiled rule.
    const char* compiled = nullptr;
    bool unsignedShift = false;  // shr's flag
};

class OperatorTest : public vm_test::InterpreterTest {
protected:
    void SetUp() override {
        InterpreterTest::SetUp();
        EnsureBuiltin("vm_value", Value, 1);
        EnsureBuiltin("vm_mark", Mark, 0);
        Variables();
        g_marked = false;
    }
    void TearDown() override {
        for (RValue& v : g_values) RValue_Free(&v);
        g_values.clear();
        names_.clear();
        InterpreterTest::TearDown();
    }

    void Variables() {
        auto add = [&](const char* name, RValue v) {
            names_[name] = static_cast<int>(g_values.size());
            g_values.push_back(v);
        };
        RValue v;
        add("real 2.5", RValue_Real(2.5));
        add("real 3", RValue_Real(3));
        add("real 10", RValue_Real(10));
        v.v64 = 0;
        v.flags = 0;
        v.kind = kValueInt32;
        v.v32 = 7;
        add("int32 7", v);
        v.kind = kValueInt64;
        v.v64 = 5;
        add("int64 5", v);
        v = RValue_Real(1);
        v.kind = kValueBool;
        add("bool true", v);
        for (const char* text : {"ab", "cd", "3", "x", "2"}) {
            RValue s = RValue_Undefined();
            RValue_InitString(&s, text);
            add((std::string("string ") + text).c_str(), s);
        }
        RValue empty = RValue_Undefined();
        empty.kind = kValueString;
        empty.str =
            static_cast<RefString*>(MemoryManager::Alloc(sizeof(RefString), __FILE__, __LINE__, false));
        empty.str->Init(nullptr);
        add("string without text", empty);
        RValue array = RValue_Undefined();
        array.kind = kValueArray;
        array.arr = RefDynamicArrayOfRValue::New();
        add("array", array);
        RValue ptr = RValue_Undefined();
        ptr.kind = kValuePtr;
        ptr.ptr = &names_;
        add("ptr", ptr);
        add("undefined", RValue_Undefined());
        RValue null = RValue_Undefined();
        null.kind = kValueNull;
        add("null", null);
        RValue object = RValue_Undefined();
        object.kind = kValueStruct;
        RValue_NewStruct(&object);
        add("struct", object);
        add("unset", RValue_Unset());
        RValue vec3 = RValue_Undefined();
        vec3.kind = kValueVec3;
        vec3.ptr = nullptr;
        add("vec3", vec3);
        add("prototype with x", RValue_Undefined());
        add("struct inheriting x", RValue_Undefined());
    }

    // Property names are numbered by the loaded game: objects with properties are made after
    // each load. A struct whose prototype (kept in the table beside it) has "x".
    void Loaded() {
        RValue& proto = g_values[static_cast<size_t>(names_["prototype with x"])];
        RValue& child = g_values[static_cast<size_t>(names_["struct inheriting x"])];
        RValue_Free(&child);
        RValue_Free(&proto);
        RValue_NewStruct(&proto);
        RValue x = RValue_Real(1);
        JS_Put(proto.obj, &x, "x", false);
        RValue_NewStruct(&child);
        child.obj->m_prototype = proto.obj;
    }

    // The message of what the call raises: a runtime error's text, or a thrown error object's
    // "message"; "" when nothing was raised.
    template <typename F>
    static std::string Raised(F&& f) {
        try {
            f();
        } catch (const HbTSKException& e) {
            if (*e.Message() || e.value.Kind() != kValueStruct || !e.value.obj) return e.Message();
            RValue message = RValue_Undefined();
            JS_Get(e.value.obj, &message, "message");
            std::string text = RValue_StringText(&message);
            RValue_Free(&message);
            return text.empty() ? "<raised>" : text;
        }
        return "";
    }

    std::string Push(const Operand& o) {
        if (o.type != 5 || !*o.value) return o.code;
        const auto it = names_.find(o.value);
        EXPECT_NE(it, names_.end()) << o.value;
        return " push.i.e " + std::to_string(it->second) + "\n conv.i.v\n call.i vm_value 1\n";
    }

    static int Bytes(const Operand& o) {
        if (o.type == 5 && *o.value) return 16;
        if (o.code.empty()) return 0;
        return o.type == 0 || o.type == 3 ? 12 : 8;
    }

    // The message of the error object a catch returned.
    static std::string Caught(RValue* result) {
        std::string text = "<no error object>";
        if (result->Kind() == kValueStruct && result->obj) {
            RValue message = RValue_Unset();
            JS_Get(result->obj, &message, "message");
            text = RValue_StringText(&message);
            RValue_Free(&message);
        }
        RValue_Free(result);
        return text;
    }

    // The program: the value code, and a second one whose result is a marker beneath the operands,
    // which comes back only when the result had the expected width.
    std::string Program(const Row& r) {
        const std::string op = std::string(" ") + r.op + Suffix(r.right.type) +
                               (r.left.type >= 0 ? Suffix(r.left.type) : "") + " " + std::to_string(r.mode) +
                               (r.unsignedShift ? " unsigned" : "") + "\n";
        const std::string operands = Push(r.left) + Push(r.right) + op;
        const Expect& e = r.expect;
        if (e.outcome == Outcome::VMError)
            return ".code main\n" + operands + " call.i vm_mark 0\n popz.v\n exit.i\n";
        if (e.outcome == Outcome::Raise) {
            // Inside a try block whose catch returns the exception: 28 bytes open it.
            const int catch_offset = 28 + Bytes(r.left) + Bytes(r.right) + 4 + 16;
            return ".code main\n push.i.e -1\n conv.i.v\n push.i.e " + std::to_string(catch_offset) +
                   "\n conv.i.v\n call.i @@try_hook@@ 2\n popz.v\n" + operands +
                   " call.i vm_mark 0\n popz.v\n exit.i\n ret.v\n";
        }
        return ".code main\n" + operands + " call.i vm_mark 0\n popz.v\n ret" + Suffix(e.shape) +
               "\n.code width\n push.i 4242\n" + operands + " popz" + Suffix(e.shape) + "\n ret.i\n";
    }

    static void ExpectResult(const RValue& got, const Expect& e, const std::string& where) {
        ASSERT_EQ(got.Kind(), e.kind) << where;
        if (e.shape == 5) {
            EXPECT_EQ(got.flags, 0u) << where << " flags";
        }
        switch (e.kind) {
            case kValueNumber:
                if (std::isnan(e.real)) {
                    EXPECT_TRUE(std::isnan(got.real)) << where << " " << got.real;
                } else {
                    EXPECT_EQ(got.real, e.real) << where;
                    EXPECT_EQ(std::signbit(got.real), std::signbit(e.real)) << where << " sign";
                }
                break;
            case kValueInt32:
                EXPECT_EQ(got.v32, e.integer) << where;
                break;
            case kValueInt64:
                EXPECT_EQ(got.v64, e.integer) << where;
                break;
            case kValueString:
                EXPECT_EQ(std::string(RValue_StringText(&got)), e.text) << where;
                // The interpreter lets go of the constants its pushes share: what is left is the
                // result's own reference.
                VM_Shutdown();
                EXPECT_EQ(got.str->m_refCount, 1) << where << " one reference";
                break;
            case kValueBool:
                EXPECT_EQ(got.real, e.real) << where;
                break;
            default:
                break;
        }
    }

    // The operand as the compiled operators see it; false for item types they have no value for.
    bool AsValue(const Operand& o, RValue* out) {
        std::string text = o.code.substr(o.code.find(' ', 1) + 1);
        text.pop_back();
        switch (o.type) {
            case 0:
                *out = RValue_Real(std::strtod(text.c_str(), nullptr));
                return true;
            case 2:
                *out = RValue_Real(0);
                out->kind = kValueInt32;
                out->v32 = static_cast<int32_t>(std::strtol(text.c_str(), nullptr, 10));
                return true;
            case 3:
                *out = RValue_Real(0);
                out->kind = kValueInt64;
                out->v64 = std::strtoll(text.c_str(), nullptr, 10);
                return true;
            case 6:
                *out = RValue_Undefined();
                RValue_InitString(out, text.substr(1, text.size() - 2).c_str());
                return true;
            case 4:
                *out = RValue_Real(text == "true" ? 1 : 0);
                out->kind = kValueBool;
                return true;
            case 5:
                RValue_CopyConstruct(out, &g_values[static_cast<size_t>(names_[o.value])]);
                return true;
            default:
                return false;
        }
    }

    // The compiled path's answer for a comparison kind: the value comparison with the epsilon for
    // kinds 1 to 6, the script-object routines for the others.
    static bool CompiledComparison(int kind, const RValue& l, const RValue& r) {
        if (kind <= 6) {
            const int c = RValue_Compare(&l, &r, false, MathEpsilon);
            const bool answers[] = {c<0, c <= 0, c == 0, c != 0, c >= 0, c> 0};
            return answers[kind - 1];
        }
        RValue out = RValue_Undefined();
        bool answer = false;
        if (kind <= 10) {
            const bool swapped = kind == 8 || kind == 9;
            JS_AbstractRelationalCompare(&out, swapped ? &r : &l, swapped ? &l : &r, !swapped);
            if (out.Kind() != kValueUndefined) answer = (out.real != 0) == (kind == 7 || kind == 8);
        } else if (kind <= 13) {
            JS_AbstractEquals(&out, &l, &r);
            answer = (out.real != 0) == (kind == 12);
        } else {
            answer = JS_StrictEquals(&l, &r) == (kind == 14);
        }
        RValue_Free(&out);
        return answer;
    }

    void Compare(const Row& r, const RValue& got) {
        RValue l = RValue_Undefined(), rv = RValue_Undefined();
        if (!AsValue(r.left, &l)) return;
        if (!AsValue(r.right, &rv)) {
            RValue_Free(&l);
            return;
        }
        const std::string op = r.op;
        if (op == "set") {
            EXPECT_EQ(got.real != 0, CompiledComparison(r.mode, l, rv))
                << r.name << " against the compiled comparison";
            RValue_Free(&l);
            RValue_Free(&rv);
            return;
        }
        std::string raised;
        try {
            if (op == "add") l += rv;
            if (op == "sub") l -= rv;
            if (op == "mul") l *= rv;
            if (op == "div") l /= rv;
        } catch (const HbTSKException& e) {
            raised = e.Message();
        }
        const std::string where = std::string(r.name) + " against the compiled operator";
        EXPECT_EQ(raised, "") << where;
        if (raised.empty()) {
            Expect e = r.expect;
            e.kind = got.Kind();
            ExpectResult(l, e, where);
        }
        RValue_Free(&l);
        RValue_Free(&rv);
    }

    void Check(const Row& r) {
        SCOPED_TRACE(r.name);
        const Expect& e = r.expect;
        Load(Program(r));
        if (HasFatalFailure()) return;
        Loaded();
        if (e.outcome == Outcome::Value) {
            RValue got = RValue_Undefined();
            EXPECT_EQ(Raised([&] {
                          const RValue run = Run();
                          std::memcpy(static_cast<void*>(&got), &run, sizeof got);
                      }),
                      "");
            EXPECT_TRUE(g_marked) << "the code went on";
            ExpectResult(got, e, r.name);
            if (r.compiled == kSame) Compare(r, got);
            RValue_Free(&got);
            RValue marker = RValue_Undefined();
            Code_Execute(nullptr, nullptr, Code(1), &marker, 0);
            EXPECT_EQ(marker.Kind(), kValueInt32);
            EXPECT_EQ(marker.v32, 4242) << "the result's width";
        } else if (e.outcome == Outcome::Raise) {
            for (bool suppressed : {false, true}) {
                g_RuntimeErrorsSuppressed = suppressed;
                RValue got = Run();
                EXPECT_EQ(Caught(&got), e.error) << "suppressed " << suppressed;
                EXPECT_FALSE(g_marked);
            }
            g_RuntimeErrorsSuppressed = false;
        } else {
            EXPECT_EQ(Raised([&] { Run(); }), e.error);
            EXPECT_FALSE(g_marked);
            g_RuntimeErrorsSuppressed = true;
            g_RuntimeErrorFlag = false;
            g_marked = false;
            {
                RValue got = Run();
                EXPECT_TRUE(g_RuntimeErrorFlag);
                if (e.outcome == Outcome::GoesOn) {
                    EXPECT_TRUE(g_marked) << "the code went on";
                    ExpectResult(got, e, r.name);
                } else {
                    EXPECT_FALSE(g_marked) << "the run ended after the instruction";
                }
                RValue_Free(&got);
            }
            g_RuntimeErrorsSuppressed = false;
        }
        // Every consumed copy of a table string gave its reference back.
        for (const auto& [name, index] : names_) {
            const RValue& v = g_values[static_cast<size_t>(index)];
            if (v.Kind() == kValueString) {
                EXPECT_EQ(v.str->m_refCount, 1) << name;
            }
        }
        g_marked = false;
    }

    void CheckAll(const std::vector<Row>& rows) {
        for (const Row& r : rows) Check(r);
    }

    std::map<std::string, int> names_;
};

}  // namespace
