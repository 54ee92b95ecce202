// The socket table: registration, ids, the server built-ins' checks, freeing, the settings, the
// event-68 maps and the hex dump of "-networkdebug".
#include "net/socket_table.h"

#include <dirent.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <sys/types.h>

#include <atomic>
#include <cstring>
#include <string>
#include <vector>

#include "core/buffer.h"
#include "core/builtin_table.h"
#include "core/console.h"
#include "core/mutex.h"
#include "core/runner_options.h"
#include "core/runtime_error.h"
#include "core/thread.h"
#include "data/buffer_table.h"
#include "data/ds_lock.h"
#include "net/async_load.h"
#include "net/hb_server.h"
#include "net/hb_socket.h"
#include "socket_fixture.h"
#include "support/http_peer.h"
#include "support/waiting.h"

namespace net_test {
namespace {

// Drives the networking built-ins by script name and compares their results, error texts and
// console lines with the state they leave in g_SocketSlots, which most of the cases share. Where
// the built-ins would need a real peer to reach a state, a test fills slots by hand through
// SocketSlot_Alloc and then lets the code under test act on them. Events are posted first and
// reach events_ only when Frame or HandleAsyncEvents runs, so checks on events follow that call.
// Descriptor checks ask the kernel instead of relying on the socket's own fields. The hex dump is
// tested once directly and once through the sending built-ins.
class SocketTable : public SocketTest {};

TEST_F(SocketTable, RegistersTheBuiltinsInOrderWithTheirArgumentCounts) {
    // Emptying the table first makes entry 0 the first networking built-in, so the position of
    // each entry can be compared as well as its name.
    Builtin_ClearTable();
    InitNetworkingFunctions();
    const std::vector<std::pair<std::string, int>> expected = {
        {"network_create_socket", 1},     {"network_create_socket_ext", 2}, {"network_create_server", 3},
        {"network_create_server_raw", 3}, {"network_connect", 3},           {"network_connect_raw", 3},
        {"network_connect_async", 3},     {"network_connect_raw_async", 3}, {"network_send_packet", 3},
        {"network_send_raw", 3},          {"network_send_broadcast", 4},    {"network_send_udp", 5},
        {"network_send_udp_raw", 5},      {"network_resolve", 1},           {"network_destroy", 1},
        {"network_set_timeout", 3},       {"network_set_config", 2},
    };
    // A fatal check, because the loop below indexes the table by the length of the expected list.
    ASSERT_EQ(g_BuiltinTable.count, static_cast<int32_t>(expected.size()));
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(g_BuiltinTable.entries[i].name, expected[i].first) << i;
        EXPECT_EQ(g_BuiltinTable.entries[i].argumentCount, expected[i].second) << expected[i].first;
    }
}

TEST_F(SocketTable, RegistrationClearsTheTable) {
    ASSERT_EQ(Num("network_create_socket", {N(0)}), 0);
    // Registration resets the slot without deleting the object it pointed to, so the test keeps
    // the pointer and deletes the socket itself.
    hbSocket* kept = g_SocketSlots[0].socket;
    InitNetworkingFunctions();
    EXPECT_FALSE(g_SocketSlots[0].inUse);
    EXPECT_EQ(g_SocketSlots[0].socket, nullptr);
    delete kept;
}

TEST_F(SocketTable, TakesTheLowestFreeIdAndRefusesThe65th) {
    // The table starts empty and ids are handed out from 0 upward, so the loop index is also the
    // expected id. After it all 64 slots are taken.
    for (int i = 0; i < kMaxSockets; ++i) ASSERT_EQ(Num("network_create_socket", {N(0)}), i);
    // The socket built-in says "any more" and the two server built-ins say "anymore". The texts
    // are compared literally, so unifying the spelling breaks this test.
    EXPECT_EQ(ErrorOf("network_create_socket", {N(0)}), "Cannot allocate any more sockets");
    EXPECT_EQ(ErrorOf("network_create_server", {N(0), N(0), N(4)}), "Cannot allocate anymore sockets");
    EXPECT_EQ(ErrorOf("network_create_server_raw", {N(0), N(0), N(4)}), "Cannot allocate anymore sockets");
    // With script errors suppressed the call returns, and the same full table shows up as the
    // result -1.
    g_RuntimeErrorsSuppressed = true;
    EXPECT_EQ(Num("network_create_socket", {N(1)}), -1);
    g_RuntimeErrorsSuppressed = false;

    // 40 is freed before 17, yet 17 must come back first: the lowest free id wins, not the one
    // freed first. Once 40 is handed out again the table is full, which the last check confirms.
    Call("network_destroy", {N(40)});
    Call("network_destroy", {N(17)});
    EXPECT_EQ(Num("network_create_socket", {N(1)}), 17);
    EXPECT_EQ(Num("network_create_socket", {N(0)}), 40);
    EXPECT_EQ(ErrorOf("network_create_socket", {N(0)}), "Cannot allocate any more sockets");
}

TEST_F(SocketTable, CreatesEachTypeWithItsDescriptor) {
    struct Case {
        int type;
        int id;               // -1: refused
        int descriptorKind;   // 0 none yet, else SOCK_STREAM or SOCK_DGRAM
        const char* console;  // a line the refusal prints
    };
    // A refused type uses up no id. Type 2 is refused after ids 0 and 1 were given out, so type 3
    // gets id 2, and from there each id is one less than its type.
    const Case cases[] = {
        {0, 0, 0, ""},   {1, 1, SOCK_DGRAM, ""},  {2, -1, 0, "Error: Bluetooth not yet implemented"},
        {3, 2, 0, ""},   {4, 3, SOCK_STREAM, ""}, {5, 4, SOCK_STREAM, ""},
        {6, 5, 0, ""},   {7, 6, 0, ""},           {8, -1, 0, ""},
        {-1, -1, 0, ""},
    };
    for (const Case& c : cases) {
        ResetConsole();
        EXPECT_EQ(Num("network_create_socket", {N(c.type)}), c.id) << c.type;
        EXPECT_NE(Console().find(c.console), std::string::npos) << c.type << ": " << Console();
        // A refused type has no slot to look at, and -1 would index before the array.
        if (c.id < 0) continue;
        const hbSocket* socket = g_SocketSlots[c.id].socket;
        ASSERT_NE(socket, nullptr);
        EXPECT_EQ(socket->type, c.type);
        EXPECT_EQ(socket->id, c.id);
        EXPECT_EQ(socket->receiveSize, 65536);
        EXPECT_EQ(socket->readTimeout, 120);
        EXPECT_EQ(socket->writeTimeout, 120);
        // Types 0, 3, 6 and 7 hold no descriptor after creation. The time-out test shows a type 0
        // socket getting one when it connects.
        if (c.descriptorKind == 0) {
            EXPECT_EQ(socket->descriptor, -1) << c.type;
            continue;
        }
        // SO_TYPE makes the kernel report what kind of socket was really opened, which the type
        // field alone could not prove.
        int kind = 0;
        socklen_t length = sizeof kind;
        ASSERT_EQ(getsockopt(socket->descriptor, SOL_SOCKET, SO_TYPE, &kind, &length), 0) << c.type;
        EXPECT_EQ(kind, c.descriptorKind) << c.type;
    }
}

TEST_F(SocketTable, ServerBuiltinsCheckTheMaximumThenTheTypeAndFreeTheIdWhenListeningFails) {
    struct Case {
        int type;
        int maxClients;
        const char* error;    // the script error, "" for none
        const char* console;  // a console line, "" for none
    };
    // The rows fix the order of the checks. Type 7 with 5000 clients reports the maximum and not
    // the missing WSS support, and type 2 with -3 likewise reports the minimum. The type is only
    // looked at once the count is in range, as with type 7 and 4 clients.
    const Case cases[] = {
        {0, 1015, "Maximum number of clients for server must be less than 1014 on this platform", ""},
        {7, 5000, "Maximum number of clients for server must be less than 1014 on this platform", ""},
        {0, 0, "Maximum number of clients for server cannot be less than 1", ""},
        {2, -3, "Maximum number of clients for server cannot be less than 1", ""},
        {7, 4, "", "Error: WSS not yet implemented"},
        {2, 4, "", "Error: Bluetooth not yet implemented"},
        // Types without a server descriptor: the id goes back.
        {3, 4, "", "Error: Can't open main server socket\n"},
        {4, 4, "", "Error: Can't open main server socket\n"},
        {5, 4, "", "Error: Can't open main server socket\n"},
    };
    // Both built-ins must pass the same rows, so a change to the checks of one has to be made in
    // the other too.
    for (const char* builtin : {"network_create_server", "network_create_server_raw"}) {
        for (const Case& c : cases) {
            ResetConsole();
            const std::vector<RValue> args = {N(c.type), N(0), N(c.maxClients)};
            EXPECT_EQ(ErrorOf(builtin, args), c.error) << builtin << " " << c.type << " " << c.maxClients;
            EXPECT_NE(Console().find(c.console), std::string::npos) << Console();
            if (*c.error) continue;
            // The call is made a second time to read its result, since ErrorOf gave back only the
            // error text. A failed listen must return -1 and leave no slot in use, otherwise
            // repeated failures would fill the table.
            EXPECT_EQ(Num(builtin, args), -1);
            for (const SocketSlot& slot : g_SocketSlots) EXPECT_FALSE(slot.inUse);
        }
        // The whole range of maxima listens.
        for (int max_clients : {1, 1014}) {
            // 1 and 1014 are the two ends of the accepted range; the rows above show 0 and 1015
            // refused.
            for (int type : {0, 1, 6}) {
                // Port 0 lets the system pick a free port, so the test cannot collide with another
                // listener. The listening socket must then hold the chosen port, which is why it
                // is compared with 0 below.
                const double id = Num(builtin, {N(type), N(0), N(max_clients)});
                // Expecting id 0 on each pass also proves that the destroy at the end of the
                // previous pass gave the id back.
                ASSERT_EQ(id, 0) << builtin << " " << type << " " << max_clients << ": " << Console();
                EXPECT_EQ(g_SocketSlots[0].server->maxClients, max_clients);
                EXPECT_GT(g_SocketSlots[0].server->listenSocket->port, 0);
                Call("network_destroy", {N(id)});
            }
        }
    }
    EXPECT_EQ(Num("network_create_socket", {N(0)}), 0);
}

TEST_F(SocketTable, FreeSocketOfAnIdOutOfRangeChangesNothing) {
    ASSERT_EQ(Num("network_create_socket", {N(1)}), 0);
    ASSERT_EQ(Num("network_create_socket", {N(0)}), 1);
    // 64 is the first id past the end of the table, -1 lies just before it, and 1000 is far
    // outside.
    for (int id : {64, -1, 1000}) {
        ResetConsole();
        Call("network_destroy", {N(id)});
        // The whole console text is compared, so the refusal must print exactly this one line.
        EXPECT_EQ(Console(), "FreeSocket: Specified socket " + std::to_string(id) + " invalid\n");
    }
    EXPECT_TRUE(g_SocketSlots[0].inUse && g_SocketSlots[0].socket);
    EXPECT_TRUE(g_SocketSlots[1].inUse && g_SocketSlots[1].socket);
    // Destroying a free id twice is harmless.
    Call("network_destroy", {N(1)});
    Call("network_destroy", {N(1)});
    EXPECT_FALSE(g_SocketSlots[1].inUse);
    EXPECT_TRUE(g_SocketSlots[0].inUse);
}

TEST_F(SocketTable, FreeingAServerFreesItsAcceptedClientsAndPostsNothing) {
    const int server_id = SocketSlot_Alloc();
    // The server is built by hand and never listens, so the test needs no network and only the
    // freeing is exercised.
    auto* server = new hbServer(false);
    server->SetId(server_id);
    g_SocketSlots[server_id].server = server;
    // Two clients of this server, one of another owner, one plain socket.
    auto client = [](hbServer* owner) {
        // Fills a slot the way an accepted connection would look: the socket points at its server
        // and the slot is flagged as an accepted client. A null owner makes an ordinary socket
        // without the flag.
        const int id = SocketSlot_Alloc();
        auto* socket = new hbSocket(0);
        socket->id = id;
        socket->owner = owner;
        g_SocketSlots[id].acceptedClient = owner != nullptr;
        g_SocketSlots[id].socket = socket;
        return id;
    };
    hbServer other_server(false);
    // The foreign client carries the accepted flag too, so freeing has to compare the owner. Going
    // by the flag alone would also close the clients of other servers.
    const int first = client(server), second = client(server), foreign = client(&other_server),
              plain = client(nullptr);

    Call("network_destroy", {N(server_id)});
    EXPECT_FALSE(g_SocketSlots[server_id].inUse);
    EXPECT_EQ(g_SocketSlots[server_id].server, nullptr);
    EXPECT_FALSE(g_SocketSlots[first].inUse);
    EXPECT_FALSE(g_SocketSlots[second].inUse);
    EXPECT_EQ(g_SocketSlots[first].socket, nullptr);
    EXPECT_TRUE(g_SocketSlots[foreign].inUse);
    EXPECT_TRUE(g_SocketSlots[plain].inUse);
    // The foreign client is destroyed while other_server, a local object its owner pointer refers
    // to, still exists.
    Call("network_destroy", {N(foreign)});
    // Frame gives queued events the chance to arrive, so an empty list means the frees posted no
    // disconnect event for the clients.
    Frame();
    EXPECT_TRUE(events_.empty());
}

// Counts the entries of /proc/self/fd, skipping "." and "..". The descriptor that opendir itself
// uses is counted as well, so the number is one too high on each call. That cancels out as long as
// results are only compared with one another.
int OpenDescriptors() {
    int count = 0;
    DIR* dir = opendir("/proc/self/fd");
    while (dirent* entry = readdir(dir)) count += entry->d_name[0] != '.';
    closedir(dir);
    return count;
}

TEST_F(SocketTable, ShutdownFreesConnectedDatagramAndConnectingSockets) {
    SocketPeer recorder("tcp_recorder.py");
    SocketPeer backlog("backlog_listener.py");
    ASSERT_TRUE(recorder.Running()) << recorder.Error();
    ASSERT_TRUE(backlog.Running()) << backlog.Error();
    // Taken once both peers are running, so descriptors the test holds for them are part of the
    // baseline.
    const int before = OpenDescriptors();

    const double tcp = Num("network_create_socket", {N(0)});
    ASSERT_EQ(Num("network_connect_raw", {N(tcp), S("127.0.0.1"), N(recorder.Port())}), 0) << Console();
    const double udp = Num("network_create_socket_ext", {N(1), N(0)});
    ASSERT_GE(udp, 0);
    const double pending = Num("network_create_socket", {N(0)});
    // The asynchronous connect returns the socket's id, where the blocking one above returns 0.
    // The attempt is still under way at shutdown, which is the state this socket is here to cover.
    ASSERT_EQ(Num("network_connect_raw_async", {N(pending), S("127.0.0.1"), N(backlog.Port())}), pending);
    const int32_t buffer = NewBuffer(Pattern(100));
    // The result counts the packet header as well: 100 payload bytes plus 12 make 112.
    ASSERT_EQ(Num("network_send_packet", {N(tcp), N(buffer), N(100)}), 112);
    // One descriptor each for the connected, the datagram and the connecting socket.
    EXPECT_EQ(OpenDescriptors(), before + 3);

    Network_FreeAllSockets();
    for (const SocketSlot& slot : g_SocketSlots) EXPECT_FALSE(slot.inUse);
    EXPECT_EQ(OpenDescriptors(), before);
    Frame();
    EXPECT_TRUE(events_.empty());
    // The peer's own report shows that the connection really ended at the other side, beyond the
    // descriptor being gone here.
    EXPECT_EQ(recorder.LineStarting("closed"), "closed");
}

TEST_F(SocketTable, SetConfigOptions) {
    const int socket_id = static_cast<int>(Num("network_create_socket_ext", {N(1), N(0)}));
    ASSERT_EQ(socket_id, 0);
    const int server_id = SocketSlot_Alloc();
    // This slot holds a server and no socket, the case in which options 2 and 3 must raise an
    // error and not reach for a null socket.
    g_SocketSlots[server_id].server = new hbServer(false);

    EXPECT_EQ(Num("network_set_config", {N(0), N(1234)}), 0);
    EXPECT_EQ(g_NetworkTimeout, 1234);
    EXPECT_EQ(Num("network_set_config", {N(1), N(1)}), 0);
    EXPECT_TRUE(g_network_async_connect);
    EXPECT_EQ(Num("network_set_config", {N(1), N(0)}), 0);
    EXPECT_FALSE(g_network_async_connect);

    // For options 2, 3 and 4 the second argument is a socket id, while for 0 and 1 it is the value
    // to store.
    EXPECT_EQ(Num("network_set_config", {N(2), N(socket_id)}), 0);
    EXPECT_TRUE(g_SocketSlots[socket_id].socket->reliable);
    EXPECT_EQ(Num("network_set_config", {N(3), N(socket_id)}), 0);
    EXPECT_FALSE(g_SocketSlots[socket_id].socket->reliable);
    EXPECT_EQ(ErrorOf("network_set_config", {N(2), N(server_id)}),
              "unable to enable reliable UDP on a server it must be a socket");
    EXPECT_EQ(ErrorOf("network_set_config", {N(3), N(server_id)}),
              "unable to disable reliable UDP on a server it must be a socket");
    // Ids not in use are left alone.
    EXPECT_EQ(Num("network_set_config", {N(2), N(30)}), 0);
    EXPECT_EQ(Num("network_set_config", {N(2), N(99)}), 0);

    EXPECT_EQ(Num("network_set_config", {N(4), N(socket_id)}), 0);
    // Starts as switched on, so a zero read back must have come from the kernel and not from the
    // initial value.
    linger setting{1, 1};
    socklen_t length = sizeof setting;
    ASSERT_EQ(
        getsockopt(g_SocketSlots[socket_id].socket->descriptor, SOL_SOCKET, SO_LINGER, &setting, &length), 0);
    EXPECT_EQ(setting.l_onoff, 0);
    // A socket without a descriptor passes the failure on.
    const int bare = static_cast<int>(Num("network_create_socket", {N(0)}));
    // A type 0 socket has descriptor -1 until it connects, so setting the linger option on it
    // fails.
    EXPECT_EQ(Num("network_set_config", {N(4), N(bare)}), -1);

    // 5 is the first number after the known options 0 to 4. Each unknown option is tried twice:
    // once for the error text, then with errors suppressed for the result -1.
    for (int option : {5, -1, 100}) {
        EXPECT_EQ(ErrorOf("network_set_config", {N(option), N(0)}), "network_set_config : unknown parameter");
        g_RuntimeErrorsSuppressed = true;
        EXPECT_EQ(Num("network_set_config", {N(option), N(0)}), -1);
        g_RuntimeErrorsSuppressed = false;
    }
}

// The descriptor's receive and send time-outs in milliseconds.
std::pair<int, int> DescriptorTimeouts(int fd) {
    timeval read_time{}, write_time{};
    socklen_t length = sizeof read_time;
    getsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &read_time, &length);
    // getsockopt overwrites the length with the size it wrote, so it is set again before the
    // second call.
    length = sizeof write_time;
    getsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &write_time, &length);
    // 2500 ms, for example, comes back as 2 s and 500000 µs, which gives 2000 + 500.
    return {static_cast<int>(read_time.tv_sec * 1000 + read_time.tv_usec / 1000),
            static_cast<int>(write_time.tv_sec * 1000 + write_time.tv_usec / 1000)};
}

