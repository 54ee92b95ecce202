// The runtime's server: a listening stream socket that accepts clients into socket ids and runs
// the server side of the connection handshake and of the WebSocket upgrade, or a bound datagram
// socket. Connects and disconnects are posted as event 68 types 1 and 2; what clients send arrives
// through their sockets' receive (type 3). The debugger link uses the same class for its own
// connections, which take no socket id.
#pragma once

#include <cstdint>
#include <vector>

struct pollfd;
class hbSocket;

// The most clients one server may take.
constexpr int kServerMaxClients = 1014;

// The sockets a server watches: the listening socket and every accepted client. Readiness is
// tested with poll over these, so a descriptor of any number may be watched.
struct ClientTable {
    static constexpr int kCapacity = 1024;
    hbSocket* sockets[kCapacity] = {};
    // One past the highest entry ever taken: a server's pass looks no further, so a debugger's
    // idle poll does not walk a thousand empty entries every frame.
    int end = 0;
    // The first free entry, or -1 when all are taken.
    int Add(hbSocket* socket);
    bool Remove(hbSocket* socket);
    // Entries [0, end) of the other table.
    void CopyFrom(const ClientTable& other);
};

class hbServer {
public:
    explicit hbServer(bool raw_clients);
    // Destroys the listening socket, both tables and the receive buffer; debugger connections go
    // with it, other clients still listed are freed from the socket table.
    ~hbServer();
    hbServer(const hbServer&) = delete;
    hbServer& operator=(const hbServer&) = delete;

    // TCP for types 0 and 6, UDP for type 1; other types print "Error: Can't open main server
    // socket\n". Binds exactly `listen_port` (0: one the kernel picks, kept as the listening
    // socket's port) on the IPv4 wildcard, or TESSEL_NET_BIND_ADDRESS; a debugger server binds
    // 127.0.0.1 only, since the debugger link has no authentication. 0 or a negative result.
    int Listen(int socket_type, int listen_port, int max_clients, bool for_debugger);
    // The server's id, also its listening socket's.
    void SetId(int server_id);
    // One service pass under "SocketMutex": accepts, receives, reports disconnects, and drops
    // clients that have not finished their handshake or upgrade within g_NetworkTimeout ms.
    // 0 when there is no listening socket.
    int Process();
    // True when the socket was one of the server's clients (then no longer, and counted out).
    bool RemoveClient(hbSocket* socket);
    // The packet handler of this server's sockets, by the socket's connState: the handshake reply,
    // packets of connected clients, the WebSocket upgrade request.
    void HandleData(hbSocket* socket, const uint8_t* data, int64_t length, int messageType);

    hbSocket* listenSocket = nullptr;
    ClientTable* clients = nullptr;
    ClientTable* scratch = nullptr;
    uint8_t* receiveBuffer = nullptr;  // datagrams
    int receiveSize = 0;
    int debugBufferSize = 131072;
    int id = -1;
    bool raw;
    int type = 0;
    int maxClients = kServerMaxClients;
    int clientCount = 0;

private:
    void ProcessStream();
    void ProcessDatagrams();
    // The entries of `scratch` whose descriptors are readable (or broken) now.
    void ReadyEntries(std::vector<int>* ready);
    void Accept();
    // Sends the goodbye text and closes the socket, which is deleted.
    void Refuse(hbSocket* socket);
    // The peer has gone, or its receive gave up on it: "Client(%d) Disconnected: %s\n", and type 2
    // when it was connected.
    void Disconnect(hbSocket* socket);
    // A failed handshake or upgrade: out without an event.
    void Drop(hbSocket* socket);
    // Counts the socket out, closes it and frees it (and its id); its state before.
    int Release(hbSocket* socket);
    void UpgradeWebSocket(hbSocket* socket, const uint8_t* data, int64_t length);
    // "Socket(%d): WS handshake failed (%s).\n", and the client is dropped.
    void UpgradeFailed(hbSocket* socket, const char* reason);
    // The greeting; a client it does not reach whole is marked to be dropped.
    void SendGreeting(hbSocket* socket);
    // The handshake answer or greeting: inside a binary message on WebSocket servers.
    bool SendHandshakeMessage(hbSocket* socket, const void* data, int64_t n);

    std::vector<pollfd> polled_;
    std::vector<int> polledEntries_;
};
