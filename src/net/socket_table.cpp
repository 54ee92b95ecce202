/*
 * Keeps the numbered slots through which scripts reach sockets and servers, and turns network
 * activity into asynchronous events. A built-in takes the table lock, looks its id up and hands
 * the work to the hbSocket or hbServer in the slot. Network_Process drives connections, servers
 * and script-made sockets; received bytes are copied by Network_NewDataBuffer and announced by
 * Network_PostDataEvent. Functions here call each other with the lock held, so "SocketMutex" must
 * be re-entrant. The event functions take the locks for the maps after it, never before.
 */
#include "net/socket_table.h"

#include <algorithm>
#include <cstring>

#include "core/arg_access.h"
#include "core/builtin_table.h"
#include "core/console.h"
#include "core/mutex.h"
#include "core/runtime_error.h"
#include "data/buffer_table.h"
#include "data/ds_lock.h"
#include "data/ds_map.h"
#include "data/ds_services.h"
#include "net/async_load.h"
#include "net/hb_server.h"
#include "net/hb_socket.h"
#include "net/reliable_udp.h"

// A slot in use holds a socket or a server, but neither between SocketSlot_Alloc and the store
// that follows, so readers test the pointers as well as `inUse`.
SocketSlot g_SocketSlots[kMaxSockets];
int32_t g_NetworkTimeout = kNetworkDefaultTimeoutMs;
bool g_network_async_connect = false;
int32_t g_NetworkLastError = 0;

namespace {

constexpr int kBuiltinReceiveSize = 65536;

Mutex* SocketMutex() {
    // Made on first use and never destroyed, so it can still be locked while other static objects
    // are being torn down.
    static Mutex* const mutex = new Mutex("SocketMutex");
    return mutex;
}

bool ValidId(int id) {
    return id >= 0 && id < kMaxSockets;
}

// The socket of a socket id in use; null for free ids, server ids and ids out of range.
hbSocket* SocketOf(int id) {
    return ValidId(id) && g_SocketSlots[id].inUse ? g_SocketSlots[id].socket : nullptr;
}

// The socket of a socket id, or a server id's listening socket.
hbSocket* SocketOrListenerOf(int id) {
    if (!ValidId(id) || !g_SocketSlots[id].inUse) return nullptr;
    const SocketSlot& slot = g_SocketSlots[id];
    if (slot.socket) return slot.socket;
    return slot.server ? slot.server->listenSocket : nullptr;
}

void ReleaseSlot(int id) {
    // Deletes nothing: whatever the slot pointed to must already be deleted or owned elsewhere.
    g_SocketSlots[id] = SocketSlot{};
}

// A port from a script, read whole: -1 outside 0..65535, which every use refuses, so that 70000
// never reaches port 4464.
int Arg_Port(const RValue* args, int index) {
    const int64_t port = Arg_GetInt64(args, index);
    return port >= 0 && port <= 65535 ? static_cast<int>(port) : -1;
}

// The first `size` bytes of a script's buffer: none (false) for a buffer that does not exist or a
// negative size; a size beyond the buffer's bytes is cut to them.
bool BufferBytes(int32_t buffer_id, int64_t size, const uint8_t** data, int64_t* n) {
    IBuffer* buffer = Buffer_Get(buffer_id);
    // The bytes are borrowed from the buffer, not copied. Asking for 100 of a 40-byte buffer gives
    // 40.
    if (!buffer || size < 0) return false;
    *data = buffer->data;
    *n = std::min<int64_t>(size, buffer->size);
    return true;
}

}  // namespace

// The table ---------------------------------------------------------------------------------------

void SocketTable_Lock() {
    SocketMutex()->Lock();
}

void SocketTable_Unlock() {
    SocketMutex()->Unlock();
}

// Takes no lock itself: the caller must hold the table lock for as long as it uses the pointer,
// since FreeSocket deletes the object.
hbSocket* SocketTable_Socket(int id) {
    return SocketOf(id);
}

// Takes the lowest free id and marks it used before the lock is let go, so no second caller can
// get it. The caller must store an object there or give the slot back. Returns -1 when the table
// is full. A freed id may be handed out again by the very next call.
int SocketSlot_Alloc() {
    SocketTableScope lock;
    for (int id = 0; id < kMaxSockets; ++id) {
        if (!g_SocketSlots[id].inUse) {
            g_SocketSlots[id] = SocketSlot{true, false, nullptr, nullptr};
            return id;
        }
    }
    return -1;
}

