// The socket table: the 64 ids through which scripts reach sockets and servers, the network_*
// built-ins, the per-frame service of every id, and the event-68 maps that the socket layer posts
// through the request list. The table is guarded by the recursive "SocketMutex"; event maps are
// built while it is held, taking "HttpMutex" and then "DsMutex" inside.
#pragma once

#include <cstdint>

class hbServer;
class hbSocket;

constexpr int kMaxSockets = 64;

struct SocketSlot {
    bool inUse;
    bool acceptedClient;  // given to a client that one of the program's servers accepted
    hbSocket* socket;     // null for a server id
    hbServer* server;     // null for a socket id
};
extern SocketSlot g_SocketSlots[kMaxSockets];

// Connect and handshake time-out in milliseconds (50000 by default); a blocking connect can freeze
// the game that long.
extern int32_t g_NetworkTimeout;
constexpr int32_t kNetworkDefaultTimeoutMs = 50000;
// While set, the blocking connect built-ins return at once and finish frame by frame.
extern bool g_network_async_connect;
// The last resolve or connect error.
extern int32_t g_NetworkLastError;

// The event-68 "type" values.
constexpr int kNetworkEventConnect = 1;
constexpr int kNetworkEventDisconnect = 2;
constexpr int kNetworkEventData = 3;
constexpr int kNetworkEventNonBlockingConnect = 4;
// Network_PostDataEvent without a WebSocket message type.
constexpr int kNoMessageType = 0;

// Clears the 64 entries and registers the 17 network_* built-ins.
void InitNetworkingFunctions();
// The per-frame service, in id order: each socket's connection work, each server's pass.
void Network_Process();
// One pass of every server (blocking connects call it while they wait).
void Network_ProcessServers();
// Frees ids 0 to 63 (shutdown).
void Network_FreeAllSockets();

// An id outside 0..63 prints "FreeSocket: Specified socket %d invalid\n". A server takes its
// accepted clients with it. Nothing is posted.
void FreeSocket(int id);
// FreeSocket of the id that holds the socket; nothing when none does.
void FreeSocket_BySocket(hbSocket* socket);
// The socket of a socket id in use; null for free ids, server ids and ids out of range. Call with
// the table locked.
hbSocket* SocketTable_Socket(int id);
// The lowest free id, now used with both pointers null; -1 when all 64 are used.
int SocketSlot_Alloc();
void SocketTable_Lock();
void SocketTable_Unlock();

class SocketTableScope {
public:
    SocketTableScope() { SocketTable_Lock(); }
    ~SocketTableScope() { SocketTable_Unlock(); }
    SocketTableScope(const SocketTableScope&) = delete;
    SocketTableScope& operator=(const SocketTableScope&) = delete;
};

// Event 68 type 1 (connected) or 2: "id" the server, "socket", "port", "other_port", "ip".
void Network_PostConnectEvent(int serverId, int socketId, int port, int otherPort, const char* ip,
                              bool connected);
// Event 68 type 4 for the socket of `socketId`: "socket" and "id", "succeeded", "ip", "port".
void Network_PostConnectResult(int socketId, bool succeeded);
// A fixed buffer (alignment 1) of exactly `size` bytes holding the payload: its id, or -1.
int32_t Network_NewDataBuffer(const void* payload, int32_t size);
// Event 68 type 3 for the socket of `socketId`: "id", "buffer", "size", "ip", "port", and
// "message_type" unless it is kNoMessageType. The buffer is freed after the event.
void Network_PostDataEvent(int socketId, int32_t bufferId, int32_t size, int messageType);
