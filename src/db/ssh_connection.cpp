#include "db/ssh_connection.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <libssh/callbacks.h>
#include <libssh/libssh.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <openssl/evp.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cerrno>
#include <cstring>
#include <list>
#include <mutex>
#include <thread>
#include <vector>

#include "db/import_settings.h"
#include "log/log.h"
#include "platform/error.h"
#include "platform/uni_connection.h"

namespace pelmora {

namespace {

constexpr const char* kPortErrorText = "Can not use SSH tunneling: bing listen port error.";
constexpr const char* kKeyStorageName = "ssh_known_hosts";
constexpr long kConnectTimeoutSeconds = 15;  // also the limit for opening a channel
constexpr size_t kChunk = 32 * 1024;

std::mutex gDefaultConfirmLock;
TSSHConfirmHostKey gDefaultConfirm;

TSSHConfirmHostKey DefaultConfirm() {
  std::lock_guard<std::mutex> lock(gDefaultConfirmLock);
  return gDefaultConfirm;
}

TLogger* Log() { return TLog::GetLogger(); }

class UniqueFd {
public:
  UniqueFd() = default;
  explicit UniqueFd(int fd) : fd_(fd) {}
  ~UniqueFd() { Reset(); }
  UniqueFd(UniqueFd&& other) noexcept : fd_(other.Release()) {}
  UniqueFd& operator=(UniqueFd&& other) noexcept {
    if (this != &other) {
      Reset();
      fd_ = other.Release();
    }
    return *this;
  }
  int Get() const { return fd_; }
  int Release() {
    int fd = fd_;
    fd_ = -1;
    return fd;
  }
  void Reset() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }

private:
  int fd_ = -1;
};

struct SessionFree {
  void operator()(ssh_session s) const { ssh_free(s); }
};
using SessionPtr = std::unique_ptr<ssh_session_struct, SessionFree>;

struct KeyFree {
  void operator()(ssh_key k) const { ssh_key_free(k); }
};
using KeyPtr = std::unique_ptr<ssh_key_struct, KeyFree>;

std::string SessionError(ssh_session session) {
  const char* text = ssh_get_error(session);
  return text && *text ? text : "unknown SSH error";
}

std::string ErrnoText(int err) { return std::strerror(err); }

// Binds and listens on 127.0.0.1:port. The bind itself is the "in use" test, and the socket that
// passed it is kept, so no other program can take the port between the test and the listening.
UniqueFd ListenOnLoopback(int port) {
  if (port < 0 || port > 65535) return UniqueFd();
  UniqueFd fd(::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
  if (fd.Get() < 0) throw EPelmoraError("Can not create a socket: " + ErrnoText(errno));
  // Lets a reopened tunnel take its old port while forwarded connections linger in TIME_WAIT;
  // Linux still refuses the bind while any socket listens on the port.
  int one = 1;
  ::setsockopt(fd.Get(), SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(static_cast<uint16_t>(port));
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::bind(fd.Get(), reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) return UniqueFd();
  if (::listen(fd.Get(), SOMAXCONN) != 0) return UniqueFd();
  return fd;
}

// The same limits as a PostgreSQL connection's for the SSH server's socket.
void SetServerTimeout(int fd, int seconds) {
  if (fd < 0) return;
  const TKeepAliveTimes t = KeepAliveTimesFor(seconds);
  const int on = 1;
  const unsigned int userTimeout = static_cast<unsigned int>(t.UserTimeoutMs);
  ::setsockopt(fd, SOL_SOCKET, SO_KEEPALIVE, &on, sizeof on);
  ::setsockopt(fd, IPPROTO_TCP, TCP_KEEPIDLE, &t.IdleSeconds, sizeof t.IdleSeconds);
  ::setsockopt(fd, IPPROTO_TCP, TCP_KEEPINTVL, &t.IntervalSeconds, sizeof t.IntervalSeconds);
  ::setsockopt(fd, IPPROTO_TCP, TCP_KEEPCNT, &t.Count, sizeof t.Count);
  ::setsockopt(fd, IPPROTO_TCP, TCP_USER_TIMEOUT, &userTimeout, sizeof userTimeout);
}

int BoundPort(int fd) {
  sockaddr_in addr{};
  socklen_t len = sizeof addr;
  if (::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) != 0) return -1;
  return ntohs(addr.sin_port);
}

// Reads one SSH wire-format string (uint32 length + bytes) from blob at pos.
bool ReadWireString(const std::vector<unsigned char>& blob, size_t& pos, size_t& start, size_t& len) {
  if (pos + 4 > blob.size()) return false;
  len = (size_t(blob[pos]) << 24) | (size_t(blob[pos + 1]) << 16) | (size_t(blob[pos + 2]) << 8) |
        size_t(blob[pos + 3]);
  pos += 4;
  if (len > blob.size() - pos) return false;
  start = pos;
  pos += len;
  return true;
}

int MpintBits(const std::vector<unsigned char>& blob, size_t start, size_t len) {
  while (len > 0 && blob[start] == 0) {
    ++start;
    --len;
  }
  if (len == 0) return 0;
  int bits = static_cast<int>((len - 1) * 8);
  for (unsigned char top = blob[start]; top; top >>= 1) ++bits;
  return bits;
}

std::vector<unsigned char> DecodeBase64(const std::string& text) {
  std::vector<unsigned char> out(3 * (text.size() / 4) + 3);
  int n = EVP_DecodeBlock(out.data(), reinterpret_cast<const unsigned char*>(text.data()),
                          static_cast<int>(text.size()));
  if (n < 0) return {};
  // EVP_DecodeBlock counts the '=' padding as zero bytes.
  size_t pad = 0;
  for (size_t i = text.size(); i > 0 && text[i - 1] == '=' && pad < 2; --i) ++pad;
  out.resize(static_cast<size_t>(n) - pad);
  return out;
}

// Bits of the first mpint after the type name: the modulus n of RSA ("ssh-rsa", e, n) is the
// second, the prime p of DSA ("ssh-dss", p, q, g, y) the first.
int ModulusBits(ssh_key key, int mpintIndex) {
  char* b64 = nullptr;
  if (ssh_pki_export_pubkey_base64(key, &b64) != SSH_OK || !b64) return 0;
  std::string text(b64);
  ssh_string_free_char(b64);
  std::vector<unsigned char> blob = DecodeBase64(text);
  size_t pos = 0, start = 0, len = 0;
  if (!ReadWireString(blob, pos, start, len)) return 0;  // key type name
  for (int i = 0; i < mpintIndex; ++i)
    if (!ReadWireString(blob, pos, start, len)) return 0;
  if (!ReadWireString(blob, pos, start, len)) return 0;
  return MpintBits(blob, start, len);
}

// One client connection accepted on the local port and the channel that carries it.
struct TForward {
  UniqueFd client;
  int originPort = 0;
  ssh_channel channel = nullptr;
  ssh_channel_callbacks_struct callbacks{};
  bool opened = false;      // the server confirmed the channel
  std::string toChannel;    // read from the client, not yet taken by the channel
  std::string toClient;     // read from the channel, not yet taken by the client socket
  bool clientEof = false;   // the client sent its last byte
  bool eofSent = false;     // that end was passed on to the channel
  bool channelEof = false;  // the far side sent its last byte
  bool clientShut = false;  // that end was passed on to the client
  bool hangUp = false;      // the client socket is closed both ways: poll reports it for ever
  bool finished = false;
  std::chrono::steady_clock::time_point started = std::chrono::steady_clock::now();

  ~TForward() {
    if (channel) {
      // libssh may keep a freed channel until the server confirms the close; it must not call
      // back into this object after it is gone.
      ssh_remove_channel_callbacks(channel, &callbacks);
      if (ssh_channel_is_open(channel)) ssh_channel_close(channel);
      ssh_channel_free(channel);
    }
  }
};

}  // namespace

// An open tunnel: the session, the listening socket and, once started, the forwarding thread that
// owns both until it ends.
struct TSSHConnection::TTunnel {
  SessionPtr session;
  UniqueFd listener;
  UniqueFd wake;  // eventfd that tells the thread to stop
  std::string destHost;
  int destPort = 0;
  int localPort = 0;
  std::thread thread;
  std::atomic<bool> alive{false};
  bool activity = false;  // set by channel callbacks: libssh buffered something for a channel
  std::list<TForward> forwards;
  ssh_event event = nullptr;  // the session's socket, for ProcessSessionPackets
  // The loggers are not made for several threads: the forwarding thread queues its messages and
  // the caller's thread writes them (IsActive, Close).
  std::mutex reportLock;
  std::vector<std::string> reports;

