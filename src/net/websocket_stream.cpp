/*
 * Carries WebSocket bytes over a socket, either directly or through TLS. For TLS, OpenSSL sees
 * just one end of a memory pair, while two pump loops move ciphertext between the other end and
 * the socket, each with a holding buffer for bytes the next stage has not yet accepted. Connect is
 * called repeatedly: the first call builds the session and later ones advance the handshake. After
 * that, reads pull ciphertext in first and writes push it out. The TLS streams count themselves as
 * users of one shared context.
 */
#include "net/websocket_stream.h"

#include <arpa/inet.h>
#include <errno.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>
#include <sys/socket.h>

#include <cstring>

#include "core/console.h"
#include "core/timing.h"
#include "net/hb_socket.h"
#include "net/http_request.h"
#include "net/socket_table.h"

namespace {

SSL_CTX* g_context = nullptr;
int g_contextUsers = 0;
bool g_failContextCreation = false;

// A send or receive that failed only because the socket would have waited.
bool WouldWait() {
    // Reads errno, so it must follow the failed call directly, before anything else can change it.
    // An interrupted call counts as waiting too: nothing was moved and it can be tried again.
    return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR;
}

}  // namespace

// The plain stream ---------------------------------------------------------------------------------

int RawWebSocketClientPlaintextStream::Read(void* buffer, int maximum) {
    return static_cast<int>(socket_->Recv(buffer, maximum, 0));
}

bool RawWebSocketClientPlaintextStream::HasData() {
    return socket_->BytesAvailable() > 0;
}

int RawWebSocketClientPlaintextStream::Write(const void* data, int length) {
    if (socket_->descriptor < 0) return -1;
    const int64_t sent = socket_->Send(data, length);
    // Zero tells the caller to keep its bytes and offer them again, while -1 means the connection
    // is lost.
    if (sent < 0) return WouldWait() ? 0 : -1;
    return static_cast<int>(sent);
}

// The shared context -------------------------------------------------------------------------------

SSL_CTX* SSL_CreateClientContext() {
    SSL_CTX* context = g_failContextCreation ? nullptr : SSL_CTX_new(TLS_client_method());
    if (context && SSL_CTX_set_default_verify_paths(context) != 1) {
        SSL_CTX_free(context);
        context = nullptr;
    }
    if (!context) {
        Console_Printf("Unable to create SSL_CTX.\n");
        return nullptr;
    }
    // An added trust anchor, never a replacement for the system's.
    const char* ca_file = Http_CaFile();
    // The result is not checked: when the file cannot be loaded the context still has the default
    // paths, and the errors left in OpenSSL's queue are cleared below.
    if (ca_file && *ca_file) SSL_CTX_load_verify_locations(context, ca_file, nullptr);
    SSL_CTX_set_verify(context, SSL_VERIFY_PEER, nullptr);
    ERR_clear_error();
    return context;
}

// The count rises only when a context is returned. A caller that got null must not release, which
// is why the stream's destructor tests its pointer first.
SSL_CTX* WebSocketTls_AcquireContext() {
    if (!g_context) g_context = SSL_CreateClientContext();
    if (!g_context) return nullptr;
    ++g_contextUsers;
    return g_context;
}

void WebSocketTls_ReleaseContext() {
    // With two users the first release leaves a count of 1 and returns; the second reaches 0 and
    // frees the context. The next acquire then builds a new one.
    if (g_contextUsers <= 0 || --g_contextUsers > 0) return;
    SSL_CTX_free(g_context);
    g_context = nullptr;
}

int WebSocketTls_ContextUsersForTest() {
    return g_context ? g_contextUsers : 0;
}

void WebSocketTls_FailContextCreationForTest(bool fail) {
    g_failContextCreation = fail;
}

// The TLS stream -----------------------------------------------------------------------------------

RawWebSocketClientSSLStream::RawWebSocketClientSSLStream(hbSocket* socket, const std::string& host)
    : socket_(socket), host_(host), context_(WebSocketTls_AcquireContext()) {}

