// The connection test without a log-in (FtpClient::Probe) against small
// peers of the test's own on the loopback addresses: an IPv6 server, a
// greeting that never ends, and signals arriving while it waits.

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <functional>
#include <string>
#include <thread>

#include "platform/FtpClient.h"

namespace pallix {
namespace {

// One listening socket on a loopback address; Serve runs `talk` on the
// first connection in a thread of its own.
class Peer {
public:
    explicit Peer(bool ipv6) {
        fd_ = socket(ipv6 ? AF_INET6 : AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd_ < 0) return;
        sockaddr_storage address{};
        socklen_t length = 0;
        if (ipv6) {
            auto* a = reinterpret_cast<sockaddr_in6*>(&address);
            a->sin6_family = AF_INET6;
            a->sin6_addr = in6addr_loopback;
            length = sizeof *a;
        } else {
            auto* a = reinterpret_cast<sockaddr_in*>(&address);
            a->sin_family = AF_INET;
            a->sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            length = sizeof *a;
        }
        if (bind(fd_, reinterpret_cast<sockaddr*>(&address), length) != 0 || listen(fd_, 1) != 0 ||
            getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
            close(fd_);
            fd_ = -1;
            return;
        }
        port_ = ntohs(ipv6 ? reinterpret_cast<sockaddr_in6*>(&address)->sin6_port
                           : reinterpret_cast<sockaddr_in*>(&address)->sin_port);
    }
    ~Peer() {
        stop_ = true;  // a client that never came
        Join();
        if (fd_ >= 0) close(fd_);
    }
    void Join() {
        if (thread_.joinable()) thread_.join();
    }
    int Port() const { return port_; }

    void Serve(std::function<void(int)> talk) {
        thread_ = std::thread([this, talk = std::move(talk)] {
            pollfd pfd{fd_, POLLIN, 0};
            while (!stop_ && poll(&pfd, 1, 20) == 0) {
            }
            if (stop_) return;
            const int connection = accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
            if (connection < 0) return;
            talk(connection);
            close(connection);
        });
    }

private:
    int fd_ = -1;
    int port_ = 0;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

bool SendAll(int fd, const std::string& text) {
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = send(fd, text.data() + done, text.size() - done, MSG_NOSIGNAL);
        if (n <= 0) return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

// A plain server's side: the greeting, then the goodbye to QUIT.
void Greet(int fd) {
    SendAll(fd, "220 Peer ready.\r\n");
    char buffer[64];
    if (recv(fd, buffer, sizeof buffer, 0) > 0) SendAll(fd, "221 Goodbye.\r\n");
}

FtpOptions Options(const std::string& host, int port) {
    FtpOptions options;
    options.host = host;
    options.port = port;
    options.connectTimeout = std::chrono::seconds(60);
    return options;
}

TEST(FtpProbe, ReachesAServerAtAnIpv6Address) {
    Peer peer(true);
    if (peer.Port() == 0) GTEST_SKIP() << "no IPv6 loopback address here";
    peer.Serve(Greet);
    FtpClient client;
    EXPECT_TRUE(client.Probe(Options("::1", peer.Port()))) << client.LastReply();
    EXPECT_EQ(client.LastReplyCode(), 220);
    EXPECT_EQ(client.LastConnectError(), FtpClient::ConnectError::None);
}

// A peer whose greeting goes on for 4 MB of "220-" lines before it ends:
// the probe stops reading it near the size libcurl stops at, and the
// greeting does not count.
TEST(FtpProbe, AGreetingThatDoesNotEndIsNotReadWithoutBound) {
    Peer peer(false);
    ASSERT_GT(peer.Port(), 0);
    peer.Serve([](int fd) {
        const std::string lines = [] {
            std::string chunk;
            while (chunk.size() < 64 * 1024) chunk += "220-Welcome, and welcome again.\r\n";
            return chunk;
        }();
        for (std::size_t sent = 0; sent < 4 * 1024 * 1024; sent += lines.size())
            if (!SendAll(fd, lines)) return;  // the client gave up
        SendAll(fd, "220 Ready at last.\r\n");
    });
    FtpClient client;
    EXPECT_FALSE(client.Probe(Options("127.0.0.1", peer.Port())));
    EXPECT_LT(client.LastReply().size(), 1024u);
    EXPECT_EQ(client.LastConnectError(), FtpClient::ConnectError::Unreachable);
}

// Signals arriving while the probe waits for the connection and the
// greeting interrupt its waits; it goes on waiting.
TEST(FtpProbe, SignalsWhileWaitingAreNotTakenForNoServer) {
    struct sigaction quiet {};
    quiet.sa_handler = [](int) {};
    sigemptyset(&quiet.sa_mask);
    quiet.sa_flags = 0;  // no restart: the waits see EINTR
    struct sigaction before {};
    ASSERT_EQ(sigaction(SIGUSR2, &quiet, &before), 0);

    Peer peer(false);
    ASSERT_GT(peer.Port(), 0);
    const pthread_t prober = pthread_self();
    std::atomic<bool> signalled{false};
    peer.Serve([&](int fd) {
        // The greeting waits until the prober has taken signals in its wait.
        for (int i = 0; i < 20; ++i) {
            pthread_kill(prober, SIGUSR2);
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        signalled = true;
        Greet(fd);
    });
    FtpClient client;
    const bool reached = client.Probe(Options("127.0.0.1", peer.Port()));
    peer.Join();  // every signal taken before the handler goes
    sigaction(SIGUSR2, &before, nullptr);
    EXPECT_TRUE(signalled);
    EXPECT_TRUE(reached) << client.LastReply();
    EXPECT_EQ(client.LastReplyCode(), 220);
}

}  // namespace
}  // namespace pallix