  ~TTunnel() { Stop(); }
  void Report(std::string text) {
    std::lock_guard<std::mutex> lock(reportLock);
    reports.push_back(std::move(text));
  }
  void FlushReports() {
    std::vector<std::string> texts;
    {
      std::lock_guard<std::mutex> lock(reportLock);
      texts.swap(reports);
    }
    for (const std::string& text : texts) Log()->Error(text);
  }

  void Run();
  void AcceptClients();
  void StartChannel(TForward& fwd);
  void Pump(TForward& fwd);
  bool SessionBroken();
  void ProcessSessionPackets();
  void ReleaseEvent() {
    if (event) {
      ssh_event_remove_session(event, session.get());
      ssh_event_free(event);
      event = nullptr;
    }
  }

  void Stop() {
    if (thread.joinable()) {
      uint64_t one = 1;
      ssize_t ignored = ::write(wake.Get(), &one, sizeof one);
      (void)ignored;
      thread.join();
    }
    alive = false;
    forwards.clear();
    listener.Reset();
    ReleaseEvent();
    if (session) {
      if (ssh_is_connected(session.get())) ssh_disconnect(session.get());
      session.reset();
    }
  }
};

namespace {

int OnChannelData(ssh_session, ssh_channel, void*, uint32_t, int, void* userdata) {
  *static_cast<bool*>(userdata) = true;
  return 0;  // leave the data in the channel's buffer; Pump reads it
}
void OnChannelEvent(ssh_session, ssh_channel, void* userdata) { *static_cast<bool*>(userdata) = true; }
int OnChannelWritable(ssh_session, ssh_channel, uint32_t, void* userdata) {
  *static_cast<bool*>(userdata) = true;
  return 0;
}

}  // namespace

bool TSSHConnection::TTunnel::SessionBroken() {
  ssh_session s = session.get();
  return !ssh_is_connected(s) || (ssh_get_status(s) & (SSH_CLOSED | SSH_CLOSED_ERROR)) != 0;
}

// Lets libssh read and dispatch what arrived on the session socket (window adjustments, channel
// data, keep-alive and global requests, a disconnect) and send what it has queued, without waiting.
// ssh_blocking_flush cannot serve: it does nothing while libssh's output is empty, and a readable
// socket left unread would keep poll() returning at once. The event holds only the session.
void TSSHConnection::TTunnel::ProcessSessionPackets() { ssh_event_dopoll(event, 0); }

void TSSHConnection::TTunnel::AcceptClients() {
  for (;;) {
    int fd = ::accept4(listener.Get(), nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (fd < 0) {
      if (errno == EINTR || errno == ECONNABORTED) continue;
      if (errno != EAGAIN && errno != EWOULDBLOCK)
        Report("SSH tunnel: accept on port " + std::to_string(localPort) + " failed: " + ErrnoText(errno));
      return;
    }
    int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    TForward& fwd = forwards.emplace_back();
    fwd.client = UniqueFd(fd);
    sockaddr_in peer{};
    socklen_t len = sizeof peer;
    if (::getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &len) == 0) fwd.originPort = ntohs(peer.sin_port);
    fwd.channel = ssh_channel_new(session.get());
    if (!fwd.channel) {
      Report("SSH tunnel: can not create a channel: " + SessionError(session.get()));
      fwd.finished = true;
      continue;
    }
    ssh_callbacks_init(&fwd.callbacks);
    fwd.callbacks.userdata = &activity;
    fwd.callbacks.channel_data_function = OnChannelData;
    fwd.callbacks.channel_eof_function = OnChannelEvent;
    fwd.callbacks.channel_close_function = OnChannelEvent;
    fwd.callbacks.channel_write_wontblock_function = OnChannelWritable;
    ssh_set_channel_callbacks(fwd.channel, &fwd.callbacks);
    StartChannel(fwd);
  }
}

// Opens (or goes on opening: the session is non-blocking) the direct-tcpip channel of a client.
void TSSHConnection::TTunnel::StartChannel(TForward& fwd) {
  if (std::chrono::steady_clock::now() - fwd.started > std::chrono::seconds(kConnectTimeoutSeconds)) {
    Report("SSH tunnel: forwarding to " + destHost + ":" + std::to_string(destPort) +
                 " timed out");
    fwd.finished = true;
    return;
  }
  int rc = ssh_channel_open_forward(fwd.channel, destHost.c_str(), destPort, "127.0.0.1", fwd.originPort);
  if (rc == SSH_OK) {
    fwd.opened = true;
    activity = true;
  } else if (rc == SSH_ERROR) {
    Report("SSH tunnel: forwarding to " + destHost + ":" + std::to_string(destPort) +
                 " failed: " + SessionError(session.get()));
    fwd.finished = true;
  }
}

// Moves what can be moved between a client socket and its channel without blocking.
void TSSHConnection::TTunnel::Pump(TForward& fwd) {
  char buf[kChunk];
  int fd = fwd.client.Get();

  // Client to channel, no more than the channel's window takes.
  for (;;) {
    if (fwd.toChannel.empty() && !fwd.clientEof) {
      size_t room = std::min<size_t>(kChunk, ssh_channel_window_size(fwd.channel));
      if (room == 0) break;
      ssize_t n = ::recv(fd, buf, room, 0);
      if (n > 0) {
        fwd.toChannel.assign(buf, static_cast<size_t>(n));
      } else if (n == 0) {
        fwd.clientEof = true;
      } else if (errno == EINTR) {
        continue;
      } else if (errno == EAGAIN || errno == EWOULDBLOCK) {
        break;
      } else {
        fwd.finished = true;
        return;
      }
    }
    if (fwd.toChannel.empty()) break;
    int written = ssh_channel_write(fwd.channel, fwd.toChannel.data(), static_cast<uint32_t>(fwd.toChannel.size()));
    if (written == SSH_ERROR) {
      fwd.finished = true;
      return;
    }
    if (written <= 0) break;
    fwd.toChannel.erase(0, static_cast<size_t>(written));
    if (!fwd.toChannel.empty()) break;  // window full; a window adjust wakes us
  }
  if (fwd.clientEof && fwd.toChannel.empty() && !fwd.eofSent) {
    if (ssh_channel_send_eof(fwd.channel) == SSH_ERROR) {
      fwd.finished = true;
      return;
    }
    fwd.eofSent = true;
  }

  // Channel to client. libssh may already hold data read from the session socket, so the channel
  // is read on every turn, not only when the socket polled readable.
  for (;;) {
    if (!fwd.toClient.empty()) {
      ssize_t n = ::send(fd, fwd.toClient.data(), fwd.toClient.size(), MSG_NOSIGNAL);
      if (n > 0) {
        fwd.toClient.erase(0, static_cast<size_t>(n));
        if (!fwd.toClient.empty()) break;
      } else if (n < 0 && errno == EINTR) {
        continue;
      } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
        break;
      } else {
        fwd.finished = true;
        return;
      }
    }
    if (fwd.channelEof) break;
    int n = ssh_channel_read_nonblocking(fwd.channel, buf, sizeof buf, 0);
    if (n > 0) {
      fwd.toClient.assign(buf, static_cast<size_t>(n));
    } else if (n == SSH_EOF || (n == 0 && ssh_channel_is_eof(fwd.channel))) {
      fwd.channelEof = true;
    } else if (n == SSH_ERROR) {
      fwd.finished = true;
      return;
    } else {
      break;
    }
  }
  if (fwd.channelEof && fwd.toClient.empty() && !fwd.clientShut) {
    ::shutdown(fd, SHUT_WR);
    fwd.clientShut = true;
  }

