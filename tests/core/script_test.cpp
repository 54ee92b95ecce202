// Code objects, the script table and its chunk, script calls, static structs and method objects.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/hooks.h"
#include "core/little_endian.h"
#include "core/script_objects.h"
#include "core/script_ref.h"
#include "pack/chunk_writers.h"
#include "runner/script_chunk.h"
#include "script_test_support.h"
#include "support/script_error_catch.h"

namespace {

using script_test::Console;
using script_test::ScriptTest;

// What a body saw while it ran. The argument values and the current-argument globals are copied
// here because they may have changed by the time the test looks at them.
struct Call {
    CInstance* self;
    CInstance* other;
    int argc;
    RValue** args;
    std::vector<double> values;
    RValue* currentArguments;
    int currentCount;
};
// One list shared by the bodies below. It outlives each test, so the fixture empties it before the
// next one.
std::vector<Call>& Calls() {
    static std::vector<Call> calls;
    return calls;
}

RValue& ScriptBody(CInstance* self, CInstance* other, RValue& result, int argc, RValue** args) {
    // The globals are read inside the body, which is the only moment that shows what the caller
    // had installed for this call.
    Call call{self, other, argc, args, {}, g_CurrentArguments, g_CurrentArgumentCount};
    // Reads the number field without looking at the kind, so tests should pass numbers only. With
    // a count of 0 the argument array may be null.
    for (int i = 0; i < argc; ++i) call.values.push_back(args[i]->real);
    Calls().push_back(call);
    // The marker 42 lets a test see that the result of this body reached the caller.
    result = RValue_Real(42);
    return result;
}
// Records nothing and leaves the result alone. Its address differs from ScriptBody, so a method
// made from it can be traced to entry 3 and no other.
RValue& OtherScriptBody(CInstance*, CInstance*, RValue& result, int, RValue**) {
    return result;
}
void EventBody(CInstance* self, CInstance* other) {
    // A count of -1 cannot come from a script call, so it marks the event form in the list.
    Calls().push_back(Call{self, other, -1, nullptr, {}, nullptr, 0});
}

// Tests refer to these entries by position, so the order matters. The functions are stored as
// untyped pointers, and the name prefix tells whether one has the script form or the event form.
// Entries 0 and 1 share one body.
GameCodeScriptEntry g_entries[] = {
    {"tsk_Script_Approach", reinterpret_cast<void*>(ScriptBody), nullptr},
    {"tsk_GlobalScript_Setup", reinterpret_cast<void*>(ScriptBody), nullptr},
    {"tsk_Object_oPlayer_Step_0", reinterpret_cast<void*>(EventBody), nullptr},
    {"tsk_Script_Enemy", reinterpret_cast<void*>(OtherScriptBody), nullptr},
    {"tsk_Scrip", reinterpret_cast<void*>(EventBody), nullptr},
};

class CodeTest : public ScriptTest {
protected:
    void SetUp() override {
        ScriptTest::SetUp();
        Calls().clear();
        // The count must match the number of entries above.
        GameCode_SetScriptTable(g_entries, 5);
    }
};

TEST_F(CodeTest, ConstructionTakesTheCompiledEntryAndLinksTheObject) {
    // Other code objects may already be linked, so the checks compare with this starting count.
    const int32_t listed = Code_ListCount();
    struct Case {
        // The top bit of the index is moved into the flags: 0x80000001 becomes code index 1 with
        // flags 0x80000000.
        int32_t index;
        int32_t type;
        int32_t code_index;
        int32_t flags;
        int32_t is_script;
    } cases[] = {
        {0, 0, 0, 0, 1},
        {static_cast<int32_t>(0x80000001u), 1, 1, static_cast<int32_t>(0x80000000u), 1},
        {2, 0, 2, 0, 0},
        {4, 0, 4, 0, 0},  // "tsk_Scrip" is shorter than the prefix
    };
    for (const Case& c : cases) {
        // Destroyed at the end of each round, which unlinks it. That is why the count is always
        // one above the start here and back at the start after the loop.
        CCode code(c.index, c.type);
        EXPECT_EQ(code.m_kind, c.type + 1);
        EXPECT_EQ(code.m_index, c.code_index);
        EXPECT_EQ(code.m_flags, c.flags);
        EXPECT_EQ(code.m_isScript, c.is_script) << g_entries[c.code_index].name;
        EXPECT_EQ(code.m_entry, &g_entries[c.code_index]);
        EXPECT_STREQ(code.m_name, g_entries[c.code_index].name);
        EXPECT_EQ(code.m_constant.Kind(), kValueUnset);
        EXPECT_EQ(Code_ListHead(), &code);
        EXPECT_EQ(Code_ListCount(), listed + 1);
    }
    EXPECT_EQ(Code_ListCount(), listed);
    // The table has five entries, so index 77 finds none, and both the entry and the name stay
    // null.
    CCode outside(77, 0);
    EXPECT_EQ(outside.m_entry, nullptr);
    EXPECT_EQ(outside.m_name, nullptr);
    {
        auto* a = new CCode(0, 0);
        auto* b = new CCode(1, 0);
        // The list runs b, a, outside at this point. Removing a has to join its two neighbours, so
        // b then points to outside.
        delete a;  // from the middle of the list
        EXPECT_EQ(Code_ListHead(), b);
        EXPECT_EQ(b->m_next, &outside);
        delete b;
    }
}

TEST_F(CodeTest, TheTableStoresNullForMinusOneAndGrows) {
    // Room for two at first, while seven are added below, so the table has to grow and keep what
    // it already holds.
    Code_InitTable(2);
    // An index of -1 makes no code object but still takes up a position, so later positions do not
    // shift.
    EXPECT_EQ(Code_Add(-1, 0), 0);
    EXPECT_EQ(Code_GetByIndex(0), nullptr);
    // Positions 1 to 6 receive indices 0, 1, 2, 3, 4, 0. Position 3 therefore holds index 2, as
    // checked below.
    for (int i = 0; i < 6; ++i) EXPECT_EQ(Code_Add(i % 5, 0), i + 1);
    EXPECT_EQ(Code_TableCount(), 7);
    EXPECT_EQ(Code_GetByIndex(3)->m_index, 2);
    EXPECT_EQ(Code_GetByIndex(7), nullptr);
    EXPECT_EQ(Code_GetByIndex(-1), nullptr);
}

TEST_F(CodeTest, ExecuteCallsScriptsAndEventsInTheirForms) {
    // The bodies only record these pointers, so plain structs can stand for instances.
    auto* self = reinterpret_cast<CInstance*>(gc_test::NewStruct());
    auto* other = reinterpret_cast<CInstance*>(gc_test::NewStruct());
    CCode script(0, 0), event(2, 1);
    RValue result = RValue_Undefined();
    // Set beforehand to show that a run clears it.
    g_RuntimeErrorFlag = true;
    // The last argument is not an argument count: the script still receives 0 arguments and a null
    // array.
    EXPECT_TRUE(Code_Execute(self, other, &script, &result, 3));
    EXPECT_FALSE(g_RuntimeErrorFlag);
    EXPECT_TRUE(Code_ExecuteWrapper(self, other, &event, &result, 0));
    EXPECT_TRUE(Code_ExecuteWrapper2(self, other, &script, &result, 0));
    ASSERT_EQ(Calls().size(), 3u);
    EXPECT_EQ(Calls()[0].self, self);
    EXPECT_EQ(Calls()[0].other, other);
    EXPECT_EQ(Calls()[0].argc, 0);
    EXPECT_EQ(Calls()[0].args, nullptr);
    EXPECT_EQ(result.real, 42);
    EXPECT_EQ(Calls()[1].argc, -1);  // the event form
    EXPECT_EQ(Calls()[1].self, self);

    // When execution is off the call still returns true, but it runs nothing and does not touch
    // the error flag.
    g_CodeExecutionEnabled = false;
    g_RuntimeErrorFlag = true;
    EXPECT_TRUE(Code_Execute(self, other, &script, &result, 0));
    EXPECT_TRUE(g_RuntimeErrorFlag);
    EXPECT_EQ(Calls().size(), 3u);
}

TEST_F(CodeTest, AConstantIsCopiedOnEveryRun) {
    // Type 2 holds a constant. Index 0 leads to a real script body, yet running this object copies
    // the stored value and calls nothing, as the last check confirms.
    CCode constant(0, 2);
    RValue_InitString(&constant.m_constant, "ready");
    RValue result;
    RValue_InitString(&result, "old");
    for (int run = 0; run < 2; ++run) {
        EXPECT_TRUE(Code_Execute(nullptr, nullptr, &constant, &result, 0));
        EXPECT_STREQ(RValue_StringText(&result), "ready");
    }
    // One reference belongs to the constant and one to the result. Each run releases what the
    // result held before, first "old" and then the earlier copy; otherwise the count would be 3.
    EXPECT_EQ(constant.m_constant.str->m_refCount, 2);
    RValue_Free(&result);
    EXPECT_TRUE(Calls().empty());
}

// Three scripts (the second a constructor) and an empty entry.
std::vector<uint8_t> ScriptFile() {
    pack::GameDataWriter writer;
    pack::WriteHeaderChunk(writer, pack::HeaderInfo{});
    // Script and code indices differ here: script 1 uses code 3 and script 3 uses code 1, so
    // mixing them up would show.
    pack::WriteScriptChunk(writer, {
                                       {false, "tsk_Script_Approach", 0, false},
                                       {false, "tsk_Script_Enemy", 3, true},
                                       {true, "", 0, false},
                                       {false, "Spawn", 1, false},
                                   });
    return writer.Build();
}

// Finds the script chunk by its tag and passes on the loader's answer. Every way of failing leaves
// a message in error.
bool LoadScripts(const std::vector<uint8_t>& bytes, std::string* error) {
    GameDataImage image(bytes.data(), bytes.size());
    std::vector<GameDataChunk> chunks;
    if (!image.Chunks(&chunks, error)) return false;
    for (const GameDataChunk& chunk : chunks) {
        if (std::strcmp(chunk.tag, "SCPT") == 0) return Script_Load(image, chunk, error);
    }
    *error = "no SCPT";
    return false;
}

class ScriptTableTest : public CodeTest {
protected:
    void SetUp() override {
        CodeTest::SetUp();
        bytes_ = ScriptFile();
        std::string error;
        // A fatal failure here keeps the test body from running, so the bodies can count on a
        // loaded table.
        ASSERT_TRUE(LoadScripts(bytes_, &error)) << error;
    }
    std::vector<uint8_t> bytes_;
};

TEST_F(ScriptTableTest, TheChunkRoundTrips) {
    ASSERT_EQ(Script_Count(), 4);
    EXPECT_STREQ(Script_Data(0)->m_name, "tsk_Script_Approach");
    EXPECT_FALSE(Script_Data(0)->IsConstructor());
    EXPECT_TRUE(Script_Data(1)->IsConstructor());
    // The top bit of the stored code index marks a constructor, so it is masked off to get the
    // index itself.
    EXPECT_EQ(Script_Data(1)->m_codeIndex & 0x7FFFFFFF, 3);
    EXPECT_EQ(Script_Data(2), nullptr);
    EXPECT_STREQ(Script_Data(3)->m_name, "Spawn");
    EXPECT_EQ(Script_Data(4), nullptr);
    // An id is 100000 plus the position in the table, so Enemy at position 1 gives 100001. The
    // name may be given with or without its "tsk_Script_" prefix.
    EXPECT_EQ(Script_FindId("Approach"), 100000);
    EXPECT_EQ(Script_FindId("Enemy"), 100001);
    EXPECT_EQ(Script_FindId("Spawn"), 100003);
    EXPECT_EQ(Script_FindId("tsk_Script_Enemy"), 100001);
    EXPECT_EQ(Script_FindId("Missing"), -1);
    EXPECT_EQ(Script_FindId(""), -1);
    EXPECT_STREQ(Script_GetName(100000), "Approach");
    // Names can be looked up by id or by bare position. The empty entry and numbers outside the
    // table give "<undefined>", not null.
    EXPECT_STREQ(Script_GetName(0), "Approach");
    EXPECT_STREQ(Script_GetName(3), "Spawn");
    EXPECT_STREQ(Script_GetName(100002), "<undefined>");
    EXPECT_STREQ(Script_GetName(9), "<undefined>");
    EXPECT_STREQ(Script_GetName(-1), "<undefined>");
    EXPECT_TRUE(Script_Exists(100003));
    EXPECT_FALSE(Script_Exists(100002));
    EXPECT_FALSE(Script_Exists(100004));
    EXPECT_EQ(Script_FindIndex("tsk_Script_Enemy"), 1);
    // Unlike Script_FindId, this lookup needs the name exactly as stored, prefix included.
    EXPECT_EQ(Script_FindIndex("Enemy"), -1);
    EXPECT_EQ(Script_Find("Spawn"), 3);  // the linker's lookup is the table's
}

TEST_F(ScriptTableTest, DamagedChunksAreRefusedAndTheTableKept) {
    // The payload starts after the 8-byte file header, the header chunk and the SCPT tag and length.
    GameDataImage image(bytes_.data(), bytes_.size());
    std::vector<GameDataChunk> chunks;
    std::string error;
    ASSERT_TRUE(image.Chunks(&chunks, &error));
    uint32_t payload = 0;
    for (const GameDataChunk& chunk : chunks)
        if (std::strcmp(chunk.tag, "SCPT") == 0) payload = chunk.offset;
    ASSERT_NE(payload, 0u);
    const uint32_t size = static_cast<uint32_t>(bytes_.size());
    // The payload starts with the script count, followed by the file offsets of the records, so
    // the first offset is 4 bytes in. A record begins with the offset of its name, which the later
    // cases overwrite.
    const uint32_t record0 = LE_ReadU32(bytes_.data() + payload + 4);
    struct Case {
        const char* what;
        // Four bytes at this position in the file are replaced by value. An offset of size + 16
        // starts outside the file, while size - 4 starts inside it but leaves too little room for
        // a record.
        uint32_t position;
        uint32_t value;
        const char* message;
    } cases[] = {
        {"count too large", payload, 1000, "SCPT: script count runs past the end of the chunk"},
        {"record past the end", payload + 4, size + 16, "SCPT: script record offset"},
        {"record straddling the end", payload + 4, size - 4, "SCPT: script record offset"},
        {"name outside the file", record0, size + 1, "SCPT: script name (string offset"},
        {"name missing", record0, 0, "SCPT: script name missing"},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> damaged = bytes_;
        LE_WriteU32(damaged.data() + c.position, c.value);
        error.clear();
        EXPECT_FALSE(LoadScripts(damaged, &error)) << c.what;
        // Searching backwards from position 0 can match only at the start, so the report must
        // begin with the expected text.
        EXPECT_EQ(error.rfind(c.message, 0), 0u) << c.what << ": " << error;
        EXPECT_NE(error.find(" at offset 0x"), std::string::npos) << error;
        // The table loaded by the fixture must survive a failed load, so it still has four
        // entries.
        EXPECT_EQ(Script_Count(), 4) << c.what;
    }
    // A name that runs to the end of the file unterminated.
    std::vector<uint8_t> cut = bytes_;
    cut.back() = 'x';
    // Offset size - 1 lies inside the file, so it is the missing zero byte that makes the load
    // fail.
    LE_WriteU32(cut.data() + record0, size - 1);
    EXPECT_FALSE(LoadScripts(cut, &error));
}

TEST_F(ScriptTableTest, FindIdLetsTheLaterDuplicateWinAndHandlesLongNames) {
    // Two entries agree in their first 1000 letters and differ only in length, so a lookup that
    // compared a shortened copy would confuse them.
    const std::string long_name(3000, 'a');
    const std::string long_entry = "tsk_Script_" + long_name;
    const std::string cut_entry = "tsk_Script_" + long_name.substr(0, 1000);
    const ScriptRecord records[] = {
        {"tsk_Script_Approach", 0}, {"Approach", 1},         {nullptr, 0},
        {cut_entry.c_str(), 2},     {long_entry.c_str(), 3}, {"tsk_Script_Approach", 4},
    };
    Script_LoadRecords(records, 6);
    // Entries 0, 1 and 5 all answer to this name, and the last one gives 100005. The null entry at
    // position 2 is skipped but still counts as a position.
    EXPECT_EQ(Script_FindId("Approach"), 100005);
    EXPECT_EQ(Script_FindId(long_name.c_str()), 100004);
    EXPECT_EQ(Script_FindId(long_name.substr(0, 1000).c_str()), 100003);
    EXPECT_EQ(Script_FindId((long_name + "b").c_str()), -1);
}

TEST_F(ScriptTableTest, InitAndFreeLogAndEmptyTheTable) {
    Script_Init();
    // The log shows the count from before the table was emptied.
    EXPECT_EQ(Console(), "Script_Init called with Script_Main_number 4\n");
    EXPECT_EQ(Script_Count(), 0);
    Console().clear();
    const int32_t globals[] = {1, 1};
    Script_SetGlobalInitialisers(globals, 2);
    Script_Free();
    // The table was already empty, hence 0, while the 2 comes from the initialiser list set just
    // before.
    EXPECT_EQ(Console(), "Script_Free called with 0 and global 2\n");
    Console().clear();
    Script_Init();  // no table any more
    EXPECT_EQ(Console(), "");
}

TEST_F(ScriptTableTest, PrepareBindsScriptsAndRunsTheGlobalInitialisers) {
    // These are code indices. Both 1 and 0 lead to ScriptBody, which gives the two recorded calls;
    // taken as script positions, 1 would be Enemy, whose body records nothing.
    const int32_t globals[] = {1, 0};
    Script_SetGlobalInitialisers(globals, 2);
    ASSERT_TRUE(Script_Prepare());
    EXPECT_EQ(Script_Data(0)->m_entry, &g_entries[0]);
    EXPECT_EQ(Script_Data(1)->m_entry, &g_entries[3]);  // the constructor bit is not part of the index
    ASSERT_EQ(Calls().size(), 2u);
    for (const Call& call : Calls()) {
        // Initialisers run with the global object as both self and other.
        EXPECT_EQ(call.self, reinterpret_cast<CInstance*>(g_pGlobalObject));
        EXPECT_EQ(call.other, reinterpret_cast<CInstance*>(g_pGlobalObject));
    }
    HbObjectBase* prototype = Method_SharedPrototype();
    ASSERT_NE(prototype, nullptr);
    EXPECT_STREQ(prototype->m_className, "[[Method]]");
    EXPECT_TRUE(prototype->IsExtensible());
    // Preparing again must keep the same prototype object, because methods made earlier may refer
    // to it.
    ASSERT_TRUE(Script_Prepare());
    EXPECT_EQ(Method_SharedPrototype(), prototype);

    // toString of a method value through the prototype's function object.
    RValue* to_string = prototype->GetVarByName("toString");
    ASSERT_NE(to_string, nullptr);
    ASSERT_EQ(to_string->Kind(), kValueStruct);
    auto* function = static_cast<CScriptRef*>(to_string->obj);
    RValue method;
    RValue_NewMethod(&method, ScriptBody, nullptr);
    RValue text = RValue_Undefined();
    // The function is called directly in the script form, with the method object passed as self.
    // The text carries the full entry name. ScriptBody is in the table twice, and the first entry
    // supplies the name.
    function->m_function(reinterpret_cast<CInstance*>(method.obj), nullptr, text, 0, nullptr);
    EXPECT_STREQ(RValue_StringText(&text), "function tsk_Script_Approach");
    RValue_Free(&text);
}

TEST_F(ScriptTableTest, APendingGameEndStopsTheInitialisers) {
    const int32_t globals[] = {1};
    Script_SetGlobalInitialisers(globals, 1);
    // With the game about to end, the initialiser is skipped, yet preparing still counts as a
    // success.
    RequestedRoom = kRoomEndGame;
    ASSERT_TRUE(Script_Prepare());
    EXPECT_TRUE(Calls().empty());
}

TEST_F(ScriptTableTest, PerformPassesTheBlockAndRestoresTheCurrentArguments) {
    ASSERT_TRUE(Script_Prepare());
    RValue outer[1] = {RValue_Real(9)};
    // Plays the part of a calling script whose own arguments are current, so the test can see that
    // they are put back.
    g_CurrentArguments = outer;
    g_CurrentArgumentCount = 1;
    RValue values[3] = {RValue_Real(1), RValue_Real(2), RValue_Real(3)};
    ScriptArguments block{3, values};
    RValue result = RValue_Undefined();
    // The empty entry, a number past the table and -1 are all refused before anything is called.
    EXPECT_FALSE(Script_Perform(100002, nullptr, nullptr, 3, &result, &block));  // empty entry
    EXPECT_FALSE(Script_Perform(7, nullptr, nullptr, 3, &result, &block));
    EXPECT_FALSE(Script_Perform(-1, nullptr, nullptr, 3, &result, &block));
    EXPECT_TRUE(Calls().empty());
    EXPECT_TRUE(Script_Perform(100000, nullptr, nullptr, 3, &result, &block));
    ASSERT_EQ(Calls().size(), 1u);
    EXPECT_EQ(Calls()[0].argc, 3);
    EXPECT_EQ(Calls()[0].values, (std::vector<double>{1, 2, 3}));
    // The script sees the block's own values, not a copy of them.
    EXPECT_EQ(Calls()[0].currentArguments, values);
    EXPECT_EQ(Calls()[0].currentCount, 3);
    EXPECT_EQ(result.real, 42);
    EXPECT_EQ(g_CurrentArguments, outer);
    EXPECT_EQ(g_CurrentArgumentCount, 1);
    // The globals point to a local array, so they must be cleared before it goes out of scope.
    g_CurrentArguments = nullptr;
    g_CurrentArgumentCount = 0;
}

TEST_F(ScriptTableTest, StaticsAreMadeOnceAndMethodsOfConstructorsCarryThem) {
    ASSERT_TRUE(Script_Prepare());
    EXPECT_EQ(Script_GetStatic(99999), nullptr);
    // Script_GetName accepts 3 as a bare position, but no static struct comes back for it here.
    EXPECT_EQ(Script_GetStatic(3), nullptr);
    HbObjectBase* statics = Script_GetStatic(100001);
    ASSERT_NE(statics, nullptr);
    EXPECT_EQ(Script_GetStatic(100001), statics);
    EXPECT_STREQ(statics->m_className, "tsk_Script_Enemy");
    EXPECT_NE(statics->GetVarByName("toString"), nullptr);
    // No script 9: the code object of index 9 gives its prototype.
    EXPECT_EQ(Script_GetStatic(100009), nullptr);
    // Constructing the object links it into the code list, where the lookup then finds index 9.
    // That index is also past the compiled table, so the prototype does not depend on an entry.
    CCode code(9, 0);
    HbObjectBase* code_prototype = Script_GetStatic(100009);
    ASSERT_NE(code_prototype, nullptr);
    EXPECT_EQ(code.GetMethodPrototype(), code_prototype);

    HbObjectBase* bound = gc_test::NewStruct();
    RValue method;
    // The function pointer is traced through entry 3 to script 1, a constructor, so the method
    // gets the constructor flag and that script's statics. This needs Script_Prepare to have bound
    // the scripts first.
    RValue_NewMethod(&method, OtherScriptBody, reinterpret_cast<CInstance*>(bound));
    ASSERT_EQ(method.Kind(), kValueStruct);
    auto* ref = static_cast<CScriptRef*>(method.obj);
    EXPECT_EQ(ref->m_kind, kObjectMethod);
    EXPECT_EQ(ref->m_function, &OtherScriptBody);
    EXPECT_EQ(ref->m_boundSelf.Kind(), kValueStruct);
    EXPECT_EQ(ref->m_boundSelf.obj, bound);
    EXPECT_TRUE(ref->m_flags & kObjectIsConstructor);
    EXPECT_EQ(ref->m_static, statics);

    RValue plain;
    RValue_NewMethod(&plain, ScriptBody, nullptr);
    auto* plain_ref = static_cast<CScriptRef*>(plain.obj);
    EXPECT_FALSE(plain_ref->m_flags & kObjectIsConstructor);
    // Without a bound instance the field is unset, rather than a struct value holding null.
    EXPECT_EQ(plain_ref->m_boundSelf.Kind(), kValueUnset);
}

TEST_F(ScriptTableTest, StructHelpers) {
    HbObjectBase* obj = gc_test::NewStruct();
    Struct_SetClassName(obj, "First");
    Struct_SetClassName(obj, "Second");
    // The first class name stays, and setting another one has no effect.
    EXPECT_STREQ(obj->m_className, "First");
    HbObjectBase* prototype = gc_test::NewStruct();
    Struct_SetPrototype(obj, prototype);
    EXPECT_EQ(Struct_GetPrototype(obj), prototype);

    RValue ref;
    RValue_NewScriptRef(&ref);
    ASSERT_EQ(ref.Kind(), kValueStruct);
    auto* script_ref = static_cast<CScriptRef*>(ref.obj);
    // A new reference has no function and no name, so its text is just "function" until a name is
    // given.
    EXPECT_EQ(script_ref->m_function, nullptr);
    RValue text = RValue_Undefined();
    ScriptRef_ToString(&text, script_ref);
    EXPECT_STREQ(RValue_StringText(&text), "function");
    script_ref->m_name = "Approach";
    ScriptRef_ToString(&text, script_ref);
    EXPECT_STREQ(RValue_StringText(&text), "function Approach");
    RValue_Free(&text);

    HbObjectBase* locals = CreateLocalsObject(5);
    EXPECT_STREQ(locals->m_className, "Locals");
    EXPECT_EQ(locals->m_slotCount, 5);

    RValue value;
    // Making a struct value leaves the flags as they were, so a caller has to set them before or
    // after as needed.
    value.flags = 0x30;
    RValue_NewStruct(&value);
    EXPECT_EQ(value.flags, 0x30u);
}

}  // namespace
