// The byte streams under a WebSocket client, laid over the socket layer's connected TCP socket:
// the socket itself for "ws", and for "wss" a TLS client connection run over an in-memory BIO
// pair, whose ciphertext this stream moves to and from the socket, so the socket layer keeps its
// non-blocking, frame-by-frame style. Neither owns the socket. Every OpenSSL call of the runtime
// is made in websocket_stream.cpp. Main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "net/websocket_client.h"

class hbSocket;
struct ssl_st;
struct ssl_ctx_st;
struct bio_st;

class RawWebSocketClientPlaintextStream : public RawWebSocketClient::Stream {
public:
    explicit RawWebSocketClientPlaintextStream(hbSocket* socket) : socket_(socket) {}
    int Connect() override { return 1; }
    int Read(void* buffer, int maximum) override;
    bool HasData() override;
    // A full send buffer accepts 0 bytes; only a broken connection is negative.
    int Write(const void* data, int length) override;

private:
    hbSocket* socket_;
};

constexpr int kTlsBufferSize = 65536;

class RawWebSocketClientSSLStream : public RawWebSocketClient::Stream {
public:
    // Takes a user of the shared context. The host names the certificate the server must show.
    RawWebSocketClientSSLStream(hbSocket* socket, const std::string& host);
    ~RawWebSocketClientSSLStream() override;
    RawWebSocketClientSSLStream(const RawWebSocketClientSSLStream&) = delete;
    RawWebSocketClientSSLStream& operator=(const RawWebSocketClientSSLStream&) = delete;

    // One handshake step: 1 done, 0 in progress, 2 failed (also after g_NetworkTimeout ms).
    int Connect() override;
    int Read(void* buffer, int maximum) override;
    bool HasData() override;
    int Write(const void* data, int length) override;

private:
    bool CreateConnection();
    // Ciphertext from the socket into the BIO pair, until nothing moves.
    void PumpIncoming();
    // Ciphertext from the BIO pair onto the socket, until nothing moves.
    void FlushOutgoing();

    hbSocket* socket_;
    std::string host_;
    ssl_ctx_st* context_ = nullptr;
    ssl_st* m_ssl = nullptr;
    bio_st* outer_ = nullptr;
    std::unique_ptr<uint8_t[]> incoming_, outgoing_;
    int incomingCount_ = 0, outgoingCount_ = 0;
    int64_t handshakeStart_ = 0;
    bool broken_ = false;  // the socket failed under a send
};

// A TLS client context with the system's default verification paths and, beside them, the CA file
// of Http_SetCaFile; peers are always verified. Null after "Unable to create SSL_CTX.\n".
ssl_ctx_st* SSL_CreateClientContext();

// The context all TLS streams share, made on first use and freed with its last user. Acquire
// gives null when it cannot be made.
ssl_ctx_st* WebSocketTls_AcquireContext();
void WebSocketTls_ReleaseContext();
// Tests: the streams using the shared context (0 when there is none); the next creations fail.
int WebSocketTls_ContextUsersForTest();
void WebSocketTls_FailContextCreationForTest(bool fail);