  if ((fwd.clientShut && fwd.eofSent) || (fwd.toClient.empty() && ssh_channel_is_closed(fwd.channel)))
    fwd.finished = true;
}

void TSSHConnection::TTunnel::Run() {
  std::vector<pollfd> fds;
  std::vector<TForward*> polled;
  bool stopping = false;
  while (!stopping) {
    if (SessionBroken()) {
      Report("SSH tunnel on port " + std::to_string(localPort) +
                   ": the connection to the SSH server was lost");
      break;
    }
    fds.clear();
    polled.clear();
    bool opening = false;
    fds.push_back({wake.Get(), POLLIN, 0});
    fds.push_back({listener.Get(), POLLIN, 0});
    short sessionEvents = POLLIN;
    if (ssh_get_poll_flags(session.get()) & SSH_WRITE_PENDING) sessionEvents |= POLLOUT;
    fds.push_back({ssh_get_fd(session.get()), sessionEvents, 0});
    for (TForward& fwd : forwards) {
      short events = 0;
      if (fwd.opened && !fwd.clientEof && fwd.toChannel.empty() && ssh_channel_window_size(fwd.channel) > 0)
        events |= POLLIN;
      if (!fwd.toClient.empty()) events |= POLLOUT;
      fds.push_back({fwd.hangUp ? -1 : fwd.client.Get(), events, 0});
      if (!fwd.opened) opening = true;
      polled.push_back(&fwd);
    }
    // A channel still opening is retried at least once a second so its time limit is checked.
    int timeout = activity ? 0 : opening ? 1000 : -1;
    activity = false;
    int rc = ::poll(fds.data(), fds.size(), timeout);
    if (rc < 0 && errno != EINTR) {
      Report("SSH tunnel: poll failed: " + ErrnoText(errno));
      break;
    }
    if (fds[0].revents) stopping = true;

    ProcessSessionPackets();

    for (size_t i = 0; i < polled.size(); ++i) {
      short revents = fds[i + 3].revents;
      // A reset client can take nothing more. A closed one may still have unread bytes: Pump
      // reads them and sees the end; it is only left out of the poll set from now on.
      if (revents & (POLLERR | POLLNVAL)) polled[i]->finished = true;
      if (revents & POLLHUP) polled[i]->hangUp = true;
    }
    for (TForward& fwd : forwards) {
      if (fwd.finished) continue;
      if (!fwd.opened) StartChannel(fwd);
      if (fwd.opened && !fwd.finished) Pump(fwd);
    }
    forwards.remove_if([](const TForward& fwd) { return fwd.finished; });
    if (fds[1].revents & POLLIN) AcceptClients();
  }
  // Frees every channel and client socket here, on the thread that owns the session.
  forwards.clear();
  listener.Reset();
  ReleaseEvent();
  alive = false;
}

