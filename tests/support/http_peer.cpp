/*
 * Starts helper programs as child processes and learns from a peer's first output line which ports
 * to use. HttpPeer joins the two steps: it spawns the script with a pipe as standard output, reads
 * one line and parses two port numbers; the destructor kills and collects the child. Certificate
 * making uses the same spawn call but waits for the command to end.
 */
#include "support/http_peer.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <vector>

#include "support/waiting.h"

namespace tessel_test {

namespace {

constexpr const char* kPython = "/usr/bin/python3";

}  // namespace

int SpawnPeer(const std::vector<std::string>& args, int out) {
    std::vector<char*> argv;
    for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    const int pid = fork();
    if (pid != 0) return pid;
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    const int null = open("/dev/null", O_RDWR);
    // dup2 clears close-on-exec on the copy, so a pipe opened with O_CLOEXEC still reaches the
    // program as its standard output.
    dup2(out >= 0 ? out : null, STDOUT_FILENO);
    dup2(null, STDERR_FILENO);
    dup2(null, STDIN_FILENO);
    execv(argv[0], argv.data());
    // Reached only if execv fails. _exit skips the exit handlers and stdio buffers copied from the
    // test process.
    _exit(127);
}

std::string ReadPeerLine(int fd) {
    std::string line;
    const auto deadline = std::chrono::steady_clock::now() + kWaitLimit;
    while (std::chrono::steady_clock::now() < deadline) {
        pollfd poller{fd, POLLIN, 0};
        if (poll(&poller, 1, 100) <= 0) continue;
        char c;
        // One byte at a time, so nothing behind the newline is taken from the descriptor.
        if (read(fd, &c, 1) != 1 || c == '\n') break;
        line += c;
    }
    return line;
}

HttpPeer::HttpPeer(const std::string& certFile, const std::string& keyFile) : tls_(!certFile.empty()) {
    std::vector<std::string> args{kPython, std::string(TESSEL_SOURCE_DIR) + "/tests/net/http_peer.py"};
    if (tls_) args.insert(args.end(), {"--tls", certFile, keyFile});
    int pipe_fds[2];
    if (pipe2(pipe_fds, O_CLOEXEC) != 0) {
        error_ = "no pipe";
        return;
    }
    pid_ = SpawnPeer(args, pipe_fds[1]);
    // With the parent's write end closed, a peer that dies early gives end of file at once instead
    // of a wait until the deadline.
    close(pipe_fds[1]);
    const std::string line = ReadPeerLine(pipe_fds[0]);
    close(pipe_fds[0]);
    if (std::sscanf(line.c_str(), "%d %d", &port_, &silentPort_) != 2) {
        // The first number may already be stored; 0 makes Running report false.
        port_ = 0;
        error_ = "the peer printed no ports: '" + line + "'";
    }
}

HttpPeer::~HttpPeer() {
    // Without this check, kill with -1 would signal every process the user may signal.
    if (pid_ <= 0) return;
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
}

std::string HttpPeer::Url(const std::string& path) const {
    return std::string(tls_ ? "https" : "http") + "://127.0.0.1:" + std::to_string(port_) + path;
}

bool MakeTestCertificate(const std::string& certFile, const std::string& keyFile) {
    const int pid = SpawnPeer(
        {"/usr/bin/openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "2", "-subj",
         "/CN=127.0.0.1", "-addext", "subjectAltName=IP:127.0.0.1", "-keyout", keyFile, "-out", certFile},
        -1);
    int status = 0;
    return pid > 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// The zeroed port asks the system for a free one, which getsockname then reads back. The socket
// never listens; a failed bind or getsockname gives 0.
int ClosedPort() {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    int port = 0;
    if (bind(fd, reinterpret_cast<sockaddr*>(&address), length) == 0 &&
        getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0) {
        port = ntohs(address.sin_port);
    }
    close(fd);
    return port;
}

}  // namespace tessel_test