// Frees a socket, or a server together with the clients it accepted. Freeing an id twice is
// harmless, as the second call finds it unused. Pointers to the objects are dead afterwards.
void FreeSocket(int id) {
    if (!ValidId(id)) {
        Console_Printf("FreeSocket: Specified socket %d invalid\n", id);
        return;
    }
    SocketTableScope lock;
    SocketSlot& slot = g_SocketSlots[id];
    if (!slot.inUse) return;
    // Resends must not leave from whatever socket takes the id next.
    Rely_ForgetSocket(id);
    // From here on lookups by id treat the slot as free, even while the objects below are being
    // torn down.
    slot.inUse = false;
    slot.acceptedClient = false;
    if (hbServer* server = slot.server) {
        // Accepted clients have slots of their own and point back to the server through `owner`,
        // so they go before the server is deleted. Each leaves the server's list first, which
        // would otherwise keep a dangling pointer.
        for (int client = 0; client < kMaxSockets; ++client) {
            SocketSlot& other = g_SocketSlots[client];
            if (!other.acceptedClient || !other.socket || other.socket->owner != server) continue;
            server->RemoveClient(other.socket);
            other.socket->Close();
            delete other.socket;
            ReleaseSlot(client);
        }
        delete server;
    }
    if (hbSocket* socket = slot.socket) {
        // The same rule for a single socket: no server may still list it once it is deleted, and
        // every server in the table is asked.
        for (SocketSlot& other : g_SocketSlots) {
            if (other.server) other.server->RemoveClient(socket);
        }
        socket->Close();
        socket->connState = kConnStateClosed;
        delete socket;
    }
    slot.socket = nullptr;
    slot.server = nullptr;
}

// Finds the id by a scan and frees it; a socket that is not in the table is left alone. The
// caller's pointer is dead after a match.
void FreeSocket_BySocket(hbSocket* socket) {
    SocketTableScope lock;
    for (int id = 0; id < kMaxSockets; ++id) {
        if (g_SocketSlots[id].inUse && g_SocketSlots[id].socket == socket) {
            FreeSocket(id);
            return;
        }
    }
}

void Network_FreeAllSockets() {
    // Freeing a server also releases its clients' slots; when the loop reaches those ids,
    // FreeSocket returns early.
    for (int id = 0; id < kMaxSockets; ++id) FreeSocket(id);
}

// One pass over the table: connection progress first, then servers, then reading. `slot` is a
// reference, so the tests after each call see what that call changed, including a slot freed
// meanwhile.
void Network_Process() {
    SocketTableScope lock;
    for (int id = 0; id < kMaxSockets; ++id) {
        const SocketSlot& slot = g_SocketSlots[id];
        if (!slot.inUse) continue;
        if (slot.socket) slot.socket->ProcessConnection();
        if (slot.server) slot.server->Process();
        // A server's pass may have freed this id.
        hbSocket* socket = slot.inUse && !slot.acceptedClient ? slot.socket : nullptr;
        // A socket with an owner is read by its server, not here. One that is still connecting or
        // shaking hands is skipped, so that its bytes are not taken for packets.
        if (!socket || !socket->receiveBuffer || socket->owner || socket->connecting ||
            socket->wsConnecting || socket->handshakePending)
            continue;
        if (SocketType_IsStream(socket->type))
            socket->Receive(nullptr);
        else if (SocketType_IsDatagram(socket->type))
            socket->ReceiveDatagrams();
    }
    // Runs after all slots were read, so the acknowledgements it sends can cover datagrams that
    // arrived in this same pass.
    Rely_Update();
}

void Network_ProcessServers() {
    SocketTableScope lock;
    for (const SocketSlot& slot : g_SocketSlots) {
        if (slot.inUse && slot.server) slot.server->Process();
    }
}

// Event maps --------------------------------------------------------------------------------------