TSSHConnection::TSSHConnection() : keyStorageFile_(AppDataDir("Pelmora") + kKeyStorageName) {}

TSSHConnection::TSSHConnection(std::string host, int port, std::string userName, std::string password)
    : TSSHConnection() {
  SSHHost = std::move(host);
  SSHPort = port;
  SSHUserName = std::move(userName);
  SSHPassword = std::move(password);
}

TSSHConnection::~TSSHConnection() { Close(); }

void TSSHConnection::SetDefaultConfirmHostKey(TSSHConfirmHostKey confirm) {
  std::lock_guard<std::mutex> lock(gDefaultConfirmLock);
  gDefaultConfirm = std::move(confirm);
}

std::string TSSHConnection::HostKeyQuestion(const std::string& fingerprint, int keyBits) {
  return "The authenticity of server can not be verified.\r\n"
         "Fingerprint for the key received from server: " +
         fingerprint + ".\r\nKey length: " + std::to_string(keyBits) +
         " bits.\r\nAre you sure you want to continue connecting?";
}

bool TSSHConnection::IsActive() const {
  if (!tunnel_) return false;
  tunnel_->FlushReports();
  return tunnel_->alive;
}

void TSSHConnection::Close() {
  if (!tunnel_) return;
  tunnel_->Stop();
  tunnel_->FlushReports();
  tunnel_.reset();
  Log()->Debug("SSH tunnel closed");
}