TEST_F(SocketTable, SetTimeoutStoresBothAndHandsThemToEveryDescriptor) {
    SocketPeer recorder("tcp_recorder.py");
    ASSERT_TRUE(recorder.Running()) << recorder.Error();

    // A new descriptor gets 120 and 120.
    const int udp = static_cast<int>(Num("network_create_socket", {N(1)}));
    // Order matters in the pair: receive time-out first, send time-out second, as in the arguments
    // of network_set_timeout.
    EXPECT_EQ(DescriptorTimeouts(g_SocketSlots[udp].socket->descriptor), std::make_pair(120, 120));
    // With a descriptor: at once.
    EXPECT_EQ(Num("network_set_timeout", {N(udp), N(2500), N(40)}), 0);
    EXPECT_EQ(DescriptorTimeouts(g_SocketSlots[udp].socket->descriptor), std::make_pair(2500, 40));

    // Before the descriptor exists: stored, and given to the one the connect makes.
    const int tcp = static_cast<int>(Num("network_create_socket", {N(0)}));
    EXPECT_EQ(Num("network_set_timeout", {N(tcp), N(700), N(1300)}), 0);
    EXPECT_EQ(g_SocketSlots[tcp].socket->readTimeout, 700);
    EXPECT_EQ(g_SocketSlots[tcp].socket->writeTimeout, 1300);
    ASSERT_EQ(Num("network_connect_raw", {N(tcp), S("127.0.0.1"), N(recorder.Port())}), 0);
    // The values set before connecting must survive it; a connect that applied the defaults would
    // show 120 and 120 here.
    EXPECT_EQ(DescriptorTimeouts(g_SocketSlots[tcp].socket->descriptor), std::make_pair(700, 1300));

    // A server id: on its listening socket. (The kernel keeps these in clock ticks, so the values
    // are multiples of 20 ms.)
    const int server_id = SocketSlot_Alloc();
    auto* server = new hbServer(false);
    // Gives the server a listening socket with an open descriptor but never calls listen, as the
    // time-outs only need the descriptor.
    server->listenSocket = new hbSocket(0);
    ASSERT_TRUE(server->listenSocket->CreateDescriptor());
    g_SocketSlots[server_id].server = server;
    // 20 ms is a whole number of ticks at 100, 250, 300 and 1000 Hz, so these values read back
    // unrounded on kernels with those rates.
    EXPECT_EQ(Num("network_set_timeout", {N(server_id), N(300), N(340)}), 0);
    EXPECT_EQ(DescriptorTimeouts(server->listenSocket->descriptor), std::make_pair(300, 340));

    // The descriptor's refusal is the result; ids not in use give 0.
    EXPECT_EQ(Num("network_set_timeout", {N(udp), N(-5), N(10)}), -1);
    // 50 is a valid id whose slot is free, and 64 lies past the end of the table; both count as
    // nothing to do.
    EXPECT_EQ(Num("network_set_timeout", {N(50), N(1), N(1)}), 0);
    EXPECT_EQ(Num("network_set_timeout", {N(64), N(1), N(1)}), 0);
}

