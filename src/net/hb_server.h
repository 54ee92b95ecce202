// The runtime's server: a listening stream socket that accepts clients, or a bound datagram
// socket. Interim: until listening and accepting land, Listen refuses and a pass does nothing, so
// the server built-ins free their id and return -1.
#pragma once

class hbSocket;

// The most clients one server may take.
constexpr int kServerMaxClients = 1014;

class hbServer {
public:
    explicit hbServer(bool raw_clients);
    // Destroys the listening socket.
    ~hbServer();
    hbServer(const hbServer&) = delete;
    hbServer& operator=(const hbServer&) = delete;

    // 0 or a negative result; interim: always -1.
    int Listen(int socket_type, int listen_port, int max_clients, bool for_debugger);
    // The server's id, also its listening socket's.
    void SetId(int server_id);
    // One service pass; 0 when there is no listening socket.
    int Process();
    // True when the socket was one of the server's clients (then no longer).
    bool RemoveClient(hbSocket* socket);

    hbSocket* listenSocket = nullptr;
    int id = -1;
    bool raw;
    int type = 0;
    int maxClients = kServerMaxClients;
    int clientCount = 0;
};
