#pragma once
// A TCP proxy on 127.0.0.1 in front of a real server that can be frozen: it then keeps every
// connection open and stops moving bytes, as a server whose process was stopped does (its host's
// kernel still accepts what is sent, nothing comes back). Lets a test freeze "the server" without
// touching the shared test server.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace pelmora::test {

class TFreezableProxy {
public:
  TFreezableProxy(const std::string& host, int port) {
    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    if (::bind(listener_, reinterpret_cast<sockaddr*>(&addr), len) != 0 || ::listen(listener_, 16) != 0 ||
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&addr), &len) != 0)
      throw std::runtime_error("proxy: cannot listen");
    port_ = ntohs(addr.sin_port);
    target_.sin_family = AF_INET;
    target_.sin_port = htons(static_cast<uint16_t>(port));
    ::inet_pton(AF_INET, host.c_str(), &target_.sin_addr);
    thread_ = std::thread([this] { Run(); });
  }
  ~TFreezableProxy() {
    stop_ = true;
    thread_.join();
    for (int fd : fds_) ::close(fd);
    ::close(listener_);
  }
  TFreezableProxy(const TFreezableProxy&) = delete;
  TFreezableProxy& operator=(const TFreezableProxy&) = delete;

  int Port() const { return port_; }
  // From now on nothing moves in either direction; the connections stay open.
  void Freeze() { frozen_ = true; }

private:
  void Run() {
    while (!stop_) {
      std::vector<pollfd> p{{listener_, POLLIN, 0}};
      if (!frozen_)
        for (size_t k = 0; k < fds_.size(); ++k) p.push_back({ended_[k] ? -1 : fds_[k], POLLIN, 0});
      if (::poll(p.data(), p.size(), 50) <= 0) continue;
      if (p[0].revents & POLLIN) Accept();
      for (size_t i = 1; i < p.size() && !frozen_; ++i) {
        if (!(p[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
        const size_t k = i - 1;
        const int from = fds_[k], to = fds_[k ^ 1];  // pairs: client, server
        char buf[65536];
        ssize_t n = ::recv(from, buf, sizeof buf, 0);
        if (n <= 0) {
          ::shutdown(to, SHUT_WR);
          ended_[k] = true;
          continue;
        }
        for (ssize_t done = 0; done < n;) {
          ssize_t w = ::send(to, buf + done, size_t(n - done), MSG_NOSIGNAL);
          if (w <= 0) break;
          done += w;
        }
      }
    }
  }
  void Accept() {
    int client = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
    if (client < 0) return;
    int server = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (::connect(server, reinterpret_cast<const sockaddr*>(&target_), sizeof target_) != 0) {
      ::close(client);
      ::close(server);
      return;
    }
    fds_.push_back(client);
    fds_.push_back(server);
    ended_.resize(fds_.size(), false);
  }

  int listener_ = -1;
  int port_ = 0;
  sockaddr_in target_{};
  std::vector<int> fds_;
  std::vector<bool> ended_;
  std::thread thread_;
  std::atomic<bool> stop_{false}, frozen_{false};
};

}  // namespace pelmora::test