namespace {

std::string ServerName(const std::string& host, int port) { return host + ":" + std::to_string(port); }

// Checks the server key against the key storage; an unknown key is put to `confirm` and stored
// when accepted. A stored key that differs is refused: libssh's comparison decides.
void VerifyServerKey(ssh_session session, const std::string& server, const std::string& keyFile,
                     const TSSHConfirmHostKey& confirm) {
  ssh_key raw = nullptr;
  if (ssh_get_server_publickey(session, &raw) != SSH_OK)
    throw EPelmoraError("Can not get the key of SSH server " + server + ": " + SessionError(session));
  KeyPtr key(raw);
  unsigned char* hash = nullptr;
  size_t hashLen = 0;
  std::string fingerprint;
  if (ssh_get_publickey_hash(key.get(), SSH_PUBLICKEY_HASH_SHA256, &hash, &hashLen) == SSH_OK) {
    char* text = ssh_get_fingerprint_hash(SSH_PUBLICKEY_HASH_SHA256, hash, hashLen);
    if (text) fingerprint = text;
    ssh_string_free_char(text);
    ssh_clean_pubkey_hash(&hash);
  }

  switch (ssh_session_is_known_server(session)) {
    case SSH_KNOWN_HOSTS_OK:
      return;
    case SSH_KNOWN_HOSTS_CHANGED:
      throw EPelmoraError("The key of SSH server " + server + " (" + fingerprint +
                          ") differs from the key stored for it in \"" + keyFile +
                          "\". Someone may be intercepting the connection; it was refused. If the "
                          "server's key was replaced, remove its old line from that file.");
    case SSH_KNOWN_HOSTS_OTHER:
      throw EPelmoraError("SSH server " + server + " sent a key of another type (" + fingerprint +
                          ") than the one stored for it in \"" + keyFile +
                          "\". Someone may be intercepting the connection; it was refused.");
    case SSH_KNOWN_HOSTS_UNKNOWN:
    case SSH_KNOWN_HOSTS_NOT_FOUND:
      break;
    case SSH_KNOWN_HOSTS_ERROR:
    default:
      throw EPelmoraError("Can not check the key of SSH server " + server + ": " + SessionError(session));
  }

  if (!confirm)
    throw EPelmoraError("The authenticity of SSH server " + server +
                        " can not be verified: its key (" + fingerprint +
                        ") is not stored and there is no one to confirm it. Connect once from the "
                        "program window and accept the key; it is then kept in \"" + keyFile + "\".");
  if (!confirm(TSSHConnection::HostKeyQuestion(fingerprint, SSHKeyLengthBits(key.get()))))
    throw EPelmoraError("The key of SSH server " + server + " was not accepted.");
  if (ssh_session_update_known_hosts(session) != SSH_OK)
    throw EPelmoraError("Can not store the key of SSH server " + server + " in \"" + keyFile +
                        "\": " + SessionError(session));
  Log()->Info("SSH server key of " + server + " stored: " + fingerprint);
}

// Keyboard-interactive login that answers every hidden prompt with the password: servers that
// check passwords through PAM often offer only this method.
int PasswordByKeyboard(ssh_session session, const std::string& password) {
  int rc = ssh_userauth_kbdint(session, nullptr, nullptr);
  for (int round = 0; rc == SSH_AUTH_INFO && round < 8; ++round) {
    int prompts = ssh_userauth_kbdint_getnprompts(session);
    for (int i = 0; i < prompts; ++i) {
      char echo = 0;
      ssh_userauth_kbdint_getprompt(session, static_cast<unsigned>(i), &echo);
      ssh_userauth_kbdint_setanswer(session, static_cast<unsigned>(i), echo ? "" : password.c_str());
    }
    rc = ssh_userauth_kbdint(session, nullptr, nullptr);
  }
  return rc;
}

void Authenticate(ssh_session session, const std::string& server, const std::string& user,
                  const std::string& authKind, const std::string& password) {
  int rc;
  if (authKind == "Password") {
    rc = ssh_userauth_password(session, nullptr, password.c_str());
    if (rc == SSH_AUTH_DENIED && (ssh_userauth_list(session, nullptr) & SSH_AUTH_METHOD_INTERACTIVE))
      rc = PasswordByKeyboard(session, password);
  } else {
    rc = ssh_userauth_publickey_auto(session, nullptr, nullptr);
  }
  if (rc == SSH_AUTH_SUCCESS) return;
  std::string reason = rc == SSH_AUTH_ERROR ? SessionError(session) : "access denied";
  throw EPelmoraError("SSH authentication of user \"" + user + "\" at " + server + " failed: " + reason);
}

}  // namespace

