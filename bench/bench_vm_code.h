// Code objects of the interpreter benchmarks, built from bytecode words in memory.
#pragma once

#include <cstdint>
#include <vector>

#include "core/code_object.h"
#include "vm/vm_write_buffer.h"

inline CCode* BenchVM_MakeCode(const char* name, const std::vector<uint32_t>& words, int args = 0,
                               int flags = 4) {
    auto* code = new CCode(0x7FFFFFFF, 0);
    auto* buffer = new VMWriteBuffer(static_cast<uint32_t>(words.size()) * 4);
    for (uint32_t w : words) buffer->Write(w);
    code->m_buffer = buffer;
    code->m_name = name;
    code->m_argumentCount = args;
    code->m_flags = flags;
    return code;
}
