// The local HTTP (or HTTPS) peer of the networking tests and benchmarks: tests/net/http_peer.py
// run by the Debian python3 on 127.0.0.1, killed by its process id when the object goes away.
#pragma once

#include <string>
#include <vector>

namespace tessel_test {

class HttpPeer {
public:
    // A plain HTTP peer; with a certificate and key file, its TLS twin.
    HttpPeer(const std::string& certFile = "", const std::string& keyFile = "");
    ~HttpPeer();
    HttpPeer(const HttpPeer&) = delete;
    HttpPeer& operator=(const HttpPeer&) = delete;

    // False when the peer did not come up (the reason is in Error()).
    bool Running() const { return port_ > 0; }
    const std::string& Error() const { return error_; }
    int Port() const { return port_; }
    // A port that listens and never accepts.
    int SilentPort() const { return silentPort_; }
    // "http://127.0.0.1:<port>" + path, or "https://..." for the TLS twin.
    std::string Url(const std::string& path) const;

private:
    bool tls_;
    int pid_ = -1;
    int port_ = 0;
    int silentPort_ = 0;
    std::string error_;
};

// Makes a self-signed certificate for IP 127.0.0.1 with the openssl command: false on failure.
bool MakeTestCertificate(const std::string& certFile, const std::string& keyFile);

// A local port with nothing listening on it.
int ClosedPort();

// Starts a peer program (argv) with its standard output into `out` (or /dev/null when -1) and its
// standard error and input on /dev/null; the child dies with the test. Its process id.
int SpawnPeer(const std::vector<std::string>& args, int out);
// One line from `fd` without its newline, waiting at most kWaitLimit ("" on time-out or end).
std::string ReadPeerLine(int fd);

}  // namespace tessel_test
