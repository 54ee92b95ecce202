// The debugger's commands: one packet from the link turned into its effect and its reply. Replies
// are framed {0xBE11C0DE, total size, command, body} in the connection's reply buffer and sent
// whole. Everything in a packet comes from the peer: reads stop at its end (reading 0 from there),
// counts never allocate, and handles resolve only through the registries.
#pragma once

#include <cstdint>

class hbSocket;
class IBuffer;

// Packets outside these sizes are ignored: the header alone is 16 bytes.
constexpr int32_t kDebugPacketMinSize = 16;
constexpr int32_t kDebugPacketMaxSize = 1024 * 1024;
// The reply buffer never grows past this; a picture that would is answered as missing.
constexpr int64_t kDebugReplyMaxSize = 256ll * 1024 * 1024;
constexpr uint32_t kDebugBufferBlock = 1024;
// How long a reply may wait for the socket before the connection is given up.
constexpr int kDebugSendTimeoutMs = 5000;

enum DebugCommand : uint32_t {
    kDebugCmdStatus = 1,
    kDebugCmdGameData = 2,
    kDebugCmdPause = 3,
    kDebugCmdResume = 4,
    kDebugCmdStep = 6,
    kDebugCmdInstances = 7,
    kDebugCmdStructs = 8,
    kDebugCmdBreakpoints = 9,
    kDebugCmdWatches = 10,
    kDebugCmdState = 11,
    kDebugCmdArrays = 12,
    kDebugCmdDsViews = 13,
    kDebugCmdRestart = 14,
    kDebugCmdPing = 15,
    kDebugCmdBuffers = 16,
    kDebugCmdSetDsValue = 17,
    kDebugCmdPixels = 18,
    kDebugCmdBatch = 19,
    kDebugCmdQuit = 20,
    kDebugCmdSideFile = 21,
};

// Behind the socket layer's ProcessDebugPacket hook.
void DebugLink_ProcessPacket(hbSocket* connection, IBuffer* reply, const uint8_t* data, int32_t length);
// The body of one framed command read from `request`.
void Debug_ReadCommand(uint32_t command, IBuffer* reply, IBuffer* request);
// Frames the reply of `command` (19 included) and sends it.
void Debug_HandleFramedCommand(hbSocket* connection, IBuffer* reply, IBuffer* request, uint32_t command);
void Debug_SendHbDebug(hbSocket* connection, IBuffer* reply);

void Debug_CommandStatus(IBuffer* request, IBuffer* reply);
void Debug_CommandInstances(IBuffer* request, IBuffer* reply);
void Debug_CommandStructs(IBuffer* request, IBuffer* reply);
void Debug_CommandState(IBuffer* request, IBuffer* reply);
void Debug_CommandArrays(IBuffer* request, IBuffer* reply);
void Debug_CommandDsViews(IBuffer* request, IBuffer* reply);
void Debug_CommandPing(IBuffer* reply);
void Debug_CommandBuffers(IBuffer* request, IBuffer* reply);
void Debug_CommandSetDsValue(IBuffer* request, IBuffer* reply);
void Debug_CommandPixels(IBuffer* request, IBuffer* reply);
void Debug_SetBreakpoints(IBuffer* request);

void Debug_RequestStep(int32_t mode);
void Debug_RequestRestart();
void Debug_RequestQuit();
void Debug_SendPingReply(hbSocket* connection, IBuffer* reply);
// `address` is a debugger's instruction handle: anything but an instruction start of a loaded
// code block is ignored.
void Debug_SetBreakpoint(uint64_t address, bool set, uint32_t condition_length, const uint8_t* condition);
void Debug_WriteProfile(IBuffer* reply);
IBuffer* Debug_GetReplyBuffer(hbSocket* connection);
// Every byte or the connection goes: a reply cut short would leave the peer reading garbage.
bool Debug_SendOnConnection(hbSocket* connection, const void* data, int64_t size);
