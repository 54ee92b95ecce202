// The loader fixture for games made of one assembled program (new layout): written by tessel-pack
// with its scripts, loaded by the real loader, with the pre-decoder's release hook in place.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/builtin_table.h"
#include "core/hooks.h"
#include "core/script.h"
#include "pack/bytecode_assembler.h"
#include "pack/object_chunk_writer.h"
#include "runner/loader_test_support.h"
#include "vm/predecode.h"

namespace vm_test {

inline void Nothing(RValue&, CInstance*, CInstance*, int, RValue*) {}

class AssembledGameTest : public loader_test::LoaderTest {
protected:
    void SetUp() override {
        LoaderTest::SetUp();
        VMBuffer_FreeDecodedHook = VM_FreeDecoded;
        int32_t id;
        for (const char* name : {"bc_test_fn", "@@try_hook@@"})
            if (!Builtin_FindId(name, &id)) Builtin_Register(name, Nothing, -1);
    }
    void TearDown() override {
        Script_Init();
        LoaderTest::TearDown();
    }

    // Packs the program with the scripts (and objects) and loads it (header pre-pass and chunk walk).
    void LoadAssembled(const std::string& text, const std::vector<pack::ScriptEntry>& scripts,
                       const std::vector<pack::ObjectRecord>& objects = {}) {
        pack::AssembledProgram program;
        std::string error;
        ASSERT_TRUE(pack::AssembleBytecode(text, &program, &error)) << error;
        pack::GameDataWriter w;
        pack::HeaderInfo header;
        header.bytecode_version = 17;
        pack::WriteHeaderChunk(w, header);
        if (!scripts.empty()) pack::WriteScriptChunk(w, scripts);
        if (!objects.empty()) pack::WriteObjectChunk(w, objects, header.bytecode_version);
        pack::WriteAssembledProgram(w, program);
        WriteGame(w);
        ASSERT_TRUE(LoadAll()) << loader_test::Captured();
    }
};

}  // namespace vm_test