RawWebSocketClientSSLStream::~RawWebSocketClientSSLStream() {
    // Only the inner end was handed to the SSL object, so the outer end still belongs to this
    // stream. Both calls accept null, which covers a stream that never connected.
    BIO_free(outer_);
    SSL_free(m_ssl);  // frees the inner end with it
    if (context_) WebSocketTls_ReleaseContext();
}

bool RawWebSocketClientSSLStream::CreateConnection() {
    // Clearing the pointer after freeing keeps the destructor from freeing the session again, and
    // makes Read, HasData and Write see that there is none.
    const auto fail = [this](const char* message) {
        SSL_free(m_ssl);
        m_ssl = nullptr;
        Console_Printf(message, socket_->id);
        return false;
    };
    m_ssl = SSL_new(context_);
    if (!m_ssl) return fail("Socket(%d): Unable to create SSL instance.\n");
    in_addr literal;
    const bool ip_host = inet_pton(AF_INET, host_.c_str(), &literal) == 1;
    // The server-name extension carries host names only: an address is checked as one below.
    if (!ip_host && SSL_set_tlsext_host_name(m_ssl, host_.c_str()) != 1)
        return fail("Socket(%d): Unable to set SSL connection hostname.\n");
    SSL_set_verify(m_ssl, SSL_VERIFY_PEER, nullptr);
    X509_VERIFY_PARAM* param = SSL_get0_param(m_ssl);
    X509_VERIFY_PARAM_set_hostflags(param, X509_CHECK_FLAG_NO_PARTIAL_WILDCARDS);
    // Checking the chain alone would accept a valid certificate issued for another host. Setting
    // the expected name or address here makes a mismatch fail the handshake itself.
    const bool expected = ip_host ? X509_VERIFY_PARAM_set1_ip_asc(param, host_.c_str()) == 1
                                  : X509_VERIFY_PARAM_set1_host(param, host_.c_str(), 0) == 1;
    if (!expected) return fail("Socket(%d): Unable to set X509 host for cerificate verification.\n");
    BIO* inner = nullptr;
    if (BIO_new_bio_pair(&inner, kTlsBufferSize, &outer_, kTlsBufferSize) != 1)
        return fail("Socket(%d): Unable to create BIO pair for SSL connection.\n");
    // One BIO serves both directions, and the SSL object now owns it.
    SSL_set_bio(m_ssl, inner, inner);
    // The client's send queue may offer a frame in parts, and from a moved buffer.
    SSL_set_mode(m_ssl, SSL_MODE_ENABLE_PARTIAL_WRITE | SSL_MODE_ACCEPT_MOVING_WRITE_BUFFER);
    SSL_set_connect_state(m_ssl);
    incoming_ = std::make_unique<uint8_t[]>(kTlsBufferSize);
    outgoing_ = std::make_unique<uint8_t[]>(kTlsBufferSize);
    incomingCount_ = outgoingCount_ = 0;
    return true;
}

void RawWebSocketClientSSLStream::PumpIncoming() {
    for (bool moved = true; moved;) {
        moved = false;
        if (incomingCount_ > 0) {
            // The pair may accept only part. If 1000 bytes are held and 600 are taken, the other
            // 400 move to the front, so that the next receive appends after them and the
            // ciphertext stays in order.
            const int taken = BIO_write(outer_, incoming_.get(), incomingCount_);
            if (taken > 0) {
                incomingCount_ -= taken;
                std::memmove(incoming_.get(), incoming_.get() + taken, static_cast<size_t>(incomingCount_));
                moved = true;
            }
        }
        if (incomingCount_ < kTlsBufferSize && socket_->BytesAvailable() > 0) {
            const int64_t got = socket_->Recv(incoming_.get() + incomingCount_,
                                              kTlsBufferSize - incomingCount_, MSG_DONTWAIT);
            if (got > 0) {
                incomingCount_ += static_cast<int>(got);
                moved = true;
            }
        }
    }
}