namespace {

// Called under "SocketMutex"; the maps are made under "HttpMutex" and then "DsMutex", the order of
// the request list's own pass, so a pass on another thread never waits on us the other way round.
class EventMapScope {
public:
    EventMapScope() : http_(Async_HttpMutex()) {}

private:
    // Members are constructed in the order they are declared and destroyed in reverse, so these
    // two lines fix the lock order; swapping them would reverse it.
    MutexGuard http_;
    DsLockScope ds_;
};

// The address an event names: the socket's peer (for a datagram server, its listening socket's
// last sender).
struct PeerAddress {
    // `ip` points into the socket, so the table lock must be held while this is used. An id that
    // has no socket keeps the defaults below.
    explicit PeerAddress(int socket_id) {
        if (const hbSocket* socket = SocketOrListenerOf(socket_id)) {
            ip = socket->ip;
            port = socket->port;
        }
    }
    const char* ip = "";
    int port = 0;
};

// The "ip" string of the last data event, shared by the next ones while the address is the same
// (a connection's packets all name one peer). Guarded by "SocketMutex".
RValue SharedAddressText(const char* ip) {
    static RValue last = RValue_Undefined();
    // A thousand packets from one peer build the text once; two peers taking turns rebuild it at
    // each change.
    if (last.Kind() != kValueString || std::strcmp(RValue_StringText(&last), ip) != 0) {
        RValue_Free(&last);
        RValue_InitString(&last, ip);
        last.flags = 0;
    }
    return last;
}

}  // namespace

void Network_PostConnectEvent(int serverId, int socketId, int port, int otherPort, const char* ip,
                              bool connected) {
    SocketTableScope lock;
    EventMapScope scope;
    // Each entry is a key, a number and a text, and a null text means that the number is the
    // value. That is why a null `ip` is replaced: the entry must stay a text.
    const int map = DsMap_CreateWithPairs(
        6, "type", static_cast<double>(connected ? kNetworkEventConnect : kNetworkEventDisconnect), nullptr,
        "id", static_cast<double>(serverId), nullptr, "socket", static_cast<double>(socketId), nullptr,
        "port", static_cast<double>(port), nullptr, "other_port", static_cast<double>(otherPort), nullptr,
        "ip", 0.0, ip ? ip : "");
    Async_PostMapEvent(map, kAsyncNetworking);
}

void Network_PostConnectResult(int socketId, bool succeeded) {
    SocketTableScope lock;
    EventMapScope scope;
    const PeerAddress peer(socketId);
    // "socket" and "id" both carry the socket's own id, as no server takes part in this event.
    const int map = DsMap_CreateWithPairs(
        6, "type", static_cast<double>(kNetworkEventNonBlockingConnect), nullptr, "socket",
        static_cast<double>(socketId), nullptr, "id", static_cast<double>(socketId), nullptr, "succeeded",
        succeeded ? 1.0 : 0.0, nullptr, "ip", 0.0, peer.ip, "port", static_cast<double>(peer.port), nullptr);
    Async_PostMapEvent(map, kAsyncNetworking);
}

// Copies the payload, so the caller may reuse its receive area at once. Returns -1 for a negative
// size or when no buffer could be made; a size of zero still asks for a buffer but skips the copy.
int32_t Network_NewDataBuffer(const void* payload, int32_t size) {
    if (size < 0) return -1;
    const int32_t id = Buffer_Create(size, kBufferKindFixed, 1);
    IBuffer* buffer = Buffer_Get(id);
    if (!buffer) return -1;
    if (size > 0) std::memcpy(buffer->data, payload, static_cast<size_t>(size));
    return id;
}

void Network_PostDataEvent(int socketId, int32_t bufferId, int32_t size, int messageType) {
    // A busy connection posts thousands of these a frame: the keys are made once.
    static const DsMapKey type("type"), id("id"), buffer("buffer"), size_key("size"), ip("ip"), port("port"),
        message_type("message_type");
    SocketTableScope lock;
    EventMapScope scope;
    const PeerAddress peer(socketId);
    const DsMapPair pairs[] = {{&type, RValue_Real(kNetworkEventData)},  {&id, RValue_Real(socketId)},
                               {&buffer, RValue_Real(bufferId)},         {&size_key, RValue_Real(size)},
                               {&ip, SharedAddressText(peer.ip)},        {&port, RValue_Real(peer.port)},
                               {&message_type, RValue_Real(messageType)}};
    // The message type stands last in the array so that a count of 6 leaves it out, which happens
    // for packets that did not come as WebSocket messages.
    const int count = messageType != kNoMessageType ? 7 : 6;
    const int map = DsMap_CreateWithPreparedPairs(pairs, count);
    Async_PostMapBufferEvent(map, bufferId, kAsyncNetworking);
}

// Built-ins ---------------------------------------------------------------------------------------

