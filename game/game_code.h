// What every compiled game function is written with: its frame on the call chain, the prologues
// of events, scripts and struct constructors, owned values, variable reads and writes by the ids
// the runner wrote into the name records, and calls of built-ins, extension functions, scripts and
// methods. Each helper is one runtime call or two; nothing here decides what the game does.
#pragma once

#include <cmath>
#include <cstdint>
#include <type_traits>

#include "builtins/math_builtins.h"
#include "core/builtin_table.h"
#include "core/call_dispatch.h"
#include "core/code_object.h"
#include "core/conversions.h"
#include "core/gc_roots.h"
#include "core/hooks.h"
#include "core/object_base.h"
#include "core/runtime_error.h"
#include "core/rvalue.h"
#include "core/script.h"
#include "core/script_objects.h"
#include "core/value_operators.h"
#include "core/with_iterator.h"
#include "run/variable_access.h"

struct GameCodeInfo;

namespace game {

// Game variable names at the head of the variable table (the 32 after them are resolved once the
// game data is read).
constexpr int32_t kGameVariableNames = 145;

// Fills the record the runner asks for before it reads the game data; allocates nothing.
void GameCode_FillInfo(GameCodeInfo* info);

constexpr int32_t kNoIndex = static_cast<int32_t>(kArrayNoIndex);

inline HbObjectBase* AsObject(CInstance* instance) {
    return reinterpret_cast<HbObjectBase*>(instance);
}

// A condition: the value's boolean form (a number above 0.5), numbers without the call.
inline bool Truthy(const RValue& value) {
    const uint32_t kind = value.Kind();
    return kind == kValueNumber || kind == kValueBool ? value.real > 0.5 : RValue_ToBool(&value);
}

// A value the function owns (a local or an intermediate): released when its scope ends, also when
// an exception unwinds through it.
struct Value {
    Value() : v(RValue_Undefined()) {}
    explicit Value(double real) : v(RValue_Real(real)) {}
    Value(Value&& other) noexcept : v(other.v) { RValue_MakeUndefined(&other.v); }
    Value& operator=(Value&& other) noexcept {
        if (this != &other) {
            RValue_Free(&v);
            // A plain 16-byte move: v's old content is released already.
            v.v64 = other.v.v64;
            v.flags = other.v.flags;
            v.kind = other.v.kind;
            RValue_MakeUndefined(&other.v);
        }
        return *this;
    }
    Value(const Value&) = delete;
    Value& operator=(const Value&) = delete;
    ~Value() { RValue_Free(&v); }

    bool IsNumber() const { return v.Kind() == kValueNumber; }
    double Real() const { return IsNumber() ? v.real : RValue_ToReal(&v); }
    bool Bool() const { return Truthy(v); }

