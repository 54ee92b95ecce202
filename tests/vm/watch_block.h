// Watch and condition code blocks in the layout the debugger sends, for the watch and breakpoint
// tests.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "pack/bytecode_assembler.h"

namespace vm_test {

// A watch code block in the request's layout.
struct WatchBlock {
    struct Reference {
        std::string name;
        // AppendTo writes both halves for a variable but only the offset for a function, so a
        // function's first half is ignored.
        std::vector<std::pair<uint32_t, uint32_t>> uses;  // scope kind (variables only), offset
    };
    std::vector<uint32_t> code;
    std::vector<Reference> variables;
    std::vector<Reference> functions;
    std::vector<std::string> strings;
    std::vector<uint32_t> fixups;

    // Writes the low byte first, whatever the host's byte order: 0x0102 becomes 02 01 00 00.
    static void U32(std::vector<uint8_t>* out, uint32_t v) {
        for (int i = 0; i < 4; ++i) out->push_back(static_cast<uint8_t>(v >> (8 * i)));
    }
    // The length counts the closing NUL, so "ab" is written as 3, 'a', 'b', 0, and an empty string
    // as length 1 and one zero byte.
    static void Text(std::vector<uint8_t>* out, const std::string& s) {
        U32(out, static_cast<uint32_t>(s.size() + 1));
        out->insert(out->end(), s.begin(), s.end());
        out->push_back(0);
    }
    // Adds to the end of out and keeps what is there, so a caller can put other request fields
    // before the block.
    void AppendTo(std::vector<uint8_t>* out) const {
        Text(out, "expression text");
        // This length is in bytes, unlike the later counts, which are in entries: three words give
        // 12.
        U32(out, static_cast<uint32_t>(code.size() * 4));
        for (uint32_t w : code) U32(out, w);
        U32(out, static_cast<uint32_t>(variables.size()));
        for (const Reference& v : variables) {
            Text(out, v.name);
            U32(out, static_cast<uint32_t>(v.uses.size()));
            for (auto [scope, offset] : v.uses) U32(out, scope), U32(out, offset);
        }
        U32(out, static_cast<uint32_t>(functions.size()));
        for (const Reference& f : functions) {
            Text(out, f.name);
            U32(out, static_cast<uint32_t>(f.uses.size()));
            for (auto use : f.uses) U32(out, use.second);
        }
        U32(out, static_cast<uint32_t>(strings.size()));
        for (const std::string& s : strings) Text(out, s);
        U32(out, static_cast<uint32_t>(fixups.size()));
        for (uint32_t f : fixups) U32(out, f);
    }
};

// The words of the program's first code.
inline std::vector<uint32_t> Words(const std::string& body) {
    pack::AssembledProgram program;
    std::string error;
    // ASSERT_TRUE needs a void function, so a failed assembly is recorded here and execution goes
    // on to the lookups below.
    EXPECT_TRUE(pack::AssembleBytecode(".code w\n" + body, &program, &error)) << error;
    return program.blocks.at(program.codes.at(0).block).words;
}

}  // namespace vm_test