namespace {

void CreateSocket(RValue& result, int32_t type, bool bind, int port) {
    // Set first, so that each early return below reports failure to the script.
    result = RValue_Real(-1);
    SocketTableScope lock;
    if (type == eSocketType_bluetooth) {
        Console_Printf("Error: Bluetooth not yet implemented\n");
        return;
    }
    if (type < 0 || type >= kSocketTypeCount) return;
    const int id = SocketSlot_Alloc();
    if (id < 0) {
        Runtime_Error("Cannot allocate any more sockets");
        return;
    }
    auto* socket = new hbSocket(type);
    socket->id = id;
    socket->SetReceiveBuffer(kBuiltinReceiveSize);
    // Stored before anything that can fail, so that FreeSocket can clean up the object and the
    // slot together.
    g_SocketSlots[id].socket = socket;
    // A datagram socket can send without connecting and needs its descriptor at once. A stream
    // socket made without `bind` gets none here.
    if ((bind || SocketType_IsDatagram(type)) && !socket->CreateDescriptor()) {
        FreeSocket(id);
        return;
    }
    if (bind && type != 3 && socket->Bind(port) != 0) {
        FreeSocket(id);
        return;
    }
    result = RValue_Real(id);
}

void F_NetworkCreateSocket(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    CreateSocket(result, Arg_GetInt32(args, 0), false, 0);
}

void F_NetworkCreateSocketExt(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    CreateSocket(result, Arg_GetInt32(args, 0), true, Arg_Port(args, 1));
}

void CreateServer(RValue& result, RValue* args, bool raw) {
    result = RValue_Real(-1);
    const int32_t type = Arg_GetInt32(args, 0);
    const int port = Arg_Port(args, 1);
    const int32_t max_clients = Arg_GetInt32(args, 2);
    if (max_clients > kServerMaxClients) {
        Runtime_Error("Maximum number of clients for server must be less than %d on this platform",
                      kServerMaxClients);
        return;
    }
    if (max_clients < 1) {
        Runtime_Error("Maximum number of clients for server cannot be less than 1");
        return;
    }
    if (type == eSocketType_wss) {
        Console_Printf("Error: WSS not yet implemented\n");
        return;
    }
    if (type == eSocketType_bluetooth) {
        Console_Printf("Error: Bluetooth not yet implemented\n");
        return;
    }
    SocketTableScope lock;
    const int id = SocketSlot_Alloc();
    if (id < 0) {
        Runtime_Error("Cannot allocate anymore sockets");
        return;
    }
    auto* server = new hbServer(raw);
    // The server enters the table only once it listens. Until then FreeSocket could not find it,
    // so a failure deletes it and releases the slot by hand.
    if (server->Listen(type, port, max_clients, false) != 0) {
        delete server;
        ReleaseSlot(id);
        return;
    }
    server->SetId(id);
    g_SocketSlots[id].server = server;
    result = RValue_Real(id);
}

void F_NetworkCreateServer(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    CreateServer(result, args, false);
}

void F_NetworkCreateServerRaw(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    CreateServer(result, args, true);
}

// The four connect built-ins; the two with the handshake check their argument count.
void ConnectBuiltin(RValue& result, int argc, RValue* args, bool handshake, bool no_wait) {
    result = RValue_Real(-1);
    if (handshake && argc != 3) {
        Runtime_Error("Illegal argument count");
        return;
    }
    const int32_t id = Arg_GetInt32(args, 0);
    SocketTableScope lock;
    hbSocket* socket = SocketOf(id);
    if (!socket) {
        Runtime_Error("Illegal socket index");
        return;
    }
    const char* host = Arg_GetString(args, 1);
    const int error = socket->Connect(host, Arg_Port(args, 2), handshake, no_wait);
    // The two forms answer differently. For socket 5, the form without waiting gives 5 when the
    // attempt was started and -1 otherwise; the waiting form gives Connect's own result, 0 for
    // success.
    if (no_wait) {
        result = RValue_Real(error == 0 ? id : -1);
    } else {
        result = RValue_Real(error);
    }
}

void F_NetworkConnect(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    ConnectBuiltin(result, argc, args, true, false);
}
void F_NetworkConnectRaw(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    ConnectBuiltin(result, argc, args, false, false);
}
void F_NetworkConnectAsync(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    ConnectBuiltin(result, argc, args, true, true);
}
void F_NetworkConnectRawAsync(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    ConnectBuiltin(result, argc, args, false, true);
}

void F_NetworkSendPacket(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    result = RValue_Real(-1);
    SocketTableScope lock;
    hbSocket* socket = SocketOf(Arg_GetInt32(args, 0));
    const uint8_t* data;
    int64_t n;
    if (!socket || !BufferBytes(Arg_GetInt32(args, 1), Arg_GetInt64(args, 2), &data, &n)) return;
    const int64_t sent = SocketType_IsWebSocket(socket->type) ? socket->SendWebSocket(data, n, true, false)
                                                              : socket->SendFramed(data, n);
    result = RValue_Real(static_cast<double>(sent));
}

constexpr uint32_t kSendBinary = 1;
constexpr uint32_t kSendText = 2;

// The misuse of network_send_raw's options, or null.
const char* SendRawOptionError(uint32_t options, bool websocket) {
    // The order matters: 4 or more is refused as unknown, 3 as a combination, and only then can a
    // single option be blamed on a socket that is no WebSocket. No options (0) pass on any socket.
    if (options > (kSendBinary | kSendText)) return "network_send_raw() - Invalid 'options' parameter";
    if (options == (kSendBinary | kSendText))
        return "network_send_raw() - Invalid combined use of network_send_binary and network_send_text";
    if (!websocket && (options & kSendBinary))
        return "network_send_raw() - Invalid use of network_send_binary option with non-WebSocket socket";
    if (!websocket && (options & kSendText))
        return "network_send_raw() - Invalid use of network_send_text option with non-WebSocket socket";
    return nullptr;
}

void F_NetworkSendRaw(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    result = RValue_Real(-1);
    const char* error = nullptr;
    {
        // The inner block releases the table lock before the error is raised. A wrong option
        // therefore does not stop the send; it is only remembered.
        SocketTableScope lock;
        hbSocket* socket = SocketOf(Arg_GetInt32(args, 0));
        const uint8_t* data;
        int64_t n;
        if (!socket || !BufferBytes(Arg_GetInt32(args, 1), Arg_GetInt64(args, 2), &data, &n)) return;
        // Without a fourth argument no option is set, and a WebSocket message goes out as binary.
        const uint32_t options = argc >= 4 ? Arg_GetUint32(args, 3) : 0;
        const bool websocket = SocketType_IsWebSocket(socket->type);
        error = SendRawOptionError(options, websocket);
        const int64_t sent = websocket ? socket->SendWebSocket(data, n, false, (options & kSendText) != 0)
                                       : socket->Send(data, n);
        result = RValue_Real(static_cast<double>(sent));
    }
    // Reported once the bytes are out: a raised error does not return.
    if (error) Runtime_ErrorText(error);
}

void F_NetworkSendBroadcast(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    result = RValue_Real(-1);
    SocketTableScope lock;
    hbSocket* socket = SocketOf(Arg_GetInt32(args, 0));
    if (!socket) return;
    const int port = Arg_Port(args, 1);
    const int32_t buffer_id = Arg_GetInt32(args, 2);
    // A missing buffer raises an error here, while a negative size only gives the script -1 below.
    if (!Buffer_Get(buffer_id)) {
        Runtime_Error("Illegal Buffer ID");
        return;
    }
    const uint8_t* data;
    int64_t n;
    if (!BufferBytes(buffer_id, Arg_GetInt64(args, 3), &data, &n)) return;
    const int sent = socket->Broadcast(port, data, n);
    // Broadcast gives 0 for success, which becomes the byte count: 64 bytes sent give 64, an error
    // code is passed on as it is.
    result = RValue_Real(sent == 0 ? static_cast<double>(n) : sent);
}

void SendUdpBuiltin(RValue& result, RValue* args, bool framed) {
    result = RValue_Real(-1);
    SocketTableScope lock;
    hbSocket* socket = SocketOf(Arg_GetInt32(args, 0));
    const uint8_t* data;
    int64_t n;
    if (!socket || !BufferBytes(Arg_GetInt32(args, 3), Arg_GetInt64(args, 4), &data, &n)) return;
    // Only the framed built-in uses reliable mode. A raw send goes straight to SendUDP even when
    // the mode is on, so it is neither numbered here nor kept for resending.
    const int64_t sent =
        framed && socket->reliable
            ? Rely_Send(Arg_GetInt32(args, 0), Arg_GetString(args, 1), Arg_Port(args, 2), data, n)
            : socket->SendUDP(Arg_GetString(args, 1), Arg_Port(args, 2), data, n, framed);
    result = RValue_Real(static_cast<double>(sent));
}

void F_NetworkSendUdp(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    SendUdpBuiltin(result, args, true);
}

void F_NetworkSendUdpRaw(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    SendUdpBuiltin(result, args, false);
}

void F_NetworkResolve(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    char text[64] = {};
    // The text is cut to nothing on failure, so a partly written address cannot reach the script.
    if (!Network_ResolveToText(Arg_GetString(args, 0), text, sizeof text)) text[0] = 0;
    RValue_AssignString(&result, text);
}

void F_NetworkDestroy(RValue&, CInstance*, CInstance*, int, RValue* args) {
    FreeSocket(Arg_GetInt32(args, 0));
}

void F_NetworkSetTimeout(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    result = RValue_Real(0);
    SocketTableScope lock;
    // A server id works too: the timeouts then go to its listening socket. An unknown id gives 0.
    hbSocket* socket = SocketOrListenerOf(Arg_GetInt32(args, 0));
    if (!socket) return;
    result = RValue_Real(socket->SetTimeouts(Arg_GetInt32(args, 1), Arg_GetInt32(args, 2)));
}

// Options 2 and 3: reliable UDP on a socket id.
void SetReliable(int id, bool on) {
    SocketTableScope lock;
    if (!ValidId(id) || !g_SocketSlots[id].inUse) return;
    if (g_SocketSlots[id].server) {
        Runtime_ErrorText(on ? "unable to enable reliable UDP on a server it must be a socket"
                             : "unable to disable reliable UDP on a server it must be a socket");
        return;
    }
    // SendUdpBuiltin and ReceiveDatagrams look at this flag for each datagram, so a change takes
    // effect at the next one. Packets already pending are not dropped here.
    if (hbSocket* socket = g_SocketSlots[id].socket) socket->reliable = on;
}

void F_NetworkSetConfig(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    result = RValue_Real(0);
    const int32_t option = Arg_GetInt32(args, 0);
    // What this means depends on the option: a setting for 0 and 1, a socket id for 2, 3 and 4.
    const int32_t value = Arg_GetInt32(args, 1);
    switch (option) {
        case 0:
            g_NetworkTimeout = value;
            break;
        case 1:
            g_network_async_connect = value != 0;
            break;
        case 2:
        case 3:
            SetReliable(value, option == 2);
            break;
        case 4: {
            SocketTableScope lock;
            if (hbSocket* socket = SocketOrListenerOf(value)) result = RValue_Real(socket->DisableLinger());
            break;
        }
        default:
            result = RValue_Real(-1);
            Runtime_Error("network_set_config : unknown parameter");
            break;
    }
}

}  // namespace