// Event maps ---------------------------------------------------------------------------------------

TEST_F(SocketTable, PostsTheEventMaps) {
    const int id = SocketSlot_Alloc();
    auto* socket = new hbSocket(0);
    socket->id = id;
    // The connect result takes its address and port from this socket, while the connect and
    // disconnect events take theirs from the arguments. The two sets differ, so a mix-up would
    // show.
    std::strcpy(socket->ip, "10.20.30.40");
    socket->port = 6510;
    g_SocketSlots[id].socket = socket;
    {
        // The inner block ends the table lock before the events are handled below.
        SocketTableScope lock;
        Network_PostConnectEvent(7, id, 6000, 41000, "192.168.1.9", true);
        Network_PostConnectEvent(7, id, 6000, 41000, "192.168.1.9", false);
        Network_PostConnectResult(id, true);
        Network_PostConnectResult(id, false);
    }
    HandleAsyncEvents();
    ASSERT_EQ(events_.size(), 4u);
    for (const NetEvent& event : events_) EXPECT_EQ(event.kind, 68);
    const std::map<std::string, double> connect = {
        {"type", 1}, {"id", 7}, {"socket", id}, {"port", 6000}, {"other_port", 41000}};
    // Whole maps are compared, so an extra key fails the test just as a missing or wrong one does.
    // "id" is the first argument, 7, and "socket" is the slot that was passed.
    EXPECT_EQ(events_[0].numbers, connect);
    EXPECT_EQ(events_[0].texts, (std::map<std::string, std::string>{{"ip", "192.168.1.9"}}));
    std::map<std::string, double> disconnect = connect;
    // A disconnect differs from a connect in its type alone.
    disconnect["type"] = 2;
    EXPECT_EQ(events_[1].numbers, disconnect);
    // In a connect result "socket" and "id" both hold the connecting socket's own id.
    const std::map<std::string, double> result = {
        {"type", 4}, {"socket", id}, {"id", id}, {"succeeded", 1}, {"port", 6510}};
    EXPECT_EQ(events_[2].numbers, result);
    EXPECT_EQ(events_[2].texts, (std::map<std::string, std::string>{{"ip", "10.20.30.40"}}));
    EXPECT_EQ(events_[3].numbers.at("succeeded"), 0);
}

