// The client side of WebSocket connections (RFC 6455): "ws" and "wss" URLs, the opening handshake
// over an already connected byte stream, and messages framed in both directions. The socket layer
// drives it frame by frame on the main thread; the stream under it is plain or TLS
// (websocket_stream.h).
#pragma once

#include <cstdint>
#include <string>

struct WebSocketUrl {
    int32_t secure = 0;  // 0 "ws", 1 "wss"
    std::string host;
    uint16_t port = 0;
    std::string path;  // always starts with '/'
};

// Fills `url` from `text`; a text without a scheme takes `default_secure`. False, with
// "Invalid WebSocket URL '<text>'" in *error, when the text is not a WebSocket URL.
bool WebSocketUrl_Parse(WebSocketUrl& url, const char* text, int32_t default_secure, std::string* error);
// The scheme, the host, ":port" unless it is the scheme's default, then the path.
std::string WebSocketUrl_ToString(const WebSocketUrl& url);

// Connect results.
constexpr int kWebSocketPending = 0;
constexpr int kWebSocketOpen = 1;
constexpr int kWebSocketFailed = 2;

// The handshake response may take this many bytes before its blank line.
constexpr int kWebSocketMaxResponse = 16 * 1024;

class WebSocketClient {
public:
    virtual ~WebSocketClient() = default;
    // kWebSocketPending, kWebSocketOpen or kWebSocketFailed (any other value counts as failed),
    // advancing as far as it can without waiting.
    virtual int Connect() = 0;
    // The first non-zero Connect result, or 0 once `timeout_ms` passed (negative: no limit).
    virtual int WaitForConnection(int timeout_ms) = 0;
    // Queues one message and hands the queue to the stream. False, queueing nothing, when the
    // stream failed or the queue would pass the packet limit.
    virtual bool SendMessage(const void* data, int64_t length, bool text) = 0;
    // One whole message: `data` stays valid until the next call.
    virtual bool ReceiveMessage(uint8_t** data, int64_t* length, bool* text) = 0;
    virtual bool IsClosed() = 0;
};

class RawWebSocketClient : public WebSocketClient {
public:
    // The byte stream under the client: the socket itself, or TLS over it.
    class Stream {
    public:
        virtual ~Stream() = default;
        // 1 ready, 0 in progress, 2 failed.
        virtual int Connect() = 0;
        // Bytes read; 0 or less: closed or failed.
        virtual int Read(void* buffer, int maximum) = 0;
        // Whether a Read would deliver bytes now.
        virtual bool HasData() = 0;
        // Bytes accepted (0 when the stream is full for now); negative when the connection broke.
        virtual int Write(const void* data, int length) = 0;
    };

    // Takes ownership of the stream.
    RawWebSocketClient(const WebSocketUrl& url, Stream* stream);
    ~RawWebSocketClient() override;
    RawWebSocketClient(const RawWebSocketClient&) = delete;
    RawWebSocketClient& operator=(const RawWebSocketClient&) = delete;

    int Connect() override;
    int WaitForConnection(int timeout_ms) override;
    bool SendMessage(const void* data, int64_t length, bool text) override;
    bool ReceiveMessage(uint8_t** data, int64_t* length, bool* text) override;
    bool IsClosed() override { return closed_; }

    // Bytes encoded and not yet taken by the stream.
    int64_t QueuedBytes() const { return queueEnd_ - queueStart_; }
    const std::string& Key() const { return key_; }

private:
    // Reads what the stream has into the receive buffer (room for 65536 more first): Read's result.
    int ReadMore();
    // The next whole message among the buffered frames; pings answered, the rest as they come.
    bool ParseFrames(uint8_t** data, int64_t* length, bool* text);
    // Encodes a masked frame of `opcode` at the end of the queue; false when the queue would pass
    // the limit.
    bool Enqueue(const void* data, int64_t length, int opcode);
    // Hands the queue to the stream and drops what it took; false when the stream broke.
    bool Flush();
    void CloseForOversize(uint64_t announced);

    WebSocketUrl url_;
    Stream* stream_;
    bool transportConnected_ = false;
    bool requestSent_ = false;
    bool handshakeComplete_ = false;
    bool closed_ = false;
    std::string key_;

    // Received bytes not yet consumed: [receiveStart_, receiveEnd_).
    uint8_t* receive_ = nullptr;
    int64_t receiveSize_ = 0, receiveStart_ = 0, receiveEnd_ = 0;
    // The message being assembled from fragments.
    uint8_t* message_ = nullptr;
    int64_t messageSize_ = 0, messageLength_ = 0;
    bool messageText_ = false;
    bool messageReady_ = false;
    // Encoded frames not yet taken: [queueStart_, queueEnd_).
    uint8_t* queue_ = nullptr;
    int64_t queueSize_ = 0, queueStart_ = 0, queueEnd_ = 0;
};
