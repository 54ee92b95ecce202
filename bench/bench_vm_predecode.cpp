// The pre-decoder and the source-line lookups: verifying and decoding a block of code once, a code
// object taking the shared tables of a block already decoded (what every script call pays), and a
// line-number lookup in a long source text once its line index is cached.
#include <benchmark/benchmark.h>

#include <string>

#include "core/hooks.h"
#include "core/vm_buffer.h"
#include "vm/predecode.h"
#include "vm/source_lines.h"
#include "vm/vm_write_buffer.h"

namespace {

// n straight-line pairs of push.i and popz.i, then a loop back over a conditional branch.
void WriteCode(VMWriteBuffer& code, int n) {
    for (int i = 0; i < n; ++i) {
        code.Write(0x84000000u | static_cast<uint32_t>(i & 0x7FFF));  // push.i
        code.Write(0x9E020000u);                                      // popz.i
    }
    code.Write(0x84000001u);                                                     // push.i 1
    code.Write(0xB8000002u);                                                     // bf +2
    code.Write(0xB6000000u | (static_cast<uint32_t>(-(2 * n + 2)) & 0x7FFFFF));  // b to the start
    code.Write(0x9D000000u);                                                     // exit
}

void BM_VerifyAndDecode(benchmark::State& state) {
    VMBuffer_FreeDecodedHook = VM_FreeDecoded;
    VMWriteBuffer code(16);
    WriteCode(code, static_cast<int>(state.range(0)));
    for (auto _ : state) {
        if (!code.PreDecode("bench")) state.SkipWithError("refused");
        benchmark::DoNotOptimize(code.m_pConvertedBuffer);
        code.FreeDecoded();
    }
    state.SetItemsProcessed(state.iterations() * (2 * state.range(0) + 4));
}
BENCHMARK(BM_VerifyAndDecode)->Arg(64)->Arg(4096);

void BM_ShareDecodedBlock(benchmark::State& state) {
    VMBuffer_FreeDecodedHook = VM_FreeDecoded;
    VMWriteBuffer code(16);
    WriteCode(code, 4096);
    code.PreDecode("owner");
    VMBuffer sharer(code.m_pBuffer, code.m_size, 0, 0);
    for (auto _ : state) {
        sharer.PreDecode("sharer");
        benchmark::DoNotOptimize(sharer.m_pConvertedBuffer);
        sharer.FreeDecoded();
    }
}
BENCHMARK(BM_ShareDecodedBlock);

void BM_SourceLineNumber(benchmark::State& state) {
    static const std::string source = [] {
        std::string text;
        for (int i = 0; i < 20000; ++i) text += "    value = value + " + std::to_string(i) + ";\n";
        return text;
    }();
    VMWriteBuffer table(16);
    table.Write(0u);
    table.Write(static_cast<uint32_t>(source.size() / 2));
    const LineTableEntry entry = LineTable_Find(&table, 0);
    SourceLine_GetNumber(entry, source.c_str(), nullptr);  // builds the index once
    for (auto _ : state) benchmark::DoNotOptimize(SourceLine_GetNumber(entry, source.c_str(), nullptr));
}
BENCHMARK(BM_SourceLineNumber);

}  // namespace