TEST_F(SocketTable, DataEventsCarryAFixedBufferOfThePayloadThatIsGoneAfterTheEvent) {
    const int id = SocketSlot_Alloc();
    auto* socket = new hbSocket(1);
    std::strcpy(socket->ip, "127.0.0.1");
    socket->port = 5001;
    g_SocketSlots[id].socket = socket;
    struct Case {
        size_t size;
        int messageType;
    };
    // The last row has no payload at all and must still yield a buffer and an event.
    // kNoMessageType stands for an event without the "message_type" key.
    const Case cases[] = {{5, kNoMessageType}, {1, 1}, {300, 2}, {0, kNoMessageType}};
    std::vector<int32_t> buffers;
    for (const Case& c : cases) {
        const std::vector<uint8_t> payload = Pattern(c.size);
        const int32_t buffer = Network_NewDataBuffer(payload.data(), static_cast<int32_t>(c.size));
        ASSERT_GE(buffer, 0);
        EXPECT_EQ(Buffer_Get(buffer)->kind, kBufferKindFixed);
        EXPECT_EQ(Buffer_Get(buffer)->alignment, 1);
        // The ids are kept because the buffers are all created before any event is handled, and
        // each event must name its own.
        buffers.push_back(buffer);
        SocketTableScope lock;
        Network_PostDataEvent(id, buffer, static_cast<int32_t>(c.size), c.messageType);
    }
    HandleAsyncEvents();
    ASSERT_EQ(events_.size(), std::size(cases));
    for (size_t i = 0; i < std::size(cases); ++i) {
        const NetEvent& event = events_[i];
        std::map<std::string, double> expected = {{"type", 3},
                                                  {"id", id},
                                                  {"buffer", buffers[i]},
                                                  {"size", static_cast<double>(cases[i].size)},
                                                  {"port", 5001}};
        // The key is added to the expectation only for the rows with a type, so an event that
        // carried a placeholder value would fail the comparison.
        if (cases[i].messageType != kNoMessageType) expected["message_type"] = cases[i].messageType;
        EXPECT_EQ(event.numbers, expected) << i;
        EXPECT_EQ(event.texts.at("ip"), "127.0.0.1");
        EXPECT_EQ(event.bufferSize, static_cast<int32_t>(cases[i].size));
        // The fixture copied the contents while the event ran. The buffer itself no longer exists
        // at this point, as the lookup by id below shows.
        EXPECT_EQ(event.buffer, Pattern(cases[i].size));
        EXPECT_EQ(Buffer_Get(buffers[i]), nullptr) << i;
    }
}

