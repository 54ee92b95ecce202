// The arithmetic instructions run as small assembled programs (push L; push R; op; ret): each row
// names the operands, the instruction's mode and the expected result with its kind and item width,
// or the error text. Error rows run twice, raising and with errors suppressed (the flag set, the
// run ended after the instruction). Typed rows on numbers and strings are held against the compiled
// operators (+=, -=, *=, /=) unless they name where the interpreter's own rule parts from them.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <map>
#include <string>
#include <vector>

#include "core/conversions.h"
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
void Value(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    RValue_Free(&result);
    RValue_CopyConstruct(&result, &g_values[static_cast<size_t>(args[0].real)]);
}
void Mark(RValue& result, CInstance*, CInstance*, int, RValue*) {
    g_marked = true;
    RValue_Free(&result);
}

// ---- Operands ----

struct Operand {
    std::string code;   // the instructions that push it
    int type;           // its stack type code
    const char* value;  // the variable's name in the value table, or ""
};

Operand D(const char* x) {
    return {std::string(" push.d ") + x + "\n", 0, ""};
}
Operand F(const char* x) {
    return {std::string(" push.f ") + x + "\n", 1, ""};
}
Operand I(const char* x) {
    return {std::string(" push.i ") + x + "\n", 2, ""};
}
Operand L(const char* x) {
    return {std::string(" push.l ") + x + "\n", 3, ""};
}
Operand B(const char* x) {
    return {std::string(" push.b ") + x + "\n", 4, ""};
}
Operand S(const char* text) {
    return {std::string(" push.s \"") + text + "\"\n", 6, ""};
}
Operand U() {  // no bytes, read as undefined
    return {"", 9, ""};
}
Operand E() {  // a type code without bytes that is no operand type
    return {"", 15, ""};
}
// A variable item holding the named value of the table (Variables()).
Operand V(const char* name) {
    return {"", 5, name};
}

