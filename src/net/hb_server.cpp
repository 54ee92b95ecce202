/*
 * Runs the accepting side of stream connections and the receive pass of a bound datagram socket.
 * Listen prepares the listening socket and two tables; Process then polls a copy of the client
 * table and sends each ready socket to Accept or to its own Receive. HandleData picks the action
 * by connState, which a client moves through from upgrade to handshake reply to connected, with
 * raw servers leaving the reply step out. A failed greeting, login or upgrade only sets the
 * socket's drop mark, and Accept or ProcessStream frees the socket once the call that set it has
 * returned. Client removals during service go through Release, so table, count, descriptor and id
 * are given up together.
 */
#include "net/hb_server.h"

#include <arpa/inet.h>
#include <errno.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>

#include "core/base64.h"
#include "core/buffer.h"
#include "core/console.h"
#include "core/little_endian.h"
#include "core/memory_manager.h"
#include "core/sha1.h"
#include "core/timing.h"
#include "net/hb_socket.h"
#include "net/hooks.h"
#include "net/net_handshake.h"
#include "net/socket_table.h"

namespace {

// A UDP payload over IPv4 is at most 65507 bytes, so a whole datagram fits.
constexpr int kDatagramReceiveSize = 65536;
constexpr int kAcceptedReceiveSize = 4096;
constexpr int kListenBacklog = 5;
// An upgrade request longer than this is refused rather than gathered without end.
constexpr int64_t kMaxUpgradeRequest = 16 * 1024;

// Fixed by the WebSocket protocol: it is appended to the client's key before hashing, and the
// client computes the same, so one changed character would make browsers reject the upgrade.
constexpr char kWebSocketGuid[] = "258EAFA5-E914-47DA-95CA-C5AB0DC85B11";

// The length is tested first, so the two word reads below it stay inside the packet.
bool HasDebugHeader(const uint8_t* data, int64_t length) {
    return length >= kNetPacketHeaderSize && LE_ReadU32(data) == kDebugPacketTag &&
           LE_ReadU32(data + 4) == kDebugPacketHeaderWord;
}

}  // namespace

// The table -------------------------------------------------------------------------------------

int ClientTable::Add(hbSocket* socket) {
    // Takes the lowest free entry and never lowers `end`. With entries 0 to 2 taken and entry 1
    // then removed, the next Add returns 1 and `end` stays max(3, 2) = 3.
    for (int i = 0; i < kCapacity; ++i) {
        if (!sockets[i]) {
            sockets[i] = socket;
            end = std::max(end, i + 1);
            return i;
        }
    }
    return -1;
}

// Leaves a hole instead of moving later entries down, so indices held by a running pass keep their
// meaning. Whoever walks the table has to skip null entries.
bool ClientTable::Remove(hbSocket* socket) {
    for (hbSocket*& entry : sockets) {
        if (entry == socket) {
            entry = nullptr;
            return true;
        }
    }
    return false;
}

// Entries at or past other.end keep their old contents, so a reader of the copy must stop at
// `end`.
void ClientTable::CopyFrom(const ClientTable& other) {
    std::copy(other.sockets, other.sockets + other.end, sockets);
    end = other.end;
}

// The server ------------------------------------------------------------------------------------

hbServer::hbServer(bool raw_clients) : raw(raw_clients) {}

hbServer::~hbServer() {
    // The tables exist only after a successful Listen.
    if (clients) {
        for (hbSocket*& entry : clients->sockets) {
            hbSocket* socket = entry;
            // The listening socket is an entry of the table as well; it is left for the delete
            // after the loop, or it would be destroyed twice.
            if (!socket || socket == listenSocket) continue;
            entry = nullptr;
            if (socket->debugger) {
                delete socket;
            } else {
                // The link back is cut first, so that while it is being freed the socket no longer
                // points at a server in destruction.
                socket->owner = nullptr;
                FreeSocket_BySocket(socket);
            }
        }
    }
    delete listenSocket;
    delete clients;
    delete scratch;
    MemoryManager::Free(receiveBuffer);
}