// A producer on another thread that holds "HttpMutex" (as a pass of the request list does) must
// never find "DsMutex" taken by a socket event that waits for it.
TEST_F(SocketTable, EventMapsTakeTheRequestListLockBeforeTheContainerLock) {
    const int id = SocketSlot_Alloc();
    g_SocketSlots[id].socket = new hbSocket(0);
    struct Poster {
        int id;
        std::atomic<pid_t> tid{0};
        std::atomic<bool> done{false};
    } poster{id};
    Thread thread;
    // Holding this mutex makes the poster stop at a known place, where the locks it already owns
    // can be probed.
    Async_HttpMutex()->Lock();
    ASSERT_TRUE(Thread::Start(
        &thread,
        [](Thread* self) {
            auto* p = static_cast<Poster*>(self->argument);
            p->tid = tessel_test::CurrentThreadId();
            Network_PostConnectResult(p->id, true);
            p->done = true;
        },
        &poster, "poster", 0));
    // A tid of 0 means the poster has not started yet, so the wait first needs a real id and then
    // needs that thread to be blocked on a lock.
    ASSERT_TRUE(
        tessel_test::WaitUntil([&] { return poster.tid && tessel_test::ThreadWaitsOnLock(poster.tid); }));
    // The poster waits for "HttpMutex"; it must not hold "DsMutex" meanwhile.
    struct Probe {
        std::atomic<bool> took{false};
    } probe;
    // A separate thread takes the container lock, so if the poster did hold it the prober would
    // hang and the main thread would still get to report the failure. Holding it would allow a
    // deadlock: the poster would own "DsMutex" and wait for "HttpMutex" while the other thread
    // does the reverse.
    Thread prober;
    ASSERT_TRUE(Thread::Start(
        &prober,
        [](Thread* self) {
            DsLockScope ds;
            static_cast<Probe*>(self->argument)->took = true;
        },
        &probe, "prober", 0));
    // A non-fatal check, so that after a time-out the mutex is still released and both threads are
    // joined. They use poster and probe, which live on this stack frame.
    EXPECT_TRUE(tessel_test::WaitUntil([&] { return probe.took.load(); }, std::chrono::milliseconds(5000)));
    // Must come before the joins, because the poster cannot finish until it gets this mutex.
    Async_HttpMutex()->Unlock();
    Thread::Join(&prober);
    Thread::Join(&thread);
    EXPECT_TRUE(poster.done);
    HandleAsyncEvents();
    EXPECT_EQ(events_.size(), 1u);
}