    RValue v;
};

// The plain-copy form of a literal argument.
inline RValue Num(double real) {
    return RValue_Real(real);
}
inline Value Text(const char* text) {
    Value value;
    RValue_InitString(&value.v, text);
    return value;
}

// The frame of every compiled function: linked first, unlinked on every exit path. Compiled code
// writes arrays on behalf of its self.
class EventFrame {
public:
    EventFrame(const char* name, CInstance* self) : m_scope(name, 0) {
        CurrentArrayOwner = reinterpret_cast<intptr_t>(self);
    }
    // The 0-based source line of the statement about to run.
    void Line(int32_t line) { m_scope.SetLine(line); }

private:
    GameCodeFrameScope m_scope;
};

// Scripts start with an undefined result and their static struct (made on first use); global
// scripts have no record of their own and so no static struct.
class ScriptFrame : public EventFrame {
public:
    ScriptFrame(const char* name, CInstance* self, RValue& result, const GameCodeNameRecord* own)
        : EventFrame(name, self) {
        RValue_Free(&result);
        RValue_MakeUndefined(&result);
        m_static = own ? Script_GetStatic(own->id) : nullptr;
    }
    HbObjectBase* Static() const { return m_static; }

private:
    HbObjectBase* m_static = nullptr;
};

// A struct literal's constructor, run with self the new struct: the struct takes the
// constructor's table name as its class (once) and its static struct as prototype.
class ConstructorFrame : public ScriptFrame {
public:
    ConstructorFrame(const char* name, CInstance* self, RValue& result, const GameCodeNameRecord* own)
        : ScriptFrame(name, self, result, own) {
        Struct_SetClassName(AsObject(self), name);
        Struct_SetPrototype(AsObject(self), Static());
    }
};

// Argument i as the caller passed it; undefined at or past argc.
inline const RValue& Argument(int argc, RValue** args, int i) {
    static const RValue undefined = RValue_Undefined();
    return i < argc ? *args[i] : undefined;
}

// The arguments of a script that assigns to them: max(argc, declared) counted copies, the missing
// ones undefined, freed when the script ends.
class ArgumentCopies {
public:
    ArgumentCopies(int argc, RValue** args, int declared)
        : m_count(argc > declared ? argc : declared),
          m_values(m_count <= kInline ? m_inline : new RValue[m_count]) {
        for (int i = 0; i < m_count; ++i) {
            if (i < argc)
                RValue_CopyConstruct(&m_values[i], args[i]);
            else
                RValue_MakeUndefined(&m_values[i]);
        }
    }
    ArgumentCopies(const ArgumentCopies&) = delete;
    ArgumentCopies& operator=(const ArgumentCopies&) = delete;
    ~ArgumentCopies() {
        for (int i = 0; i < m_count; ++i) RValue_Free(&m_values[i]);
        if (m_values != m_inline) delete[] m_values;
    }
    int Count() const { return m_count; }
    RValue& operator[](int i) { return m_values[i]; }

private:
    // The game's scripts take at most four: their copies stay on the stack.
    static constexpr int kInline = 8;
    int m_count;
    RValue m_inline[kInline];
    RValue* m_values;
};

// Variables. Every read gives a counted copy.

inline Value ReadGlobal(const GameCodeNameRecord& variable) {
    Value out;
    RValue_CopyConstruct(&out.v, g_pGlobalObject->FindOrCreateProperty(variable.id));
    return out;
}
// A computed value goes in with the global object on the root stack, so the write barrier sees
// the container it is stored into.
inline void WriteGlobal(const GameCodeNameRecord& variable, const RValue& value) {
    GCRoot_Push(g_pGlobalObject);
    *g_pGlobalObject->FindOrCreateProperty(variable.id) = value;
    GCRoot_Pop(1);
}
// A literal number or boolean is stored in place: no container to report.
inline void WriteGlobalReal(const GameCodeNameRecord& variable, double real) {
    RValue* slot = g_pGlobalObject->FindOrCreateProperty(variable.id);
    RValue_Free(slot);
    slot->real = real;
    slot->kind = kValueNumber;
}

// A variable of self (or of any instance or struct), built-in or not.
inline Value Read(CInstance* self, const GameCodeNameRecord& variable) {
    Value out;
    Variable_ReadFromObject(AsObject(self), variable.id, kNoIndex, &out.v, false, false);
    return out;
}
inline void Write(CInstance* self, const GameCodeNameRecord& variable, const RValue& value) {
    GCRoot_Push(AsObject(self));
    Variable_WriteToObject(AsObject(self), variable.id, kNoIndex, const_cast<RValue*>(&value));
    GCRoot_Pop(1);
}
inline void WriteReal(CInstance* self, const GameCodeNameRecord& variable, double real) {
    RValue value = RValue_Real(real);
    Variable_WriteToObject(AsObject(self), variable.id, kNoIndex, &value);
}
// A built-in instance variable through its getter (room_width, x, ...).
inline Value ReadBuiltin(CInstance* self, const GameCodeNameRecord& variable) {
    Value out;
    BuiltinVar_Get(self, variable.id, kNoIndex, &out.v);
    return out;
}
// A literal into the variable of every instance of an object index.
inline void WriteRealToObject(int32_t object_index, const GameCodeNameRecord& variable, double real) {
    RValue value = RValue_Real(real);
    Variable_WriteToTarget(object_index, variable.id, kNoIndex, &value);
}
// A variable of the instance or struct a value refers to (an instance id included).
inline void WriteToValue(const RValue& target, const GameCodeNameRecord& variable, const RValue& value) {
    Variable_WriteToValueChecked(&target, variable.id, kNoIndex, const_cast<RValue*>(&value));
}

// Alarm `index` of self: its steps to go, and a new count.
double Alarm(CInstance* self, int32_t index);
void SetAlarm(CInstance* self, int32_t index, double steps);

// Element `index` of an array value, by the typed read of compiled code.
Value ArrayRead(const Value& array, int32_t index);
// A write into an element of self's array variable: self then the array on the root stack.
void ArrayWrite(CInstance* self, const GameCodeNameRecord& variable, int32_t index, const RValue& value);

// Calls. `args` are RValues the caller keeps alive for the call (Num(..), or a Value's v).

// The callable a function record names: a built-in through the table, an extension function, or
// a script id as a method. -1 (a name nothing defines) gets the call dispatch's error, never a
// table read.
RValue& CallById(CInstance* self, CInstance* other, RValue& result, int argc, int32_t id, RValue** args);

template <typename... Args>
inline Value Call(CInstance* self, CInstance* other, const GameCodeNameRecord& function,
                  const Args&... args) {
    static_assert((std::is_same_v<Args, RValue> && ...), "arguments are RValues");
    RValue* argv[sizeof...(Args) > 0 ? sizeof...(Args) : 1] = {const_cast<RValue*>(&args)...};
    Value result;
    CallById(self, other, result.v, static_cast<int>(sizeof...(Args)), function.id, argv);
    return result;
}

// A built-in the compiled code calls without a function record of its own: found by name at
// the call, so a name nothing registers gets the call dispatch's error.
template <typename... Args>
inline Value CallBuiltin(CInstance* self, CInstance* other, const char* name, const Args&... args) {
    int32_t id = -1;
    Builtin_FindId(name, &id);
    static_assert((std::is_same_v<Args, RValue> && ...), "arguments are RValues");
    RValue* argv[sizeof...(Args) > 0 ? sizeof...(Args) : 1] = {const_cast<RValue*>(&args)...};
    Value result;
    CallById(self, other, result.v, static_cast<int>(sizeof...(Args)), id, argv);
    return result;
}

// Another compiled script, called directly.
template <typename... Args>
inline Value CallScript(CompiledScriptFunction script, CInstance* self, CInstance* other,
                        const Args&... args) {
    static_assert((std::is_same_v<Args, RValue> && ...), "arguments are RValues");
    RValue* argv[sizeof...(Args) > 0 ? sizeof...(Args) : 1] = {const_cast<RValue*>(&args)...};
    Value result;
    script(self, other, result.v, static_cast<int>(sizeof...(Args)), argv);
    return result;
}

// A method value (with its bound self, if any).
template <typename... Args>
inline Value CallMethod(CInstance* self, CInstance* other, const RValue& method, const Args&... args) {
    static_assert((std::is_same_v<Args, RValue> && ...), "arguments are RValues");
    RValue* argv[sizeof...(Args) > 0 ? sizeof...(Args) : 1] = {const_cast<RValue*>(&args)...};
    Value result;
    Method_Call(self, other, result.v, static_cast<int>(sizeof...(Args)), method, argv);
    return result;
}

// Binds a function of a script file to its global name, as the file's global script does.
void BindGlobalFunction(CInstance* global, const GameCodeNameRecord& variable,
                        CompiledScriptFunction function);

// The static struct of an event's code object (by the event's table name), where the event's
// struct literals keep their constructors; null when no code object carries that name.
HbObjectBase* EventStatic(const char* event_name);

// A struct literal at its site: the constructor's unbound method is stored in the site's static
// struct under the literal's variable, then "@@NewTSKObject@@" builds the struct from it and the
// member values.
template <typename... Members>
inline Value StructLiteral(CInstance* self, CInstance* other, HbObjectBase* site_static,
                           const GameCodeNameRecord& variable, CompiledScriptFunction constructor,
                           const GameCodeNameRecord& new_object, const Members&... members) {
    Value method;
    RValue_NewMethod(&method.v, constructor, nullptr);
    if (site_static) {
        GCRoot_Push(site_static);
        Variable_WriteToObject(site_static, variable.id, kNoIndex, &method.v);
        GCRoot_Pop(1);
    }
    return Call(self, other, new_object, method.v, members...);
}

// The compiled comparison of two values: -1, 0 or 1 (numbers within the epsilon are equal), and -2
// when they cannot be compared.
inline int Compare(const RValue& a, const RValue& b) {
    return RValue_Compare(&a, &b, false, Math_GetEpsilon());
}

// a <= b and a < b of compiled code: false for a pair that cannot be ordered.
inline bool AtMost(const RValue& a, double b) {
    const int r = Compare(a, Num(b));
    return r == 0 || r == -1;
}

// The floating remainder of the script language's `mod`.
inline double Mod(double a, double b) {
    if (b == 0.0) {
        Runtime_ErrorText("unable to mod by 0");
        return 0.0;
    }
    return std::fmod(a, b);
}

// A with block on the instances a value designates, the caller as other. The body returns false
// to leave the whole event (the with's scope is restored first).
template <typename Body>
bool With(CInstance* caller, const RValue& target, Body body) {
    CInstance* self = caller;
    CInstance* other = caller;
    WithIterator it{};
    struct End {
        WithIterator* it;
        CInstance** self;
        CInstance** other;
        ~End() { WithIterator_End(it, self, other); }
    };
    const int32_t count = WithIterator_Begin(&it, &self, &other, &target);
    End end{&it, &self, &other};
    if (count <= 0) return true;
    do {
        if (!body(self, other)) return false;
    } while (WithIterator_Next(&it, &self));
    return true;
}

// A literal boolean (true and false are their own kind, not the numbers 1 and 0).
inline RValue Boolean(bool value) {
    RValue out = RValue_Real(value ? 1 : 0);
    out.kind = kValueBool;
    return out;
}

// min and max of two numbers through their direct entries.
inline double MinOf(double a, double b) {
    RValue values[2] = {Num(a), Num(b)};
    RValue* argv[2] = {&values[0], &values[1]};
    RValue out = RValue_Undefined();
    Math_Min(out, 2, argv);
    return out.real;
}

inline double MaxOf(double a, double b) {
    RValue values[2] = {Num(a), Num(b)};
    RValue* argv[2] = {&values[0], &values[1]};
    RValue out = RValue_Undefined();
    Math_Max(out, 2, argv);
    return out.real;
}

}  // namespace game
