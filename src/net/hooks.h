// What the request list and the server ask of the floors above them. Each pointer has a default
// that answers as the failure case; its owner installs the real one at start-up.
#pragma once

#include <cstdint>

class IBuffer;
class hbSocket;

// Owner: the run loop (Run_InstallHooks).
// Raises Other event `kind` (60..75, never 65) for the sequences and instances; by default the
// event is dropped.
extern void (*PerformAsyncEvent)(int32_t kind);

// Owner: the debugger link (subsystem 17). Used only for a debugger server's connections; by
// default they do nothing, so a debugger packet is dropped.
// One debugger packet {0xBE11C0DE, 44, total} of a connection, with the connection's buffer.
extern void (*ProcessDebugPacket)(hbSocket* connection, IBuffer* buffer, const uint8_t* data, int32_t length);
// A debugger client completed the handshake (true) or went away (false).
extern void (*Debug_SetConnected)(bool connected);
// The notice that a debugger client went away.
extern void (*Debug_ClientDisconnected)();
// Closes the debugger's ping socket once a debugger client has connected.
extern void (*DebuggerDestroyIPSocket)();