// The dump ---------------------------------------------------------------------------------------------

TEST(NetworkHexDump, RowsOfSixteenBytes) {
    const std::vector<uint8_t> mixed = {'H', 'i', ' ', '!', 0x00, 0xff, '7', 'z'};
    std::vector<uint8_t> forty;
    for (int i = 0; i < 40; ++i) forty.push_back(static_cast<uint8_t>('a' + i % 26));
    // Puts one unprintable or punctuation byte in the first row and one in the last. Index 33 is
    // 0x21, so it lands second in the row with offset 00000020.
    forty[5] = '-';
    forty[33] = 0x80;
    struct Case {
        std::vector<uint8_t> bytes;
        std::string expected;
    };
    // 16 and 17 bytes sit on either side of the row limit: 16 must not start an empty second row,
    // and the 17th byte begins a row at offset 00000010. No bytes at all give no output.
    const Case cases[] = {
        {{}, ""},
        {{0x61, 0x21, 0x62}, "00000000 ::  61 21 62\t a . b\n"},
        {{mixed.begin(), mixed.end()}, "00000000 ::  48 69 20 21 00 ff 37 7a\t H i . . . . 7 z\n"},
        {Pattern(16),
         "00000000 ::  03 0a 11 18 1f 26 2d 34 3b 42 49 50 57 5e 65 6c\t . . . . . . . 4 . B I P W . e l\n"},
        {Pattern(17),
         "00000000 ::  03 0a 11 18 1f 26 2d 34 3b 42 49 50 57 5e 65 6c\t . . . . . . . 4 . B I P W . e l\n"
         "00000010 ::  73\t s\n"},
        {forty,
         "00000000 ::  61 62 63 64 65 2d 67 68 69 6a 6b 6c 6d 6e 6f 70\t a b c d e . g h i j k l m n o p\n"
         "00000010 ::  71 72 73 74 75 76 77 78 79 7a 61 62 63 64 65 66\t q r s t u v w x y z a b c d e f\n"
         "00000020 ::  67 80 69 6a 6b 6c 6d 6e\t g . i j k l m n\n"},
    };
    for (const Case& c : cases) {
        TErrStreamConsole console;
        Network_HexDump(console, c.bytes.data(), static_cast<int64_t>(c.bytes.size()));
        EXPECT_EQ(console.Text(), c.expected) << c.bytes.size();
    }
}