const char* Suffix(int type) {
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

Expect Real(double x, int shape = 0) {
    Expect e;
    e.shape = shape;
    e.real = x;
    return e;
}
Expect Int32(int64_t x, int shape = 2) {
    Expect e;
    e.shape = shape;
    e.kind = kValueInt32;
    e.integer = x;
    return e;
}
Expect Int64(int64_t x, int shape = 3) {
    Expect e;
    e.shape = shape;
    e.kind = kValueInt64;
    e.integer = x;
    return e;
}
Expect Str(const char* text, int shape = 6) {
    Expect e;
    e.shape = shape;
    e.kind = kValueString;
    e.text = text;
    return e;
}
Expect Error(const char* text) {
    Expect e;
    e.outcome = Outcome::VMError;
    e.error = text;
    return e;
}
// A script exception (a ReferenceError), raised whether or not errors are suppressed.
Expect Raise(const char* text) {
    Expect e;
    e.outcome = Outcome::Raise;
    e.error = text;
    return e;
}
// A runtime error that, while suppressed, lets the operation go on with 0 into `then`.
Expect GoesOn(const char* text, Expect then) {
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
        if (o.type != 5) return o.code;
        const auto it = names_.find(o.value);
        EXPECT_NE(it, names_.end()) << o.value;
        return " push.i.e " + std::to_string(it->second) + "\n conv.i.v\n call.i vm_value 1\n";
    }

    static int Bytes(const Operand& o) {
        if (o.type == 5) return 16;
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
        const std::string op = std::string(" ") + r.op + Suffix(r.right.type) + Suffix(r.left.type) + " " +
                               std::to_string(r.mode) + "\n";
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
                EXPECT_EQ(got.str->m_refCount, 1) << where << " a new record";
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
            case 5:
                RValue_CopyConstruct(out, &g_values[static_cast<size_t>(names_[o.value])]);
                return true;
            default:
                return false;
        }
    }

    void Compare(const Row& r, const RValue& got) {
        RValue l = RValue_Undefined(), rv = RValue_Undefined();
        if (!AsValue(r.left, &l)) return;
        if (!AsValue(r.right, &rv)) {
            RValue_Free(&l);
            return;
        }
        const std::string op = r.op;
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

TEST_F(OperatorTest, AddTyped) {
    CheckAll({
        {"00", "add", 0, D("1.5"), D("2.25"), Real(3.75), kSame},
        {"02", "add", 0, D("1.5"), I("2"), Real(3.5), kSame},
        {"03", "add", 0, D("1.5"), L("2"), Real(3.5), kSame},
        {"06 truncates the parsed real", "add", 0, D("1.5"), S("2.9"), Real(3.5),
         "06's parsed text is truncated to 32 bits"},
        {"06 blanks and a tail", "add", 0, D("1"), S("  12abc"), Real(13), nullptr},
        {"06 outside 32 bits", "add", 0, D("0"), S("1e20"), Real(-2147483648.0), nullptr},
        {"06 without a number", "add", 0, D("1.5"), S("x"),
         GoesOn("unable to convert string \"x\" to float", Real(1.5)), nullptr},
        {"20", "add", 0, I("2"), D("0.5"), Real(2.5), kSame},
        {"22", "add", 0, I("40"), I("2"), Int32(42), kSame},
        {"22 wraps", "add", 0, I("2147483647"), I("1"), Int32(-2147483648LL), "the compiled int32 sum"},
        {"23", "add", 0, I("-1"), L("5"), Int64(4), "23's 64-bit result"},
        {"26 low 32 bits", "add", 0, I("1"), S("4294967301"), Int32(6), "26 parses the text"},
        {"26 without a number", "add", 0, I("1"), S("q"),
         GoesOn("unable to convert string \"q\" to int64", Int32(1)), nullptr},
        {"30", "add", 0, L("2"), D("0.5"), Real(2.5), kSame},
        {"32", "add", 0, L("9000000000"), I("1"), Int64(9000000001LL), kSame},
        {"33 wraps", "add", 0, L("9223372036854775807"), L("1"), Int64(std::numeric_limits<int64_t>::min()),
         nullptr},
        {"36", "add", 0, L("1"), S(" 41"), Int64(42), "36 parses the text"},
        {"66", "add", 0, S("ab"), S("cd"), Str("abcd"), kSame},
        {"66 empty texts", "add", 0, S(""), S(""), Str(""), kSame},
        {"60", "add", 0, S("ab"), D("1"), Error("DoAdd :: Execution Error"),
         "60 \"DoAdd :: Execution Error\" against \"unable to add a number to string\""},
        {"62", "add", 0, S("ab"), I("1"), Error("DoAdd :: Execution Error"), nullptr},
        {"63", "add", 0, S("ab"), L("1"), Error("DoAdd :: Execution Error"), nullptr},
        {"float", "add", 0, F("1"), D("1"), Error("DoAdd :: Execution Error"), nullptr},
        {"bool item", "add", 0, D("1"), B("true"), Error("DoAdd :: Execution Error"), nullptr},
        {"undefined item", "add", 0, D("1"), U(), Error("DoAdd :: Execution Error"), nullptr},
        {"code without bytes", "add", 0, D("1"), E(), Error("DoAdd :: Execution Error"), nullptr},
        {"mode 3 is typed", "add", 3, I("1"), I("2"), Int32(3), kSame},
    });
}

TEST_F(OperatorTest, AddTypedOnVariables) {
    CheckAll({
        {"55 strings", "add", 0, V("string ab"), V("string cd"), Str("abcd", 5), kSame},
        {"55 real and text", "add", 0, V("real 2.5"), V("string 3"), Real(5.5, 5), "06 truncates 3 to 3"},
        {"55 reals", "add", 0, V("real 2.5"), V("real 3"), Real(5.5, 5), kSame},
        {"55 bool left", "add", 0, V("bool true"), V("real 3"), Real(4, 5),
         "a bool left operand gives a real, not a bool"},
        {"55 int32 int64", "add", 0, V("int32 7"), V("int64 5"), Int64(12, 5), "23's 64-bit result"},
        {"05 int32 in a variable", "add", 0, D("1"), V("int32 7"), Real(8, 5), kSame},
        {"56 text without text", "add", 0, S("ab"), V("string without text"), Str("ab", 5), kSame},
        {"right array", "add", 0, D("1"), V("array"), Error("DoAdd :1: illegal array use"), nullptr},
        {"left array", "add", 0, V("array"), D("1"), Error("DoAdd :2: illegal array use"), nullptr},
        {"ptr", "add", 0, D("1"), V("ptr"), Error("DoAdd :1: illegal pointer use"), nullptr},
        {"undefined", "add", 0, V("undefined"), D("1"), Error("DoAdd :2: undefined value"), nullptr},
        {"null", "add", 0, D("1"), V("null"), Error("DoAdd :1: Malformed variable"), nullptr},
        {"struct", "add", 0, D("1"), V("struct"), Error("DoAdd :1: Malformed variable"), nullptr},
        {"unset", "add", 0, V("unset"), D("1"), Error("DoAdd :2: Malformed variable"), nullptr},
    });
}

TEST_F(OperatorTest, AddScriptForms) {
    CheckAll({
        {"1 + \"2\"", "add", 1, I("1"), S("2"), Str("12", 5), nullptr},
        {"1 + true", "add", 1, I("1"), B("true"), Real(2, 5), nullptr},
        {"reals", "add", 1, D("1.5"), L("2"), Real(3.5, 5), nullptr},
        {"text and a variable", "add", 1, V("string ab"), V("real 2.5"), Str("ab2.5", 5), nullptr},
        {"undefined is 0", "add", 1, U(), D("1"), Real(1, 5), nullptr},
        {"unset left", "add", 1, V("unset"), D("1"), Raise("could not find variable before '+' operator"),
         nullptr},
        {"unset right", "add", 1, D("1"), E(), Raise("could not find variable after '+' operator"), nullptr},
        {"array", "add", 1, D("1"), V("array"), Error("unhandled type for F_JS_ToPrimitive (2)"), nullptr},
        {"struct without valueOf", "add", 1, V("struct"), D("1"),
         Error("Could not convert left-hand-side of add operator to a primitive"), nullptr},
        {"mode 2 texts", "add", 2, S("1"), S("2"), Real(3, 5), nullptr},
        {"mode 2 struct", "add", 2, D("1"), V("struct"),
         Error("Could not convert right-hand-side of add operator to a number # 2"), nullptr},
        {"mode 2 unset", "add", 2, E(), D("1"), Raise("could not find variable before '+'"), nullptr},
        {"mode 2 unset right", "add", 2, D("1"), V("unset"), Raise("could not find variable after '+'"),
         nullptr},
    });
}

TEST_F(OperatorTest, SubTyped) {
    CheckAll({
        {"00", "sub", 0, D("5"), D("1.5"), Real(3.5), kSame},
        {"02", "sub", 0, D("5"), I("1"), Real(4), kSame},
        {"20", "sub", 0, I("5"), D("0.5"), Real(4.5), kSame},
        {"22", "sub", 0, I("5"), I("7"), Int32(-2), kSame},
        {"22 wraps", "sub", 0, I("-2147483648"), I("1"), Int32(2147483647), nullptr},
        {"23", "sub", 0, I("5"), L("7"), Int64(-2), nullptr},
        {"33", "sub", 0, L("5"), L("7"), Int64(-2), kSame},
        {"06 parses", "sub", 0, D("10"), S("2.5"), Real(7.5), "strings parse as reals"},
        {"66 parses both", "sub", 0, S("10"), S("4"), Real(6), nullptr},
        {"26 gives a double", "sub", 0, I("10"), S("4"), Real(6), nullptr},
        {"65 gives a variable", "sub", 0, S("10"), V("real 2.5"), Real(7.5, 5), nullptr},
        {"06 without a number", "sub", 0, D("10"), S("x"), Error("unable to convert string \"x\" to float"),
         nullptr},
        {"variable text without a number", "sub", 0, D("10"), V("string x"),
         Error("unable to convert string \"x\" to float"), nullptr},
        {"float", "sub", 0, F("1"), D("1"), Error("DoSub:: Execution Error"), nullptr},
        {"right array", "sub", 0, D("1"), V("array"), Error("DoSub :1: illegal array use"), nullptr},
        {"left ptr", "sub", 0, V("ptr"), D("1"), Error("DoSub :2: illegal pointer use"), nullptr},
        {"mode 2 is typed", "sub", 2, I("5"), I("7"), Int32(-2), nullptr},
    });
}

TEST_F(OperatorTest, MulTyped) {
    CheckAll({
        {"00", "mul", 0, D("1.5"), D("2"), Real(3), kSame},
        {"22", "mul", 0, I("6"), I("7"), Int32(42), kSame},
        {"22 low 32 bits", "mul", 0, I("65536"), I("65537"), Int32(65536), nullptr},
        {"32", "mul", 0, L("3000000000"), I("3"), Int64(9000000000LL), kSame},
        {"26 repeats", "mul", 0, I("3"), S("ab"), Str("ababab"), kSame},
        {"26 zero times", "mul", 0, I("0"), S("ab"), Str(""), kSame},
        {"26 negative count", "mul", 0, I("-3"), S("ab"), Str(""), nullptr},
        {"06 truncates the count", "mul", 0, D("2.9"), S("ab"), Str("abab"), nullptr},
        {"06 NaN count", "mul", 0, D("nan"), S("ab"), Str(""), nullptr},
        {"56 repeats", "mul", 0, V("int32 7"), S("x"), Str("xxxxxxx", 5), nullptr},
        {"62", "mul", 0, S("ab"), I("3"), Error("DoMul :: Execution Error"), nullptr},
        {"66", "mul", 0, S("ab"), S("cd"), Error("DoMul :: Execution Error"), nullptr},
        {"36", "mul", 0, L("2"), S("ab"), Error("DoMul :: Execution Error"), nullptr},
        {"right array", "mul", 0, D("1"), V("array"), Error("illegal array use"), nullptr},
        {"left array", "mul", 0, V("array"), D("1"), Error("Variable is malformed"), nullptr},
        {"undefined", "mul", 0, D("1"), V("undefined"), Error("undefined value"), nullptr},
        {"struct", "mul", 0, D("1"), V("struct"), Error("Variable is malformed"), nullptr},
    });
}

TEST_F(OperatorTest, DivRemModTyped) {
    CheckAll({
        {"div 00", "div", 0, D("7"), D("2"), Real(3.5), kSame},
        {"div 00 by zero", "div", 0, D("1"), D("0"), Real(kInf), kSame},
        {"div 02 by zero", "div", 0, D("-1"), I("0"), Real(-kInf), nullptr},
        {"div 22 truncates", "div", 0, I("7"), I("-2"), Int32(-3), "22 truncates to an integer"},
        {"div 22 by zero", "div", 0, I("1"), I("0"), Error("DoDiv :: Divide by zero"),
         "\"DoDiv :: Divide by zero\" against the real division"},
        {"div 22 smallest by -1", "div", 0, I("-2147483648"), I("-1"), Int32(-2147483648LL), nullptr},
        {"div 33 smallest by -1", "div", 0, L("-9223372036854775808"), L("-1"),
         Int64(std::numeric_limits<int64_t>::min()), nullptr},
        {"div 32", "div", 0, L("-9"), I("2"), Int64(-4), nullptr},
        {"div 06 parses", "div", 0, D("9"), S("3"), Real(3), nullptr},
        {"div right variable text", "div", 0, D("9"), V("string x"),
         Error("unable to convert string \"x\" to float"), nullptr},
        {"div ptr", "div", 0, D("9"), V("ptr"), Error("DoDiv :1: illegal pointer use"), nullptr},
        {"div bool item", "div", 0, B("true"), D("1"), Error("DoDiv :: Execution Error"), nullptr},
        {"rem float", "rem", 0, D("1"), F("1"), Error("DoRem :: Execution Error"), nullptr},
        {"rem undefined", "rem", 0, V("undefined"), D("1"), Error("DoRem :2: undefined value"), nullptr},
        {"mod null", "mod", 0, D("1"), V("null"), Error("DoMod :1: Malformed variable"), nullptr},
        {"rem 22", "rem", 0, I("7"), I("2"), Int32(3), nullptr},
        {"rem 22 negative", "rem", 0, I("-7"), I("2"), Int32(-3), nullptr},
        {"rem 00 truncates both", "rem", 0, D("7.9"), D("2.5"), Real(3), nullptr},
        {"rem 00 below one", "rem", 0, D("7"), D("0.5"), Error("DoRem :: Divide by zero"), nullptr},
        {"rem 00 NaN", "rem", 0, D("nan"), D("3"), Real(-3074457345618258602.0), nullptr},
        {"rem 02", "rem", 0, D("9.5"), I("2"), Real(4), nullptr},
        {"rem 03", "rem", 0, D("9.5"), L("2"), Int64(4), nullptr},
        {"rem 20", "rem", 0, I("9"), D("2.5"), Real(4), nullptr},
        {"rem 20 below one", "rem", 0, I("9"), D("-0.9"), Error("DoRem :: Divide by zero"), nullptr},
        {"rem 30", "rem", 0, L("9"), D("2.5"), Real(4), nullptr},
        {"rem 33 by zero", "rem", 0, L("9"), L("0"), Error("DoRem :: Divide by zero"), nullptr},
        {"rem 22 smallest by -1", "rem", 0, I("-2147483648"), I("-1"), Int32(-2147483648LL), nullptr},
        {"rem mode 1 is typed", "rem", 1, I("7"), I("2"), Int32(3), nullptr},
        {"rem 26 parses", "rem", 0, I("7"), S("2"), Real(3), nullptr},
        {"mod 22", "mod", 0, I("-7"), I("2"), Int32(-1), nullptr},
        {"mod 22 by zero", "mod", 0, I("7"), I("0"), Error("DoMod :: Divide by zero"), nullptr},
        {"mod 22 smallest by -1", "mod", 0, I("-2147483648"), I("-1"), Int32(0), nullptr},
        {"mod 33 smallest by -1", "mod", 0, L("-9223372036854775808"), L("-1"), Int64(0), nullptr},
        {"mod 00", "mod", 0, D("5.5"), D("2"), Real(1.5), nullptr},
        {"mod 00 tiny divisor", "mod", 0, D("5.5"), D("1e-11"), Error("DoMod :: Divide by zero"), nullptr},
        {"mod 00 NaN divisor", "mod", 0, D("5.5"), D("nan"), Real(std::nan("")), nullptr},
        {"mod 02", "mod", 0, D("5.5"), I("2"), Real(1.5), nullptr},
        {"mod 20", "mod", 0, I("-7"), D("2"), Real(-1), nullptr},
        {"mod 32", "mod", 0, L("-7"), I("2"), Int64(-1), nullptr},
        {"mod text", "mod", 0, D("7"), S("y"), Error("unable to convert string \"y\" to float"), nullptr},
        {"mod float", "mod", 0, D("7"), F("2"), Error("DoMod :: Execution Error"), nullptr},
    });
}

TEST_F(OperatorTest, ScriptNumericForms) {
    CheckAll({
        {"sub", "sub", 1, I("5"), S("1.5"), Real(3.5, 5), nullptr},
        {"sub bool", "sub", 1, B("true"), D("3"), Real(-2, 5), nullptr},
        {"mul", "mul", 1, S("3"), D("2"), Real(6, 5), nullptr},
        {"div", "div", 1, I("1"), I("0"), Real(kInf, 5), nullptr},
        {"div variables", "div", 1, V("int32 7"), V("int64 5"), Real(1.4, 5), nullptr},
        {"mod -0", "mod", 1, D("-0"), D("5"), Real(-0.0, 5), nullptr},
        {"mod infinite divisor", "mod", 1, D("5"), D("inf"), Real(5, 5), nullptr},
        {"mod zero divisor", "mod", 1, D("5"), D("0"), Real(std::nan(""), 5), nullptr},
        {"mod infinite dividend", "mod", 1, D("-inf"), D("2"), Real(std::nan(""), 5), nullptr},
        {"mod", "mod", 1, D("-7"), I("2"), Real(-1, 5), nullptr},
        {"sub unset left", "sub", 1, E(), D("1"), Raise("could not find variable before '-'"), nullptr},
        {"sub unset right", "sub", 1, D("1"), V("unset"), Raise("could not find variable after '-'"),
         nullptr},
        {"mul unset right", "mul", 1, D("1"), E(), Raise("could not find lhs variable on multiply"), nullptr},
        {"div unset left", "div", 1, V("unset"), D("1"), Raise("could not find lhs variable on div"),
         nullptr},
        {"mod unset right", "mod", 1, D("1"), E(), Raise("could not find lhs variable on mod"), nullptr},
        {"undefined is 0", "sub", 1, U(), D("1"), Real(-1, 5), nullptr},
        {"array is NaN", "mul", 1, V("array"), D("1"), Real(std::nan(""), 5), nullptr},
        {"struct without valueOf", "mul", 1, V("struct"), D("1"),
         Error("Could not convert left-hand-side of '*' operator to a number"), nullptr},
        {"div struct right", "div", 1, D("1"), V("struct"),
         Error("Could not convert right-hand-side of '/' operator to a number"), nullptr},
    });
}

TEST_F(OperatorTest, ScriptRemainderNaNHasTheOneBitPattern) {
    Load(".code main\n push.d 5\n push.d 0\n mod.d.d 1\n ret.v\n");
    const RValue got = Run();
    uint64_t bits;
    std::memcpy(&bits, &got.real, sizeof bits);
    EXPECT_EQ(bits, 0x7FFFFFFFFFFFFFFFull);
}

TEST_F(OperatorTest, ConcatenationMakesOneRecordAndReleasesBoth) {
    Load(".code main\n push.s \"ab\"\n" + Push(V("string cd")) + " add.v.s\n ret.v\n");
    RefString* right = g_values[static_cast<size_t>(names_["string cd"])].str;
    RValue got = Run();
    ASSERT_EQ(got.Kind(), kValueString);
    EXPECT_STREQ(got.str->m_text, "abcd");
    EXPECT_EQ(got.str->m_length, 4);
    EXPECT_EQ(got.str->m_refCount, 1);
    EXPECT_EQ(right->m_refCount, 1) << "the variable's copy was released";
    RValue_Free(&got);
}

TEST_F(OperatorTest, ARepetitionPastTheTextLimitIsRefused) {
    // 2^30 + 1 copies of two bytes pass 2^31 - 1: one allocation-failure report, the empty text.
    static std::vector<std::string> reports;
    reports.clear();
    const MemoryFailureHandler saved = MemoryManager_GetFailureHandler();
    MemoryManager_SetFailureHandler([](const char* text, int) { reports.push_back(text); });
    Load(".code main\n push.i 1073741825\n push.s \"ab\"\n mul.s.i\n ret.s\n");
    RValue got = Run();
    MemoryManager_SetFailureHandler(saved);
    EXPECT_EQ(reports.size(), 1u);
    ASSERT_EQ(got.Kind(), kValueString);
    EXPECT_STREQ(RValue_StringText(&got), "");
    RValue_Free(&got);
}

TEST_F(OperatorTest, ReadStackItemByTypeCode) {
    uint8_t item[16] = {};
    struct Case {
        int type;
        int width;
        uint32_t kind;
        double real;
    };
    const Case cases[] = {
        {0, 8, kValueNumber, 2.5},  {1, 4, kValueNumber, 2.5}, {2, 4, kValueNumber, -3},
        {3, 8, kValueNumber, 1e12}, {4, 4, kValueBool, 1},     {9, 0, kValueUndefined, 0},
        {7, 0, kValueUnset, 0},     {15, 0, kValueUnset, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        std::memset(item, 0, sizeof item);
        if (c.type == 0) std::memcpy(item, &c.real, 8);
        if (c.type == 1) {
            const float f = static_cast<float>(c.real);
            std::memcpy(item, &f, 4);
        }
        if (c.type == 2 || c.type == 4) {
            const int32_t i = static_cast<int32_t>(c.real);
            std::memcpy(item, &i, 4);
        }
        if (c.type == 3) {
            const int64_t i = static_cast<int64_t>(c.real);
            std::memcpy(item, &i, 8);
        }
        RValue v;
        EXPECT_EQ(VM_ReadStackItem(&v, c.type, item), item + c.width);
        EXPECT_EQ(v.Kind(), c.kind);
        if (c.kind == kValueNumber || c.kind == kValueBool) {
            EXPECT_EQ(v.real, c.real);
        }
    }
    // A variable and a string item: their references move into the value.
    RValue s = RValue_Undefined();
    RValue_InitString(&s, "t");
    std::memcpy(item, &s, 16);
    RValue v;
    EXPECT_EQ(VM_ReadStackItem(&v, 5, item), item + 16);
    EXPECT_EQ(v.str, s.str);
    std::memcpy(item, &s.str, 8);
    EXPECT_EQ(VM_ReadStackItem(&v, 6, item), item + 8);
    EXPECT_EQ(v.Kind(), kValueString);
    EXPECT_EQ(v.str, s.str);
    RValue_Free(&v);
}

TEST(OperatorTruncation, OutOfRangeGivesTheSmallestInteger) {
    const struct {
        double x;
        int32_t want;
    } cases[] = {{2.9, 2},
                 {-2.9, -2},
                 {2147483647.5, 2147483647},
                 {2147483648.0, INT32_MIN},
                 {-1e300, INT32_MIN},
                 {std::nan(""), INT32_MIN},
                 {kInf, INT32_MIN}};
    for (const auto& c : cases) EXPECT_EQ(VM_TruncateToInt32(c.x), c.want) << c.x;
}

}  // namespace
