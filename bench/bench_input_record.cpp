// One step of the input recorder with flags 7 (10 device blocks and the keyboard: 983 words)
// recorded into, and played back from, a growing buffer of the buffer table, against the same 983
// typed writes (and reads) into such a buffer with no recorder around them. Goals: RecordFrame and
// PlayFrame each within 1.3x of its peer, and below 10 us a step.
#include <benchmark/benchmark.h>

#include "core/buffer.h"
#include "data/buffer_table.h"
#include "data/data_install.h"
#include "input/input_recorder.h"
#include "input/io_state.h"

namespace {

constexpr int kWords = 10 * kRecordDeviceWords + kRecordKeyboardWords;
constexpr int kFramesPerBuffer = 1024;

void InitOnce() {
    static bool ready = false;
    if (ready) return;
    ready = true;
    Data_InstallHooks();
    IO_Init();
    IO_KeyDownEvent(65);
    IO_Update();
}

void BM_RecordFrame(benchmark::State& state) {
    InitOnce();
    InputRecorder recorder;
    recorder.Record(7);
    int frames = 0;
    for (auto _ : state) {
        recorder.RecordFrame();
        if (++frames == kFramesPerBuffer) {
            state.PauseTiming();
            recorder.Reset();
            recorder.Record(7);
            frames = 0;
            state.ResumeTiming();
        }
    }
    recorder.Reset();
}
BENCHMARK(BM_RecordFrame);

void BM_RecordPeer(benchmark::State& state) {
    InitOnce();
    int32_t id = Buffer_Create(1024, kBufferKindGrow, 1);
    int frames = 0;
    for (auto _ : state) {
        IBuffer* buffer = Buffer_Get(id);
        for (int i = 0; i < kWords; ++i) buffer->Write(kBufferS32, RValue_Real(i & 1));
        if (++frames == kFramesPerBuffer) {
            state.PauseTiming();
            Buffer_Free(id);
            id = Buffer_Create(1024, kBufferKindGrow, 1);
            frames = 0;
            state.ResumeTiming();
        }
    }
    Buffer_Free(id);
}
BENCHMARK(BM_RecordPeer);

// A recorder playing a buffer of kFramesPerBuffer frames, rewound to its first frame when done.
void BM_PlayFrame(benchmark::State& state) {
    InitOnce();
    InputRecorder recorder;
    recorder.Record(7);
    for (int i = 0; i < kFramesPerBuffer; ++i) recorder.RecordFrame();
    recorder.playBuffer = recorder.recordBuffer;
    recorder.recordBuffer = -1;
    recorder.recording = false;
    recorder.playing = true;
    IBuffer* buffer = Buffer_Get(recorder.playBuffer);
    const int32_t first = buffer->position - kFramesPerBuffer * InputRecorder::FrameBytes(7);
    recorder.playDataLength = buffer->position;
    buffer->Seek(0, first);
    int frames = 0;
    for (auto _ : state) {
        recorder.PlayFrame();
        if (++frames == kFramesPerBuffer) {
            buffer->Seek(0, first);
            frames = 0;
        }
    }
    recorder.Reset();
}
BENCHMARK(BM_PlayFrame);

void BM_PlayPeer(benchmark::State& state) {
    InitOnce();
    const int32_t id = Buffer_Create(1024, kBufferKindGrow, 1);
    IBuffer* buffer = Buffer_Get(id);
    for (int f = 0; f < kFramesPerBuffer; ++f)
        for (int i = 0; i < kWords; ++i) buffer->Write(kBufferS32, RValue_Real(i & 1));
    buffer->Seek(0, 0);
    int frames = 0;
    RValue value = RValue_Real(0);
    for (auto _ : state) {
        IBuffer* b = Buffer_Get(id);
        for (int i = 0; i < kWords; ++i) b->Read(kBufferS32, &value);
        benchmark::DoNotOptimize(value);
        if (++frames == kFramesPerBuffer) {
            b->Seek(0, 0);
            frames = 0;
        }
    }
    Buffer_Free(id);
}
BENCHMARK(BM_PlayPeer);

}  // namespace