void RawWebSocketClientSSLStream::FlushOutgoing() {
    for (bool moved = true; moved;) {
        moved = false;
        if (outgoingCount_ > 0) {
            const int64_t sent = socket_->Send(outgoing_.get(), outgoingCount_);
            if (sent > 0) {
                outgoingCount_ -= static_cast<int>(sent);
                std::memmove(outgoing_.get(), outgoing_.get() + sent, static_cast<size_t>(outgoingCount_));
                moved = true;
            } else if (sent < 0 && !WouldWait()) {
                broken_ = true;
                return;
            }
        }
        // Refilling comes after sending, so a full holding buffer stops draining the pair. Once
        // the pair fills up as well, SSL_write reports that it wants to write, and Write accepts 0
        // bytes.
        if (outgoingCount_ < kTlsBufferSize) {
            const int got =
                BIO_read(outer_, outgoing_.get() + outgoingCount_, kTlsBufferSize - outgoingCount_);
            if (got > 0) {
                outgoingCount_ += got;
                moved = true;
            }
        }
    }
}

int RawWebSocketClientSSLStream::Connect() {
    if (!context_) return 2;
    // The first call only creates the session and starts the clock; no handshake bytes move until
    // the next call.
    if (!m_ssl) {
        handshakeStart_ = Timing_Time();
        return CreateConnection() ? 0 : 2;
    }
    const int64_t now = Timing_Time();
    // The timeout is in milliseconds and the clock in microseconds: 4000 becomes 4,000,000.
    // Widening before the multiplication keeps large timeouts from overflowing an int.
    if (now - handshakeStart_ >= int64_t{g_NetworkTimeout} * 1000) {
        Console_Printf("Socket(%d): SSL handshake expired (start=%lld, now=%lld).\n", socket_->id,
                       static_cast<long long>(handshakeStart_), static_cast<long long>(now));
        return 2;
    }
    PumpIncoming();
    // SSL_get_error also looks at the thread's error queue, so a stale entry from an earlier call
    // could turn a mere wait into a failure.
    ERR_clear_error();
    const int result = SSL_connect(m_ssl);
    if (result == 1) {
        // The last handshake message must not wait for the first write.
        FlushOutgoing();
        return broken_ ? 2 : 1;
    }
    const int error = SSL_get_error(m_ssl, result);
    // Wanting to read often means that a message has just been produced and its answer is awaited.
    // Without this flush the server would never get it and both sides would wait.
    if (result < 0 && (error == SSL_ERROR_WANT_READ || error == SSL_ERROR_WANT_WRITE)) {
        FlushOutgoing();
        return broken_ ? 2 : 0;
    }
    Console_Printf("Socket(%d): SSL handshake failed.\n", socket_->id);
    while (const unsigned long code = ERR_get_error()) {
        char line[256];
        ERR_error_string_n(code, line, sizeof line);
        Console_Printf("%s\n", line);
    }
    return 2;
}

int RawWebSocketClientSSLStream::Read(void* buffer, int maximum) {
    if (!m_ssl) {
        Console_Printf(
            "RawWebSocketClientSSLStream::Read() called with null m_ssl - connection not ready?\n");
        return -1;
    }
    PumpIncoming();
    ERR_clear_error();
    return SSL_read(m_ssl, buffer, maximum);
}

bool RawWebSocketClientSSLStream::HasData() {
    if (!m_ssl) return false;
    PumpIncoming();
    int pending = SSL_pending(m_ssl);
    if (pending == 0) {
        // Peeking makes the library decrypt a record it already holds.
        char peek[4];
        ERR_clear_error();
        // SSL_pending counts only bytes that are already decrypted, so it can give 0 while a whole
        // record waits in the pair. The peek leaves the plaintext in place for the next Read.
        SSL_peek(m_ssl, peek, sizeof peek);
        pending = SSL_pending(m_ssl);
    }
    return pending > 0;
}

int RawWebSocketClientSSLStream::Write(const void* data, int length) {
    if (!m_ssl || broken_) return -1;
    FlushOutgoing();
    ERR_clear_error();
    int written = SSL_write(m_ssl, data, length);
    if (written > 0) {
        FlushOutgoing();
    } else {
        const int error = SSL_get_error(m_ssl, written);
        written = error == SSL_ERROR_WANT_WRITE || error == SSL_ERROR_WANT_READ ? 0 : -1;
    }
    // The flush after a successful SSL_write can find the socket broken, so even a positive count
    // is turned into -1 here.
    return broken_ ? -1 : written;
}