TEST_F(SocketTable, NetworkDebugDumpsEveryFramedPayload) {
    SocketPeer recorder("tcp_recorder.py");
    ASSERT_TRUE(recorder.Running()) << recorder.Error();
    const double id = Num("network_create_socket", {N(0)});
    ASSERT_EQ(Num("network_connect_raw", {N(id), S("127.0.0.1"), N(recorder.Port())}), 0);
    const int32_t buffer = NewBuffer({'h', 'i', '!'});

    ResetConsole();
    // 3 payload bytes plus the 12 of the header give 15, while the raw send adds nothing and
    // returns 3.
    ASSERT_EQ(Num("network_send_packet", {N(id), N(buffer), N(3)}), 15);
    ASSERT_EQ(Num("network_send_raw", {N(id), N(buffer), N(3)}), 3);
    EXPECT_EQ(Console().find("WRI"), std::string::npos);

    RunnerOptions.networkDebug = true;
    ASSERT_EQ(Num("network_send_packet", {N(id), N(buffer), N(3)}), 15);
    // The dump shows the three payload bytes without the header, and its prefix "WRI : " stands
    // before the first offset.
    EXPECT_EQ(Console(), "WRI : 00000000 ::  68 69 21\t h i .\n");
    ResetConsole();
    // Raw bytes are not framed packets.
    ASSERT_EQ(Num("network_send_raw", {N(id), N(buffer), N(3)}), 3);
    EXPECT_EQ(Console(), "");
    // All four sends reach the peer in full, 15 + 3 + 15 + 3 bytes, so switching the dump on does
    // not change what is sent.
    EXPECT_EQ(recorder.Bytes(15 + 3 + 15 + 3).size(), 36u);
}

}  // namespace
}  // namespace net_test