void TSSHConnection::Open() {
  Close();  // a tunnel opened before goes first, as a reconnect expects
  const std::string server = ServerName(SSHHost, SSHPort);
  if (SSHHost.empty()) throw EPelmoraError("Can not open the SSH tunnel: no SSH server host is set.");
  if (DestPort <= 0 || DestPort > 65535)
    throw EPelmoraError("Can not open the SSH tunnel: the destination port " + std::to_string(DestPort) +
                        " is not valid.");

  auto tunnel = std::make_unique<TTunnel>();
  tunnel->session.reset(ssh_new());
  ssh_session s = tunnel->session.get();
  if (!s) throw EPelmoraError("Can not create an SSH session.");
  long timeout = kConnectTimeoutSeconds;
  int port = SSHPort;
  int noConfig = 0;
  // The key storage is this program's own file; the user's ssh configuration and the system-wide
  // known hosts must not change where we connect or which keys count as known.
  if (ssh_options_set(s, SSH_OPTIONS_PROCESS_CONFIG, &noConfig) != SSH_OK ||
      ssh_options_set(s, SSH_OPTIONS_HOST, SSHHost.c_str()) != SSH_OK ||
      (port > 0 && ssh_options_set(s, SSH_OPTIONS_PORT, &port) != SSH_OK) ||
      (!SSHUserName.empty() && ssh_options_set(s, SSH_OPTIONS_USER, SSHUserName.c_str()) != SSH_OK) ||
      ssh_options_set(s, SSH_OPTIONS_KNOWNHOSTS, keyStorageFile_.c_str()) != SSH_OK ||
      ssh_options_set(s, SSH_OPTIONS_GLOBAL_KNOWNHOSTS, "/dev/null") != SSH_OK ||
      ssh_options_set(s, SSH_OPTIONS_TIMEOUT, &timeout) != SSH_OK)
    throw EPelmoraError("Can not set up the SSH session for " + server + ": " + SessionError(s));

  if (ssh_connect(s) != SSH_OK)
    throw EPelmoraError("Can not connect to SSH server " + server + ": " + SessionError(s));
  // The database connection runs over the loopback, whose own keep-alives never fail: a vanished
  // SSH server is found on this socket, and the tunnel then closes its clients, so the database
  // connection learns of it at once.
  SetServerTimeout(ssh_get_fd(s), TDBImportSettings::ServerTimeoutSeconds());
  TSSHConfirmHostKey confirm = OnConfirmHostKey ? OnConfirmHostKey : DefaultConfirm();
  try {
    VerifyServerKey(s, server, keyStorageFile_, confirm);
    Authenticate(s, server, SSHUserName, AuthKind, SSHPassword);
  } catch (...) {
    ssh_disconnect(s);
    throw;
  }

  UniqueFd listener;
  for (int i = 0; i < PortSearchCount; ++i) {
    listener = ListenOnLoopback(LocalPort + i);
    if (listener.Get() >= 0) break;
  }
  if (listener.Get() < 0) {
    ssh_disconnect(s);
    throw EPelmoraError(kPortErrorText);
  }
  tunnel->listener = std::move(listener);
  tunnel->localPort = BoundPort(tunnel->listener.Get());
  tunnel->wake = UniqueFd(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
  if (tunnel->wake.Get() < 0) {
    ssh_disconnect(s);
    throw EPelmoraError("Can not open the SSH tunnel: " + ErrnoText(errno));
  }
  tunnel->destHost = DestHost.empty() ? SSHHost : DestHost;
  tunnel->destPort = DestPort;

  tunnel->event = ssh_event_new();
  if (!tunnel->event || ssh_event_add_session(tunnel->event, s) != SSH_OK) {
    tunnel->ReleaseEvent();
    ssh_disconnect(s);
    throw EPelmoraError("Can not open the SSH tunnel: can not watch the SSH session.");
  }

  // From here on only the forwarding thread touches the session.
  ssh_set_blocking(s, 0);
  tunnel->alive = true;
  TTunnel* t = tunnel.get();
  tunnel->thread = std::thread([t] { t->Run(); });
  tunnel_ = std::move(tunnel);
  LocalPort = tunnel_->localPort;
  Log()->Debug("SSH tunnel open: 127.0.0.1:" + std::to_string(LocalPort) + " -> " + tunnel_->destHost + ":" +
               std::to_string(DestPort) + " through " + SSHUserName + "@" + server);
}

int SSHKeyLengthBits(ssh_key_struct* key) {
  if (!key) return 0;
  switch (ssh_key_type(key)) {
    case SSH_KEYTYPE_ED25519:
    case SSH_KEYTYPE_ED25519_CERT01:
    case SSH_KEYTYPE_SK_ED25519:
    case SSH_KEYTYPE_SK_ED25519_CERT01:
    case SSH_KEYTYPE_ECDSA_P256:
    case SSH_KEYTYPE_ECDSA_P256_CERT01:
    case SSH_KEYTYPE_SK_ECDSA:
    case SSH_KEYTYPE_SK_ECDSA_CERT01:
      return 256;
    case SSH_KEYTYPE_ECDSA_P384:
    case SSH_KEYTYPE_ECDSA_P384_CERT01:
      return 384;
    case SSH_KEYTYPE_ECDSA_P521:
    case SSH_KEYTYPE_ECDSA_P521_CERT01:
      return 521;
    case SSH_KEYTYPE_RSA:
      return ModulusBits(key, 1);
    case SSH_KEYTYPE_DSS:
      return ModulusBits(key, 0);
    default:
      return 0;
  }
}

}  // namespace pelmora
