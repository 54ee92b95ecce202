#include "net/hb_server.h"

#include "net/hb_socket.h"

hbServer::hbServer(bool raw_clients) : raw(raw_clients) {}

hbServer::~hbServer() {
    delete listenSocket;
}

int hbServer::Listen(int socket_type, int, int max_clients, bool) {
    maxClients = max_clients;
    type = socket_type;
    return -1;
}

void hbServer::SetId(int server_id) {
    id = server_id;
    if (listenSocket) listenSocket->id = server_id;
}

int hbServer::Process() {
    return 0;
}

bool hbServer::RemoveClient(hbSocket*) {
    return false;
}