int hbServer::Listen(int socket_type, int listen_port, int max_clients, bool for_debugger) {
    maxClients = max_clients;
    type = socket_type;
    if (socket_type < 0 || socket_type >= kSocketTypeCount || socket_type == eSocketType_bluetooth) return -1;
    delete listenSocket;
    listenSocket = nullptr;

    // The new socket stays in this local until bind and listen have succeeded. Each failure below
    // deletes it, so listenSocket never holds a socket that is only half set up.
    auto* socket = new hbSocket(socket_type);
    socket->debugger = for_debugger;
    // Types outside TCP, WebSocket and UDP create no descriptor here and end at the descriptor
    // check below.
    const bool tcp = socket_type == eSocketType_tcp || socket_type == eSocketType_ws;
    if (tcp || socket_type == eSocketType_udp) {
        if (!socket->CreateDescriptor()) {
            Console_Printf("Error: Can't create socket\n");
        } else {
            if (tcp) {
                // Turns off Nagle's delay, so small packets leave at once instead of waiting for
                // earlier ones to be acknowledged.
                const int on = 1;
                setsockopt(socket->descriptor, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
                if (for_debugger) {
                    // Linger switched on with zero seconds makes close reset the connection
                    // instead of leaving it in TIME_WAIT, a state that can keep the port from
                    // being bound again.
                    const linger at_once{1, 0};
                    setsockopt(socket->descriptor, SOL_SOCKET, SO_LINGER, &at_once, sizeof at_once);
                }
            }
            // A connection that poll reported may be gone before accept runs; on a blocking
            // descriptor that accept would hold up the whole pass. A failure here is printed but
            // does not stop the server.
            const int flags = fcntl(socket->descriptor, F_GETFL, 0);
            if (flags < 0 || fcntl(socket->descriptor, F_SETFL, flags | O_NONBLOCK) != 0)
                Console_Printf("Error: Can't put socket into ASYNC mode\n");
        }
    }
    if (socket->descriptor < 0) {
        Console_Printf("Error: Can't open main server socket\n");
        delete socket;
        return -1;
    }
    // BindQuietly prints nothing itself, so this is the single message for a failed bind.
    if (const int bound = socket->BindQuietly(listen_port, for_debugger); bound != 0) {
        Console_Printf("cannot bind port %d\n", listen_port);
        delete socket;
        return bound;
    }
    if (SocketType_IsStream(socket_type)) {
        if (const int listening = listen(socket->descriptor, kListenBacklog); listening != 0) {
            Console_Printf("cannot listen on selected port\n");
            delete socket;
            return listening;
        }
    } else {
        // A datagram server accepts no clients, so the bound socket itself carries the buffer that
        // HandleData gives to debug packets. On stream servers Accept gives one to each debugger
        // connection.
        socket->debugBuffer = new Buffer_Standard(debugBufferSize, kBufferKindGrow, 1);
    }
    listenSocket = socket;
    // localPort is what the kernel reports after the bind, so a request for port 0 ends with the
    // real number here.
    socket->port = socket->localPort;
    socket->id = id;
    delete clients;
    delete scratch;
    clients = new ClientTable;
    scratch = new ClientTable;
    // The listening socket takes entry 0 of the new table and is polled along with the clients,
    // but clientCount does not include it.
    clients->Add(socket);
    return 0;
}

void hbServer::SetId(int server_id) {
    // May be called before or after Listen, which copies the id to the socket it creates.
    id = server_id;
    if (listenSocket) listenSocket->id = server_id;
}

bool hbServer::RemoveClient(hbSocket* socket) {
    // The count falls only when the entry was really found, so removing the same client twice
    // lowers it once.
    if (!clients || socket == listenSocket || !clients->Remove(socket)) return false;
    --clientCount;
    return true;
}

int hbServer::Process() {
    if (!listenSocket) return 0;
    // Held until the pass returns, so it covers the accepts, the receives and the timeout sweep.
    SocketTableScope lock;
    if (SocketType_IsDatagram(type)) {
        ProcessDatagrams();
        return 1;
    }
    ProcessStream();
    // Clients that never finish their handshake or upgrade would hold their ids and places.
    const int64_t now = Timing_Time();
    // Drop only empties an entry, so the index stays right when clients go during the loop.
    for (int i = 0; i < clients->end; ++i) {
        hbSocket* socket = clients->sockets[i];
        if (!socket || socket == listenSocket) continue;
        if (socket->connState != kConnStateAwaitReply && socket->connState != kConnStateAwaitUpgrade)
            continue;
        // Times are in microseconds and the limit in milliseconds: 4000 ms becomes 4000000. The
        // multiplication is done in 64 bits, since a 32-bit product would overflow above 2147483
        // ms.
        if (now - socket->acceptedAt <= int64_t{g_NetworkTimeout} * 1000) continue;
        Console_Printf("Socket(%d): handshake not completed in time, dropping client.\n", socket->id);
        Drop(socket);
    }
    return 1;
}

// polled_ and polledEntries_ run in parallel because empty entries are left out: with entries 0
// and 2 in use, polled_[1] belongs to entry 2. Both are members, so their storage is reused from
// pass to pass.
void hbServer::ReadyEntries(std::vector<int>* ready) {
    polled_.clear();
    polledEntries_.clear();
    for (int i = 0; i < scratch->end; ++i) {
        const hbSocket* socket = scratch->sockets[i];
        if (!socket || socket->descriptor < 0) continue;
        polled_.push_back(pollfd{socket->descriptor, POLLIN, 0});
        polledEntries_.push_back(i);
    }
    ready->clear();
    // A zero timeout only asks and never waits. A poll error, an interrupted call included, counts
    // as nothing ready, and the next pass asks again.
    if (polled_.empty() || poll(polled_.data(), polled_.size(), 0) <= 0) return;
    for (size_t i = 0; i < polled_.size(); ++i) {
        // poll reports POLLHUP and POLLERR without being asked. Such sockets must count as ready
        // too, since it is the failing receive that leads to their removal.
        if (polled_[i].revents & (POLLIN | POLLHUP | POLLERR)) ready->push_back(polledEntries_[i]);
    }
}

void hbServer::ProcessStream() {
    // The walk uses a copy because Accept adds entries and Drop and Disconnect remove them
    // meanwhile. A client accepted in this pass is first polled in the next one.
    scratch->CopyFrom(*clients);
    std::vector<int> ready;
    ReadyEntries(&ready);
    for (int entry : ready) {
        // This pointer may belong to a socket that work on an earlier entry has freed, so it may
        // only be compared, not followed, until the check below has passed.
        hbSocket* socket = scratch->sockets[entry];
        // Gone earlier in this pass.
        if (clients->sockets[entry] != socket) continue;
        if (socket == listenSocket) {
            Accept();
            continue;
        }
        const bool got = socket->Receive(this);
        // The mark is looked at before the receive result: a client that failed its login is
        // dropped silently even if its connection broke in the same receive.
        if (socket->drop == ClientDrop::kSilently)
            Drop(socket);
        else if (!got || socket->drop == ClientDrop::kDisconnect)
            Disconnect(socket);
    }
}

// For sockets that never got into the table or the count, hence the plain delete instead of
// Release. The peer's address is fetched first because it cannot be asked for after Close. The
// goodbye is sent bare on WebSocket servers too, as no upgrade has taken place yet.
void hbServer::Refuse(hbSocket* socket) {
    socket->GetPeerName();
    Console_Printf("Client Refused: %s\n", socket->ip);
    if (socket->Send(kHandshakeGoodbye, sizeof kHandshakeGoodbye) !=
        static_cast<int64_t>(sizeof kHandshakeGoodbye))
        Console_Printf("send error");
    socket->Close();
    delete socket;
}

void hbServer::Accept() {
    sockaddr_in peer{};
    socklen_t length = sizeof peer;
    const int fd =
        accept4(listenSocket->descriptor, reinterpret_cast<sockaddr*>(&peer), &length, SOCK_CLOEXEC);
    // Nothing has been allocated yet, so a connection that vanished needs no cleanup.
    if (fd < 0) return;
    auto* socket = new hbSocket(type);
    socket->descriptor = fd;
    // On Linux an accepted descriptor does not inherit O_NONBLOCK, so these timeouts are what
    // limits a blocking read or write on it.
    socket->SetTimeouts(listenSocket->readTimeout, listenSocket->writeTimeout);
    socket->SetReceiveBuffer(kAcceptedReceiveSize);
    // A set owner makes SendWebSocket write server frames instead of looking for a client-side
    // WebSocket.
    socket->owner = this;
    // With maxClients 2 the third connection is accepted by the kernel, then told goodbye and
    // closed here.
    if (clientCount >= maxClients) {
        Refuse(socket);
        return;
    }
    int socket_id = -1;
    // Debugger connections keep id -1, and the tests for `socket_id >= 0` below keep them away
    // from the slots.
    if (listenSocket->debugger) {
        socket->debugger = true;
    } else {
        socket_id = SocketSlot_Alloc();
        if (socket_id < 0) {
            Refuse(socket);
            return;
        }
    }
    if (clients->Add(socket) < 0) {
        // Gives the id back, since the slot was taken before the table turned out to be full.
        if (socket_id >= 0) g_SocketSlots[socket_id] = SocketSlot{};
        Refuse(socket);
        return;
    }
    // The slot is filled only after the table entry is certain, so the refusals above never leave
    // a slot pointing at a deleted socket.
    if (socket_id >= 0) {
        g_SocketSlots[socket_id].acceptedClient = true;
        g_SocketSlots[socket_id].socket = socket;
    }
    socket->id = socket_id;
    ++clientCount;
    socket->GetPeerName();
    Console_Printf("Client(%d) Connected: %s\n", socket_id, socket->ip);
    socket->port = listenSocket->port;
    // Start of the time limit that Process enforces on unfinished clients.
    socket->acceptedAt = Timing_Time();
    if (socket->debugger) socket->debugBuffer = new Buffer_Standard(debugBufferSize, kBufferKindGrow, 1);
    if (type == eSocketType_ws) {
        socket->connState = kConnStateAwaitUpgrade;
    } else if (!raw) {
        socket->connState = kConnStateAwaitReply;
        SendGreeting(socket);
        // ProcessStream looks at the mark only after a receive, and this socket has not been
        // polled yet, so a failed greeting has to be acted on here.
        if (socket->drop != ClientDrop::kNone) Drop(socket);
    } else {
        socket->connState = kConnStateConnected;
        Network_PostConnectEvent(id, socket_id, socket->port, socket->otherPort, socket->ip, true);
    }
}

void hbServer::SendGreeting(hbSocket* socket) {
    if (SendHandshakeMessage(socket, kHandshakeGreeting, kHandshakeGreetingSize)) return;
    Console_Printf("send error");
    // A client that never got the greeting cannot finish: it goes, and its id with it.
    socket->drop = ClientDrop::kSilently;
}

// True only when the whole message went out. SendWebSocket returns the payload length without its
// frame, so both routes can be compared with n.
bool hbServer::SendHandshakeMessage(hbSocket* socket, const void* data, int64_t n) {
    if (type == eSocketType_ws) return socket->SendWebSocket(data, n, false, false) == n;
    return socket->Send(data, n) == n;
}

// The state is read before it is overwritten, and the table entry goes before the object does, so
// no pass finds a freed socket. Debugger connections own no slot and are deleted directly. The
// pointer must not be used after this call.
int hbServer::Release(hbSocket* socket) {
    const int before = socket->connState;
    RemoveClient(socket);
    socket->Close();
    socket->connState = kConnStateClosed;
    if (socket->debugger)
        delete socket;
    else
        FreeSocket_BySocket(socket);
    return before;
}

void hbServer::Drop(hbSocket* socket) {
    Release(socket);
}

void hbServer::Disconnect(hbSocket* socket) {
    Console_Printf("Client(%d) Disconnected: %s\n", socket->id, socket->ip);
    if (socket->debugger) {
        Debug_ClientDisconnected();
        Debug_SetConnected(false);
    }
    // Copies of what the event needs, because Release frees the socket before the event is posted.
    const bool debugger = socket->debugger;
    const int client_id = socket->id, port = socket->port, other_port = socket->otherPort;
    char ip[sizeof socket->ip];
    std::memcpy(ip, socket->ip, sizeof ip);
    // Only a client that was reported connected is reported gone.
    if (Release(socket) == kConnStateConnected && !debugger)
        Network_PostConnectEvent(id, client_id, port, other_port, ip, false);
}

void hbServer::ProcessDatagrams() {
    // Allocated on the first datagram pass and kept for the following ones.
    if (!receiveBuffer) {
        receiveBuffer = static_cast<uint8_t*>(
            MemoryManager::Alloc(static_cast<size_t>(kDatagramReceiveSize), __FILE__, __LINE__, false));
        receiveSize = kDatagramReceiveSize;
    }
    scratch->CopyFrom(*clients);
    std::vector<int> ready;
    ReadyEntries(&ready);
    for (int entry : ready) {
        hbSocket* socket = scratch->sockets[entry];
        // The cap stops a flood on the socket from holding up the pass; what is left waits in the
        // kernel for the next one. The descriptor test ends the loop when handling a datagram has
        // closed the socket.
        for (int count = 0; count < kMaxDatagramsPerPass && socket->descriptor >= 0; ++count) {
            const int64_t got = socket->ReadDatagram(&receiveBuffer, &receiveSize);
            if (got <= 0) break;
            socket->otherPort = socket->port;
            HandleData(socket, receiveBuffer, got, kNoMessageType);
        }
    }
}

// Packets ---------------------------------------------------------------------------------------

void hbServer::HandleData(hbSocket* socket, const uint8_t* data, int64_t length, int messageType) {
    // A working copy: datagram sockets go through no handshake and are treated as connected here
    // without changing their connState. Stream data in other states is ignored.
    int state = socket->connState;
    if (state != kConnStateAwaitReply && state != kConnStateConnected && state != kConnStateAwaitUpgrade) {
        if (!SocketType_IsDatagram(type)) return;
        state = kConnStateConnected;
    }
    // hbSocket::ProcessHandshake sends a fourth word, zero, behind these three; it is not
    // examined.
    if (state == kConnStateAwaitReply) {
        // Three words are read, so a shorter packet is a failed login, never a read past it.
        if (length < 12 || LE_ReadU32(data) != kHandshakeReplySig1 ||
            LE_ReadU32(data + 4) != kHandshakeReplySig2 || LE_ReadU32(data + 8) != kHandshakeReplySize) {
            Console_Printf("ERROR: login failed\n");
            socket->drop = ClientDrop::kSilently;
            return;
        }
        uint8_t answer[kHandshakeAnswerSize];
        LE_WriteU32(answer, kHandshakeAnswerSig1);
        LE_WriteU32(answer + 4, kHandshakeAnswerSig2);
        LE_WriteU32(answer + 8, kHandshakeAnswerSize);
        SendHandshakeMessage(socket, answer, sizeof answer);
        socket->connState = kConnStateConnected;
        // A debugger login is passed to the debug link, while other clients are announced by an
        // event that carries their id.
        if (socket->debugger) {
            DebuggerDestroyIPSocket();
            Debug_SetConnected(true);
        } else {
            Network_PostConnectEvent(id, socket->id, socket->port, socket->otherPort, socket->ip, true);
        }
        return;
    }
    if (state == kConnStateAwaitUpgrade) {
        UpgradeWebSocket(socket, data, length);
        return;
    }
    // Both header words must match; other data on a debugger connection is handled as an ordinary
    // packet.
    if (socket->debugger && HasDebugHeader(data, length)) {
        ProcessDebugPacket(socket, socket->debugBuffer, data, static_cast<int32_t>(length));
        return;
    }
    socket->ReceivePacket(length, data, messageType);
}

// The WebSocket upgrade ---------------------------------------------------------------------------

void hbServer::UpgradeFailed(hbSocket* socket, const char* reason) {
    Console_Printf("Socket(%d): WS handshake failed (%s).\n", socket->id, reason);
    socket->drop = ClientDrop::kSilently;
}

void hbServer::UpgradeWebSocket(hbSocket* socket, const uint8_t* data, int64_t length) {
    // The request may come in pieces: it is gathered up to its blank line.
    const int64_t before = socket->requestLength;
    // Growing may move the area, so the text view below is built only afterwards. Pieces of 100
    // and 60 bytes end up at offsets 0 and 100, with requestLength 160.
    Net_GrowArea(&socket->request, &socket->requestSize, before + length);
    std::memcpy(socket->request + before, data, static_cast<size_t>(length));
    socket->requestLength += length;
    const std::string_view text(reinterpret_cast<const char*>(socket->request),
                                static_cast<size_t>(socket->requestLength));

    // Compares only as much as has arrived: a lone "G" passes and waits for more, while "PO" is
    // refused at once.
    const size_t checked = std::min<size_t>(text.size(), 3);
    if (text.compare(0, checked, std::string_view("GET", checked)) != 0) {
        Console_Printf("Socket(%d): WS handshake failed (%s).\n", socket->id,
                       "first packet isn't a HTTP request");
        std::string dump = "Request data:";
        char one[8];
        for (unsigned char c : text) {
            // Bytes 32 to 127 are shown as characters and the others as two hex digits, so a line
            // end reads " 0d 0a".
            std::snprintf(one, sizeof one, c >= 32 && c <= 127 ? " %c" : " %02x", c);
            dump += one;
        }
        Console_Printf("%s\n", dump.c_str());
        socket->drop = ClientDrop::kSilently;
        return;
    }
    const size_t blank = text.find("\r\n\r\n");
    if (blank == std::string_view::npos) {
        // The request is still incomplete: wait for the next piece unless the limit is already
        // passed.
        if (socket->requestLength > kMaxUpgradeRequest) UpgradeFailed(socket, "request too large");
        return;
    }
    // Catches a request that is too long but came with its blank line. A blank line at 16380 gives
    // exactly 16384 and passes; at 16381 it is refused.
    if (blank + 4 > static_cast<size_t>(kMaxUpgradeRequest)) {
        UpgradeFailed(socket, "request too large");
        return;
    }
    const std::string_view request = text.substr(0, blank + 4);

    bool have_key = false, have_connection = false, have_upgrade = false;
    // A view into socket->request; it stays good because nothing grows that area before the key is
    // hashed.
    std::string_view key;
    for (size_t at = 0; at < request.size();) {
        size_t end = request.find_first_of("\r\n", at);
        if (end == std::string_view::npos) end = request.size();
        const std::string_view line = request.substr(at, end - at);
        // Steps over "\r\n" as one line end and over a lone CR or LF as one character. The empty
        // lines this can yield have no colon and are skipped.
        at = end + (request.compare(end, 2, "\r\n") == 0 ? 2 : 1);
        const size_t colon = line.find(':');
        if (colon == std::string_view::npos) continue;
        const std::string_view name = line.substr(0, colon);
        // The value is taken from behind the colon and one space: in "Upgrade: websocket" the
        // colon is at 7 and the value starts at 9. A line that ends at its colon gives an empty
        // value.
        const std::string_view value = colon + 2 <= line.size() ? line.substr(colon + 2) : std::string_view();
        if (name == "Sec-WebSocket-Key") {
            have_key = true;
            key = value;
        } else if (name == "Connection") {
            have_connection = true;
            // Searched for rather than compared, since the header may hold a list such as
            // "keep-alive, Upgrade".
            if (value.find("Upgrade") == std::string_view::npos) {
                UpgradeFailed(socket, "'Connection' does not contain 'Upgrade'");
                return;
            }
        } else if (name == "Upgrade") {
            have_upgrade = true;
            if (value.substr(0, 9) != "websocket") {
                UpgradeFailed(socket, "'Upgrade' is not 'websocket'");
                return;
            }
        }
    }
    if (!have_key) return UpgradeFailed(socket, "'Sec-WebSocket-Key' was not sent");
    if (!have_connection) return UpgradeFailed(socket, "'Connection' was not sent");
    if (!have_upgrade) return UpgradeFailed(socket, "'Upgrade' was not sent");

    SHA1Context sha;
    SHA1Reset(sha);
    SHA1Input(sha, key.data(), static_cast<int>(key.size()));
    // One less than the array size, so that the terminating zero is not hashed.
    SHA1Input(sha, kWebSocketGuid, static_cast<int>(sizeof kWebSocketGuid - 1));
    SHA1Result(sha);
    uint8_t digest[20];
    // Takes each hash word from its high byte down: 0x01020304 becomes 01 02 03 04, the byte order
    // SHA-1 defines.
    for (int w = 0; w < 5; ++w)
        for (int b = 0; b < 4; ++b) digest[w * 4 + b] = static_cast<uint8_t>(sha.hash[w] >> (24 - 8 * b));
    // 20 bytes encode to 28 characters, which leaves room for a terminator.
    char accept[32];
    Base64_Encode(digest, sizeof digest, accept);
    const std::string response = std::string(
                                     "HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\nConnection: "
                                     "Upgrade\r\nSec-WebSocket-Accept: ") +
                                 accept + "\r\n\r\n";
    // Must leave before the greeting below, which already travels as a WebSocket message.
    socket->Send(response.data(), static_cast<int64_t>(response.size()));
    Console_Printf("Socket(%d): WebSocket handshake completed, switching to WS protocol.\n", socket->id);

    // Bytes behind the request are the client's first frames.
    const NetBytes rest{socket->request + request.size(), socket->request + socket->requestLength};
    // Added up beforehand because Net_TakeHeld receives frameHeld by address.
    const int64_t first_frames = socket->frameHeld + rest.Size();
    Net_TakeHeld(&socket->frameHold, &socket->frameHeld, &socket->frameHoldSize, rest);
    socket->frameHeld = first_frames;
    socket->requestLength = 0;
    if (raw) {
        socket->connState = kConnStateConnected;
        Network_PostConnectEvent(id, socket->id, socket->port, socket->otherPort, socket->ip, true);
    } else {
        // The handshake now runs inside WebSocket messages. acceptedAt is not renewed here, so
        // upgrade and reply share one time limit.
        socket->connState = kConnStateAwaitReply;
        SendGreeting(socket);
    }
}
