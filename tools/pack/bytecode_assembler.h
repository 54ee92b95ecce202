// The bytecode assembler: a small readable program in the disassembler's spelling becomes "CODE"
// records with the "VARI", "FUNC" and "STRG" entries they use, so tests can pack real bytecode.
//
//   .layout old                     the old record layout and opcode numbering (before any code)
//   .code NAME args=N locals=N flags=N   a code object with a block of its own
//   .entry NAME args=N locals=N flags=N  another code object starting here, inside the same block
//   .source TEXT                    a line of the code's source text (the ".hbdebug" side file)
//   .line POSITION                  a line-table pair {this offset, POSITION}
//   .word 0x...                     a raw word
//   label:                          a target of b, bt, bf, pushenv and popenv
//   mnemonic[.t1[.t2]] operands     ; comment
//
// Operands: numbers, true/false, "quoted strings" (push.s), built-in, script and extension function
// names (call.i NAME ARGC), variables as INSTANCE.NAME with "[]" when an index is popped and "ref"
// for the reference flag. Instances: self, other, all, noone, global, builtin, local, localself,
// stacktop, keyed, scopes, enclosing, level, none, arg, static, objN (object index N), instN
// (instance id N from 100000) and stack (popped).
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "pack/chunk_writers.h"

namespace pack {

struct AssembledCode {
    std::string name;
    size_t block = 0;
    uint32_t entry_offset = 0;
    uint32_t locals = 0;
    uint32_t args = 0;
    uint32_t flags = 0;  // the three flag bits above the argument count
    bool has_source = false;
    std::string source;
    std::vector<uint32_t> line_table;  // pairs {code offset, source position}
    std::vector<std::string> local_names;
};

struct AssembledBlock {
    std::vector<uint32_t> words;
    std::vector<CodeUse> uses;
    std::vector<std::pair<size_t, std::string>> strings;  // operand word -> pooled text
};

struct AssembledProgram {
    bool new_layout = true;
    std::vector<AssembledCode> codes;  // in record order: index = code index
    std::vector<AssembledBlock> blocks;
    std::map<std::string, std::pair<int32_t, std::string>> variables;  // chain -> {instance, name}
    std::map<std::string, std::string> functions;                      // chain -> name

    // The code index of the named code object; -1 when there is none.
    int32_t CodeIndex(const std::string& name) const;
};

// False with "line N: <fault>" in `error` (and `out` untouched) on the first fault.
bool AssembleBytecode(const std::string& text, AssembledProgram* out, std::string* error);
// Writes "CODE", "VARI" and "FUNC" in that order; string operands are pooled in the writer's string
// table. A script chunk naming the scripts called by name must come before (the function chunk's
// names are looked up as the chunks are read).
void WriteAssembledProgram(GameDataWriter& writer, const AssembledProgram& program);
// The ".hbdebug" side file with the codes' source texts.
DebugFileInfo AssembledDebugFile(const AssembledProgram& program);

}  // namespace pack
