// Watch and condition blocks as a debugger sends them: the input is read once as a breakpoint's
// condition and once as a watch request (a count, then an id and a block per watch), linked and
// run against a running game with rooms and instances. Whatever the bytes, the game goes on with
// its error state, current activation and step mode as they were.
#include <cstdlib>
#include <cstring>
#include <memory>

#include "core/buffer.h"
#include "core/runtime_error.h"
#include "fuzz_game.h"
#include "fuzz_support.h"
#include "vm/breakpoints.h"
#include "vm/debug_watch.h"
#include "vm/interpreter.h"

namespace {

// A request of exactly the input's bytes, so a read past its end is caught.
std::unique_ptr<Buffer_Standard> Request(const uint8_t* data, size_t size) {
    auto request = std::make_unique<Buffer_Standard>(static_cast<int32_t>(size), kBufferKindFixed, 1);
    std::memcpy(request->data, data, size);
    return request;
}

void CheckRestored(int32_t step_mode) {
    if (g_RuntimeErrorsSuppressed || g_VMCurrentActivation || g_VMStep.mode != step_mode) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    if (!fuzz::StartGame(fuzz_game::Build(false))) std::abort();
    // The running-out path is the same at any limit; an input may hold many endless watches.
    g_DebugWatchInstructionLimit = 100000;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const fuzz::CollectNowAndThen collect;
    if (size == 0 || size > (1u << 20)) return 0;
    const int32_t step_mode = g_VMStep.mode;
    {
        auto condition = Request(data, size);
        RValue value = Debug_EvaluateCondition(*condition);
        RValue_Free(&value);
        g_RuntimeErrorFlag = false;
        CheckRestored(step_mode);
    }
    {
        auto request = Request(data, size);
        Buffer_Standard reply(256, kBufferKindGrow, 1);
        Debug_EvaluateWatches(request.get(), &reply);
        CheckRestored(step_mode);
    }
    return 0;
}
