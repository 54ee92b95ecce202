// The connection handshake of non-raw connections, one set of values for the client and the server
// side: the server greets, the client replies, the server answers; a client the server cannot
// take is told goodbye instead. All words are little-endian on the wire.
#pragma once

#include <cstdint>

// 17 characters and the terminating zero: 18 bytes on the wire.
constexpr char kHandshakeGreeting[] = "Tessel net hello.";
constexpr int kHandshakeGreetingSize = sizeof kHandshakeGreeting;
static_assert(kHandshakeGreetingSize == 18);

// The client's reply: {kHandshakeReplySig1, kHandshakeReplySig2, 16, 0}.
constexpr uint32_t kHandshakeReplySig1 = 0x7E55E101u;
constexpr uint32_t kHandshakeReplySig2 = 0xC11E7A5Bu;
constexpr int kHandshakeReplySize = 16;

// The server's answer: {kHandshakeAnswerSig1, kHandshakeAnswerSig2, 12}.
constexpr uint32_t kHandshakeAnswerSig1 = 0x5E7AE55Eu;
constexpr uint32_t kHandshakeAnswerSig2 = 0xACCE97EDu;
constexpr int kHandshakeAnswerSize = 12;

// Sent to a refused client, without a terminating zero.
constexpr char kHandshakeGoodbye[6] = {'G', 'o', 'A', 'w', 'a', 'y'};