void InitNetworkingFunctions() {
    {
        SocketTableScope lock;
        // Slots are overwritten, not freed: objects still in the table would be lost, so
        // Network_FreeAllSockets has to come first when any are alive.
        for (SocketSlot& slot : g_SocketSlots) slot = SocketSlot{};
        Rely_Reset();
    }
    // The order fixes the built-in ids.
    Builtin_Register("network_create_socket", F_NetworkCreateSocket, 1);
    Builtin_Register("network_create_socket_ext", F_NetworkCreateSocketExt, 2);
    Builtin_Register("network_create_server", F_NetworkCreateServer, 3);
    Builtin_Register("network_create_server_raw", F_NetworkCreateServerRaw, 3);
    Builtin_Register("network_connect", F_NetworkConnect, 3);
    Builtin_Register("network_connect_raw", F_NetworkConnectRaw, 3);
    Builtin_Register("network_connect_async", F_NetworkConnectAsync, 3);
    Builtin_Register("network_connect_raw_async", F_NetworkConnectRawAsync, 3);
    Builtin_Register("network_send_packet", F_NetworkSendPacket, 3);
    Builtin_Register("network_send_raw", F_NetworkSendRaw, 3);
    Builtin_Register("network_send_broadcast", F_NetworkSendBroadcast, 4);
    Builtin_Register("network_send_udp", F_NetworkSendUdp, 5);
    Builtin_Register("network_send_udp_raw", F_NetworkSendUdpRaw, 5);
    Builtin_Register("network_resolve", F_NetworkResolve, 1);
    Builtin_Register("network_destroy", F_NetworkDestroy, 1);
    Builtin_Register("network_set_timeout", F_NetworkSetTimeout, 3);
    Builtin_Register("network_set_config", F_NetworkSetConfig, 2);
}
