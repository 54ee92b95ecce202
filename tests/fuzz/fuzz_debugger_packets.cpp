// What a debugger sends: the first byte picks the command (modulo 24, so numbers outside the table
// come too), the rest is its parameters. The packet lies in a block of exactly its size, so a read
// past it is caught, and is handled as the link hands it on; the reply is written but goes nowhere.
#include <cstdint>
#include <cstring>
#include <vector>

#include "core/buffer.h"
#include "core/game_state.h"
#include "core/little_endian.h"
#include "fuzz_support.h"
#include "net/hb_socket.h"
#include "run/run_frame.h"
#include "vm/breakpoints.h"
#include "vm/debug_commands.h"
#include "vm/debug_handles.h"
#include "vm/debug_link.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0 || size > static_cast<size_t>(kDebugPacketMaxSize) - 16) return 0;
    fuzz::InitRuntime();
    static Buffer_Standard* reply = new Buffer_Standard(1024, kBufferKindGrow, 1);
    const uint32_t command = data[0] % 24;
    const size_t length = 16 + size - 1;
    std::vector<uint8_t> packet(length);
    LE_WriteU32(packet.data(), kDebugPacketTag);
    LE_WriteU32(packet.data() + 4, kDebugPacketHeaderWord);
    LE_WriteU32(packet.data() + 8, static_cast<uint32_t>(length));
    LE_WriteU32(packet.data() + 12, command);
    std::memcpy(packet.data() + 16, data + 1, size - 1);
    DebugLink_ProcessPacket(nullptr, reply, packet.data(), static_cast<int32_t>(length));
    // What the commands set for the run goes back for the next input.
    Breakpoints_Clear();
    g_BreakpointsSuspended = false;
    g_VMStep = VMStepState{};
    Run_WaitingForDebugger = false;
    Run_FramePacing = true;
    RequestedRoom = kRoomNone;
    g_Debugger.quitRequested = g_Debugger.breakpointsReceived = false;
    DebugHandle_Clear();
    return 0;
}
