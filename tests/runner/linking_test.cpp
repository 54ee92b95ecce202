// Linking the names of the bytecode and of the compiled game: use chains patched in the image,
// the opcode conversion of old code, and the errors of names and chains that cannot be linked.
#include "core/builtin_table.h"
#include "core/gc_roots.h"
#include "core/runtime_error.h"
#include "loader_test_support.h"

namespace {

using loader_test::LoaderTest;

// Leaves the result and every argument untouched. The linking tests need a registered name and its
// id, not a call.
void Nothing(RValue&, CInstance*, CInstance*, int, RValue*) {}

class LinkingTest : public LoaderTest {
protected:
    void SetUp() override {
        LoaderTest::SetUp();
        int32_t id;
        // The lookup comes first because SetUp runs before each test while the built-in table can
        // still hold the name from an earlier one. The second lookup fetches the id on both paths.
        if (!Builtin_FindId("link_test_fn", &id)) Builtin_Register("link_test_fn", Nothing, 1);
        Builtin_FindId("link_test_fn", &fn_id_);
    }
    // Stays -1 until SetUp finds the name. A missing built-in is bound to the same value, so a
    // failed lookup here would look like an unlinked function.
    int32_t fn_id_ = -1;
};

// Two code records; "v" is used three times (across both records), "f" twice.
pack::CodeChunkInfo TwoRecords(bool new_layout) {
    const pack::UseChain var = new_layout ? pack::UseChain::VariableNew : pack::UseChain::VariableOld;
    const pack::UseChain fn = new_layout ? pack::UseChain::FunctionNew : pack::UseChain::FunctionOld;
    pack::CodeChunkInfo code;
    code.new_layout = new_layout;
    // Each instruction carries a 4-byte operand (data type 2) that the chains run through.
    code.records.push_back(
        {"first", {0x45020000u, 0xA0000000u, 0x46020000u, 0x60000000u, 0x47020000u, 0}, {}});
    // The first number is a word index into the record. A variable use names its instruction, and
    // the word after it gets patched: index 0 patches word 1. A function use names the operand
    // itself in the new layout (5) but the instruction before it in the old one (4), so word 5 is
    // patched either way.
    code.records[0].uses = {{0, "v", var}, {2, "v", var}, {new_layout ? 5u : 4u, "f", fn}};
    code.records.push_back({"second", {0x45020000u, 0xE0000000u, 0x48020000u, 0}, {}});
    // The same rule on a shorter record: "v" at 0 patches word 1, and "f" at 3 or 2 patches word
    // 3.
    code.records[1].uses = {{0, "v", var}, {new_layout ? 3u : 2u, "f", fn}};
    return code;
}

TEST_F(LinkingTest, NewLayoutChainsGetSlotsAndIdsInPlace) {
    pack::GameDataWriter w;
    pack::WriteHeaderChunk(w, pack::HeaderInfo{});
    pack::CodeChunkInfo code = TwoRecords(true);
    // The code chunk is written first because the variable and function records below need its use
    // counts, and refer to the first uses by the labels "use.v" and "use.f".
    auto counts = pack::WriteCodeChunk(w, code);
    pack::VariableChunkInfo vars;
    vars.global_count = 1;
    vars.instance_count = 0;
    // The second record has no uses and no label, so linking must cope with a name that has no
    // chain to follow.
    vars.variables = {{"link_v", 1, 0, counts["v"], "use.v"}, {"link_unused", -6, -6, 0, ""}};
    pack::WriteVariableChunk(w, vars);
    pack::FunctionChunkInfo funcs;
    funcs.functions = {{"link_test_fn", counts["f"], "use.f"}};
    funcs.code_locals = {{"first", {"a"}}};
    pack::WriteFunctionChunk(w, funcs);
    WriteGame(w);
    ASSERT_TRUE(LoadAll()) << loader_test::Captured();
    EXPECT_TRUE(Logged("Code_Load()\n"));
    EXPECT_TRUE(Logged("VARI_Load()\n"));
    EXPECT_EQ(g_VariableChunkCounts.instances, 2) << "an instance count of 0 becomes 2";

    // Records are 20 bytes each after the list; the bytecode follows them.
    const uint32_t code_at = ChunkPayload("CODE") + 4 + 8 + 40;
    // The first record holds six words, so the second one's code starts 24 bytes later. Its "v"
    // operand is one word further on, which makes the chain cross a record boundary.
    const uint32_t uses_v[] = {code_at + 4, code_at + 12, code_at + 24 + 4};
    // The operands as written, before linking. Their top five bits must survive, while the low 27
    // bits are replaced by the slot: with slot 5, 0xA0000000 would become 0xA0000005.
    const uint32_t tops[] = {0xA0000000u, 0x60000000u, 0xE0000000u};
    // The slot is read back from the image instead of being fixed in the test. The name lookup
    // below then proves it is the right one, and the loop proves that all three uses share it.
    const int32_t slot = static_cast<int32_t>(WordAt(uses_v[0]) & 0x07FFFFFFu);
    EXPECT_STREQ(Variable_GetName(slot), "link_v") << slot;
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(WordAt(uses_v[i]), (tops[i] & 0xF8000000u) | static_cast<uint32_t>(slot)) << i;
    // A function operand is replaced as a whole word. Unlike a variable operand, it keeps no top
    // bits.
    EXPECT_EQ(WordAt(code_at + 20), static_cast<uint32_t>(fn_id_));
    EXPECT_EQ(WordAt(code_at + 24 + 12), static_cast<uint32_t>(fn_id_));
    EXPECT_EQ(WordAt(code_at), 0x45020000u) << "new-layout opcodes stay as they are";
    ASSERT_EQ(Variable_CodeLocals().count, 1);
    EXPECT_STREQ(Variable_CodeLocals().entries[0].localNames[0], "a");
}

TEST_F(LinkingTest, OldLayoutConvertsOpcodesAndLinksThroughTheOldLists) {
    pack::GameDataWriter w;
    pack::HeaderInfo h;
    // The version in the header has to agree with the layout of the chunks, so the code, variable
    // and function chunks below are all written with new_layout off.
    h.bytecode_version = 14;
    pack::WriteHeaderChunk(w, h);
    pack::CodeChunkInfo code = TwoRecords(false);
    auto counts = pack::WriteCodeChunk(w, code);
    pack::VariableChunkInfo vars;
    vars.new_layout = false;
    vars.variables = {
        {"link_old_v", 0, 0, counts["v"], "use.v"}, {"link_old_w", 0, 0, 0, ""}, {"link_old_x", 0, 0, 0, ""}};
    pack::WriteVariableChunk(w, vars);
    pack::FunctionChunkInfo funcs;
    funcs.new_layout = false;
    funcs.functions = {{"link_test_fn", counts["f"], "use.f"}};
    pack::WriteFunctionChunk(w, funcs);
    // Trailing bytes short of a record are ignored.
    w.AddRawChunk("JUNK", {});
    WriteGame(w);
    ASSERT_TRUE(LoadAll()) << loader_test::Captured();
    // Skips the record count (4), two list entries (8) and the first record's own 8 bytes. In this
    // layout the code follows its record directly, so the second block lies 24 bytes of code and
    // another 8-byte record further on.
    const uint32_t first = ChunkPayload("CODE") + 4 + 8 + 8;
    const uint32_t second = first + 24 + 8;
    const int32_t slot = static_cast<int32_t>(WordAt(first + 4) & 0x07FFFFFFu);
    EXPECT_STREQ(Variable_GetName(slot), "link_old_v") << slot;
    EXPECT_EQ(WordAt(first + 4), 0xA0000000u | (static_cast<uint32_t>(slot) & 0x07FFFFFFu));
    EXPECT_EQ(WordAt(second + 4), 0xE0000000u | (static_cast<uint32_t>(slot) & 0x07FFFFFFu));
    EXPECT_EQ(WordAt(first + 20), static_cast<uint32_t>(fn_id_)) << "old function chains patch the next word";
    // Only the low five bits of the top byte are the opcode. 0x45 is 0x40 plus 5, and the 0x40 is
    // carried over, which gives 0x49.
    EXPECT_EQ(WordAt(first), 0x49020000u) << "old opcode 5 becomes 9";
    EXPECT_EQ(WordAt(second + 8), 0x4C020000u) << "old opcode 8 becomes 12";
}

TEST_F(LinkingTest, OldOpcodesConvertByTheTable) {
    struct Case {
        uint32_t old_word, new_word;
    };
    // The top three bits pass through: 0xD6 is 0xC0 plus opcode 0x16, and comes out as 0xC0 plus
    // 0x15. Opcodes 0x11 and 0x16 both become 0x15, and bits 8 to 15 then tell them apart with 1
    // and 6, the old opcode less 0x10. 0x17 and 0x1E move down by one, while 0 and 0x1F stay.
    for (const Case& c :
         {Case{0x00000000u, 0x00000000u}, Case{0x41ABCDEFu, 0x45ABCDEFu}, Case{0x10000000u, 0x14000000u},
          Case{0x11000012u, 0x15000112u}, Case{0xD6FF00FFu, 0xD5FF06FFu}, Case{0x17000000u, 0x16000000u},
          Case{0x1E000000u, 0x1D000000u}, Case{0x1F000000u, 0x1F000000u}})
        EXPECT_EQ(Bytecode_ConvertOldOpcode(c.old_word), c.new_word) << std::hex << c.old_word;
}

TEST_F(LinkingTest, NamesThatCannotBeLinkedAreLoadErrors) {
    pack::GameDataWriter w;
    pack::WriteHeaderChunk(w, pack::HeaderInfo{});
    pack::FunctionChunkInfo funcs;
    // A use count of 0 does not excuse the name: it is looked up even though no code refers to it.
    funcs.functions = {{"no_such_function_anywhere", 0, ""}};
    pack::WriteFunctionChunk(w, funcs);
    WriteGame(w);
    // The pre-pass accepts the file. The unknown name only surfaces in LoadGameData, as an
    // exception and not as a false return.
    ASSERT_TRUE(LoadAndPrePass());
    try {
        LoadGameData();
        ADD_FAILURE() << "no error";
    } catch (const HbTSKException& e) {
        EXPECT_STREQ(e.Message(), "Error on load\nUnable to find function no_such_function_anywhere\n");
    }
}

TEST_F(LinkingTest, ChainsThatLeaveTheImageStopBeforeAnyWrite) {
    struct Case {
        const char* what;
        uint32_t count;
        int32_t first_delta;  // from the end of the file
        const char* message;
    };
    // In the first case the chain starts at the last word of the file, so the operand after it
    // would lie just past the end. In the second the start is well inside, 64 bytes before the
    // end, which leaves the count as the one thing wrong.
    for (const Case& c :
         {Case{"first use past the end", 1, -4, "VARI: use chain of \"link_far\" leaves the file"},
          Case{"count larger than the file", 0x7FFFFFFF, -64,
               "VARI: use count of \"link_far\" exceeds the file"}}) {
        pack::GameDataWriter w;
        pack::WriteHeaderChunk(w, pack::HeaderInfo{});
        pack::VariableChunkInfo vars;
        // The empty label leaves the record without a first use, so the test writes that word into
        // the built bytes by hand.
        vars.variables = {{"link_far", 0, 0, c.count, ""}};
        pack::WriteVariableChunk(w, vars);
        std::vector<uint8_t> bytes = w.Build();
        // The first use of the one record: header 12 bytes, then name, kind, id, count, first.
        GameDataImage image(bytes.data(), bytes.size());
        std::vector<GameDataChunk> chunks;
        std::string error;
        ASSERT_TRUE(image.Chunks(&chunks, &error));
        for (const GameDataChunk& chunk : chunks)
            if (std::string(chunk.tag) == "VARI")
                LE_WriteU32(bytes.data() + chunk.offset + 12 + 16,
                            static_cast<uint32_t>(bytes.size() + c.first_delta));
        // Copied after the hand-made change, so the comparison below is against exactly what goes
        // to disk.
        const std::vector<uint8_t> before = bytes;
        tessel_test::WriteFileBytes("assets/game.unx", bytes);
        // Drops the image of the previous case, and the captured text is cleared with it.
        // Otherwise an earlier message could satisfy the check for this one.
        Runner_FreeGameData();
        loader_test::Captured().clear();
        EXPECT_FALSE(LoadAndPrePass()) << c.what;
        EXPECT_TRUE(Logged(c.message)) << c.what << loader_test::Captured();
        EXPECT_TRUE(std::equal(before.begin(), before.end(), Runner_GameData().image))
            << "nothing was written";
    }
}

// A count in the chunk's header sizes the variable tables and the global object, so a count the
// records cannot back is refused before anything is allocated for it.
TEST_F(LinkingTest, VariableCountsTheChunkCannotHoldAreRefused) {
    struct Case {
        uint32_t globals, instances;
        const char* message;
        uint32_t at;  // from the payload
    };
    // Two records are written, so 3 is the smallest count that must fail. 0xFFFFFFFF is read as
    // -1, which a test for large values alone would let through. The last case has a valid global
    // count so that the check reaches the instance count, 4 bytes into the payload.
    for (const Case& c : {Case{0x7FFFFFF0u, 0, "VARI: global variable count 2147483632 runs past the end", 0},
                          Case{3, 0, "VARI: global variable count 3 runs past the end", 0},
                          Case{0xFFFFFFFFu, 0, "VARI: global variable count -1 runs past the end", 0},
                          Case{1, 0x40000000u, "VARI: instance variable count 1073741824 runs past", 4}}) {
        pack::GameDataWriter w;
        pack::WriteHeaderChunk(w, pack::HeaderInfo{});
        pack::VariableChunkInfo vars;
        vars.global_count = c.globals;
        vars.instance_count = c.instances;
        vars.variables = {{"link_a", -5, 0, 0, ""}, {"link_b", -1, 1, 0, ""}};
        pack::WriteVariableChunk(w, vars);
        WriteGame(w);
        Runner_FreeGameData();
        loader_test::Captured().clear();
        EXPECT_FALSE(LoadAndPrePass()) << c.message;
        char at[32];
        std::snprintf(at, sizeof at, "at offset 0x%x", ChunkPayload("VARI") + c.at);
        EXPECT_TRUE(Logged(c.message)) << loader_test::Captured();
        EXPECT_TRUE(Logged(at)) << at << loader_test::Captured();
    }
    // Counts the records do back still load.
    pack::GameDataWriter w;
    pack::WriteHeaderChunk(w, pack::HeaderInfo{});
    pack::VariableChunkInfo vars;
    // Both counts may equal the number of records at once: each is held against the whole list,
    // not against a share of it.
    vars.global_count = 2;
    vars.instance_count = 2;
    vars.variables = {{"link_a", -5, 0, 0, ""}, {"link_b", -1, 1, 0, ""}};
    pack::WriteVariableChunk(w, vars);
    WriteGame(w);
    Runner_FreeGameData();
    ASSERT_TRUE(LoadAndPrePass()) << loader_test::Captured();
    EXPECT_EQ(g_VariableChunkCounts.globals, 2);
}

TEST_F(LinkingTest, AShortVariableChunkGivesEmptyTablesAndNoError) {
    pack::GameDataWriter w;
    pack::WriteHeaderChunk(w, pack::HeaderInfo{});
    // One byte less than the 12-byte header plus one 20-byte record. Read as a count, the 0xFF
    // bytes would give -1 and a refusal, so a successful load shows that they were not read as
    // one.
    w.AddRawChunk("VARI", std::vector<uint8_t>(31, 0xFF));
    WriteGame(w);
    ASSERT_TRUE(LoadAndPrePass());
    EXPECT_EQ(Variable_UserNames().count, 0);
}

TEST_F(LinkingTest, CompiledNamesAreBoundAfterTheWalk) {
    // The records are static because the lambda below captures nothing and can still name them.
    // They are not const, since linking stores ids in them.
    static GameCodeNameRecord global_v{"link_global", 0};
    static GameCodeNameRecord user_v{"link_user", 100007};
    static GameCodeNameRecord builtin_v{"link_plain", 0};
    // The variable and function lists end at a null pointer. The script list has no end mark, so
    // scriptCount must match its length.
    static GameCodeNameRecord* variables[] = {&global_v, &user_v, &builtin_v, nullptr};
    static GameCodeNameRecord known_f{"link_test_fn", 0};
    static GameCodeNameRecord missing_f{"keyValueSplit", 0};
    static GameCodeNameRecord* functions[] = {&known_f, &missing_f, nullptr};
    static GameCodeNameRecord script_record{"scr_unregistered", 55};
    static GameCodeScriptEntry scripts[] = {{"scr_unregistered", nullptr, &script_record}};
    GameCode_GetInfo = [](GameCodeInfo* info) {
        info->globalNameCount = 1;
        info->instanceSlotCount = 4;
        info->scriptCount = 1;
        info->variables = variables;
        info->functions = functions;
        info->scripts = scripts;
        return true;
    };
    pack::GameDataWriter w;
    pack::WriteHeaderChunk(w, pack::HeaderInfo{});
    WriteGame(w);
    ASSERT_TRUE(LoadAll()) << loader_test::Captured();
    EXPECT_EQ(user_v.id, 100007);
    // An id that is already set is kept, and the name becomes known under that number.
    EXPECT_STREQ(Variable_GetName(100007), "link_user");
    EXPECT_EQ(known_f.id, fn_id_);
    EXPECT_EQ(missing_f.id, -1) << "a missing built-in is bound to -1 and start-up goes on";
    EXPECT_EQ(script_record.id, 55) << "a script name that is not a function keeps its id";
    // The image holds nothing but a header chunk, so the global object does not depend on a
    // variable chunk being there.
    EXPECT_NE(g_pGlobalObject, nullptr);
    EXPECT_EQ(GC_CurrentGeneration(), 0);
}

}  // namespace
