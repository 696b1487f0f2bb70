// The SSH tunnel against a real sshd on loopback (scripts/sshd_test_server.sh) and the private
// PostgreSQL server: key storage and the confirmation question, authentication errors, the local
// port search, and PostgreSQL sessions carried through the tunnel, several at once.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <libpq-fe.h>
#include <libssh/libssh.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <memory>
#include <random>
#include <stdexcept>
#include <thread>
#include <vector>

#include "db/ssh_connection.h"
#include "log/log.h"
#include "platform/error.h"
#include "support/test_support.h"

namespace pelmora {
namespace {

namespace fs = std::filesystem;
using test::PgConfig;
using test::ReadFileText;
using test::TempDir;
using test::WriteFileText;

struct SshTestConfig {
  std::string host, user, password, dir;
  int port = 0;
  int keyboardPort = 0;  // an sshd taking passwords only by keyboard-interactive login
};

// The private sshd's address; fails loudly (never skips) when scripts/test.sh did not set it.
const SshTestConfig& SshConfig() {
  static const SshTestConfig config = [] {
    auto env = [](const char* name) {
      const char* v = std::getenv(name);
      if (!v || !*v)
        throw std::runtime_error(std::string("The private sshd is not configured (") + name +
                                 " is missing): run the tests through scripts/test.sh or "
                                 "eval \"$(bash scripts/sshd_test_server.sh env)\"");
      return std::string(v);
    };
    SshTestConfig c;
    c.host = env("PELMORA_TEST_SSHHOST");
    c.port = std::stoi(env("PELMORA_TEST_SSHPORT"));
    c.keyboardPort = std::stoi(env("PELMORA_TEST_SSHPORT_KBDINT"));
    c.user = env("PELMORA_TEST_SSHUSER");
    c.password = env("PELMORA_TEST_SSHPASSWORD");
    c.dir = env("PELMORA_TEST_SSHDIR");
    return c;
  }();
  return config;
}

int PgPort() { return std::stoi(PgConfig().port); }

// A tunnel to the test PostgreSQL server that accepts any server key.
std::unique_ptr<TSSHConnection> MakeTunnel() {
  const SshTestConfig& c = SshConfig();
  auto t = std::make_unique<TSSHConnection>(c.host, c.port, c.user, c.password);
  t->DestPort = PgPort();
  t->OnConfirmHostKey = [](const std::string&) { return true; };
  return t;
}

struct PgConnFree {
  void operator()(PGconn* c) const { PQfinish(c); }
};
using PgConn = std::unique_ptr<PGconn, PgConnFree>;

PgConn ConnectThrough(int localPort) {
  const test::PgTestConfig& pg = PgConfig();
  std::string info = "host=127.0.0.1 port=" + std::to_string(localPort) + " user=" + pg.user +
                     " password=" + pg.password + " dbname=" + pg.database + " connect_timeout=10";
  return PgConn(PQconnectdb(info.c_str()));
}

// First value of a one-parameter query (parameter may be null); throws on failure.
std::string Query(PGconn* conn, const std::string& sql, const std::string* param = nullptr) {
  const char* values[1] = {param ? param->c_str() : nullptr};
  PGresult* r = PQexecParams(conn, sql.c_str(), param ? 1 : 0, nullptr, param ? values : nullptr, nullptr,
                             nullptr, 0);
  std::unique_ptr<PGresult, void (*)(PGresult*)> res(r, PQclear);
  if (PQresultStatus(r) != PGRES_TUPLES_OK) throw std::runtime_error(PQerrorMessage(conn));
  return PQgetvalue(r, 0, 0);
}

std::string OpenError(TSSHConnection& t) {
  try {
    t.Open();
  } catch (const EPelmoraError& e) {
    return e.what();
  }
  return "";
}

// Holds 127.0.0.1:port listening, as another program would.
int HoldPort(int port) {
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  int one = 1;  // closed tunnel connections in TIME_WAIT do not make a port busy
  ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(static_cast<uint16_t>(port));
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(fd, 1) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

bool PortFree(int port) {
  int fd = HoldPort(port);
  if (fd < 0) return false;
  ::close(fd);
  return true;
}

// A base port whose next `count` ports are free now, away from the default range so that other
// test programs opening tunnels at 4217 do not disturb the port search checks.
int FreePortRange(int count) {
  std::mt19937 rng(static_cast<unsigned>(::getpid()));
  for (int attempt = 0; attempt < 200; ++attempt) {
    int base = 30000 + static_cast<int>(rng() % 20000);
    bool ok = true;
    for (int p = base; p < base + count && ok; ++p) ok = PortFree(p);
    if (ok) return base;
  }
  throw std::runtime_error("no free port range found");
}

size_t OpenFdCount() {
  size_t n = 0;
  for ([[maybe_unused]] const auto& e : fs::directory_iterator("/proc/self/fd")) ++n;
  return n;
}

void RemoveKeyStorage() { fs::remove(TSSHConnection().KeyStorageFile()); }

std::string FileTextOrEmpty(const std::string& file) { return fs::exists(file) ? ReadFileText(file) : ""; }

// The server's ed25519 key as "SHA256:..." and its key-file line, read from the sshd folder.
std::string ServerKeyFingerprint() {
  ssh_key key = nullptr;
  std::string file = SshConfig().dir + "/ssh_host_ed25519_key.pub";
  if (ssh_pki_import_pubkey_file(file.c_str(), &key) != SSH_OK) throw std::runtime_error("can not read " + file);
  unsigned char* hash = nullptr;
  size_t len = 0;
  ssh_get_publickey_hash(key, SSH_PUBLICKEY_HASH_SHA256, &hash, &len);
  char* text = ssh_get_fingerprint_hash(SSH_PUBLICKEY_HASH_SHA256, hash, len);
  std::string fp = text;
  ssh_string_free_char(text);
  ssh_clean_pubkey_hash(&hash);
  ssh_key_free(key);
  return fp;
}

TEST(SSHConnection, ConstructionDefaults) {
  TSSHConnection t;
  EXPECT_EQ(t.AuthKind, "Password");
  EXPECT_EQ(t.LocalPort, 4217);
  EXPECT_EQ(t.SSHPort, 0);
  EXPECT_TRUE(t.SSHHost.empty() && t.SSHUserName.empty() && t.SSHPassword.empty());
  EXPECT_FALSE(t.IsActive());
  EXPECT_EQ(fs::path(t.KeyStorageFile()).parent_path().string() + "/", AppDataDir("Pelmora"));
  t.Close();  // closing a tunnel never opened is harmless
}

TEST(SSHConnection, HostKeyQuestionText) {
  EXPECT_EQ(TSSHConnection::HostKeyQuestion("SHA256:abc", 2048),
            "The authenticity of server can not be verified.\r\n"
            "Fingerprint for the key received from server: SHA256:abc.\r\n"
            "Key length: 2048 bits.\r\n"
            "Are you sure you want to continue connecting?");
}

// Bits as ssh-keygen -l reports them: an independent reading of the same key file.
int KeygenBits(const std::string& pubFile) {
  std::string cmd = "ssh-keygen -lf " + pubFile;
  FILE* p = ::popen(cmd.c_str(), "r");
  if (!p) return -1;
  int bits = -1;
  if (std::fscanf(p, "%d", &bits) != 1) bits = -1;
  ::pclose(p);
  return bits;
}

TEST(SSHConnection, KeyLengthOfEveryKeyType) {
  struct Case {
    const char* type;
    int bits;
  };
  // An odd size may come out a bit shorter; ssh-keygen -l tells what the file holds.
  const Case cases[] = {{"rsa", 1024}, {"rsa", 2048}, {"rsa", 1535}, {"ecdsa", 256},
                        {"ecdsa", 384}, {"ecdsa", 521}, {"ed25519", 256}};
  TempDir dir;
  for (const Case& c : cases) {
    std::string file = dir.File(std::string(c.type) + std::to_string(c.bits));
    std::string cmd = std::string("ssh-keygen -q -N '' -t ") + c.type + " -f " + file;
    if (std::string(c.type) != "ed25519") cmd += " -b " + std::to_string(c.bits);
    ASSERT_EQ(std::system((cmd + " >/dev/null 2>&1").c_str()), 0) << cmd;
    ssh_key key = nullptr;
    ASSERT_EQ(ssh_pki_import_pubkey_file((file + ".pub").c_str(), &key), SSH_OK);
    int expected = KeygenBits(file + ".pub");
    EXPECT_GE(expected, c.bits - 1);
    EXPECT_EQ(SSHKeyLengthBits(key), expected) << c.type << " " << c.bits;
    ssh_key_free(key);
  }
  EXPECT_EQ(SSHKeyLengthBits(nullptr), 0);
}

TEST(SSHConnection, UnknownServerKeyIsAskedAboutAndStored) {
  RemoveKeyStorage();
  TSSHConnection::SetDefaultConfirmHostKey({});
  const std::string fingerprint = ServerKeyFingerprint();

  // No one to ask (command-line mode): refused, nothing stored.
  auto t = MakeTunnel();
  t->OnConfirmHostKey = nullptr;
  std::string err = OpenError(*t);
  EXPECT_NE(err.find("can not be verified"), std::string::npos) << err;
  EXPECT_NE(err.find("no one to confirm"), std::string::npos) << err;
  EXPECT_NE(err.find(fingerprint), std::string::npos) << err;
  EXPECT_FALSE(t->IsActive());
  EXPECT_EQ(FileTextOrEmpty(t->KeyStorageFile()), "");

  // Cancel: the exact question was asked, the key stays unknown.
  std::vector<std::string> asked;
  t->OnConfirmHostKey = [&](const std::string& q) {
    asked.push_back(q);
    return false;
  };
  err = OpenError(*t);
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0], TSSHConnection::HostKeyQuestion(fingerprint, 256));
  EXPECT_NE(err.find("was not accepted"), std::string::npos) << err;
  EXPECT_FALSE(t->IsActive());
  EXPECT_EQ(FileTextOrEmpty(t->KeyStorageFile()), "");

  // The window's dialog, installed process-wide, says OK: the key is stored...
  TSSHConnection::SetDefaultConfirmHostKey([&](const std::string& q) {
    asked.push_back(q);
    return true;
  });
  t->OnConfirmHostKey = nullptr;
  ASSERT_EQ(OpenError(*t), "");
  EXPECT_EQ(asked.size(), 2u);
  EXPECT_TRUE(t->IsActive());
  t->Close();
  TSSHConnection::SetDefaultConfirmHostKey({});
  EXPECT_NE(FileTextOrEmpty(t->KeyStorageFile()).find("ssh-ed25519"), std::string::npos);

  // ...and not asked about again, even with no one to ask.
  auto again = MakeTunnel();
  again->OnConfirmHostKey = nullptr;
  EXPECT_EQ(OpenError(*again), "");
  EXPECT_TRUE(again->IsActive());
}

TEST(SSHConnection, ChangedServerKeyIsRefusedWithoutAsking) {
  const SshTestConfig& c = SshConfig();
  TempDir dir;
  ASSERT_EQ(std::system(("ssh-keygen -q -N '' -t ed25519 -f " + dir.File("other") + " >/dev/null").c_str()), 0);
  std::string otherKey = ReadFileText(dir.File("other.pub"));
  auto t = MakeTunnel();
  WriteFileText(t->KeyStorageFile(), "[" + c.host + "]:" + std::to_string(c.port) + " " + otherKey);
  bool asked = false;
  t->OnConfirmHostKey = [&](const std::string&) { return asked = true; };
  std::string err = OpenError(*t);
  EXPECT_FALSE(asked);
  EXPECT_NE(err.find("differs from the key stored"), std::string::npos) << err;
  EXPECT_FALSE(t->IsActive());
  RemoveKeyStorage();
}

TEST(SSHConnection, ConnectAndLogonErrors) {
  const SshTestConfig& c = SshConfig();
  struct Case {
    std::string name, host;
    int port;
    std::string user, password;
    int destPort;
    std::string expected;
  };
  const int deadPort = FreePortRange(1);
  const Case cases[] = {
      {"wrong password", c.host, c.port, c.user, c.password + "x", PgPort(),
       "SSH authentication of user \"" + c.user + "\" at " + c.host + ":" + std::to_string(c.port) + " failed"},
      {"unknown user", c.host, c.port, "pelmora_nobody", c.password, PgPort(), "SSH authentication of user"},
      {"no server", "127.0.0.1", deadPort, c.user, c.password, PgPort(),
       "Can not connect to SSH server 127.0.0.1:" + std::to_string(deadPort)},
      {"no host", "", c.port, c.user, c.password, PgPort(), "no SSH server host"},
      {"no destination port", c.host, c.port, c.user, c.password, 0, "destination port 0"},
  };
  for (const Case& k : cases) {
    TSSHConnection t(k.host, k.port, k.user, k.password);
    t.DestPort = k.destPort;
    t.OnConfirmHostKey = [](const std::string&) { return true; };
    std::string err = OpenError(t);
    EXPECT_NE(err.find(k.expected), std::string::npos) << k.name << ": " << err;
    EXPECT_FALSE(t.IsActive()) << k.name;
  }
}

TEST(SSHConnection, PasswordByKeyboardInteractiveLogon) {
  auto t = MakeTunnel();
  t->SSHPort = SshConfig().keyboardPort;
  t->LocalPort = FreePortRange(20);
  ASSERT_EQ(OpenError(*t), "");
  PgConn conn = ConnectThrough(t->LocalPort);
  ASSERT_EQ(PQstatus(conn.get()), CONNECTION_OK) << PQerrorMessage(conn.get());
  EXPECT_EQ(Query(conn.get(), "select 'through kbdint'"), "through kbdint");
  conn.reset();
  t->Close();

  t->SSHPassword += "x";
  std::string err = OpenError(*t);
  EXPECT_NE(err.find("SSH authentication of user"), std::string::npos) << err;
  EXPECT_FALSE(t->IsActive());
}

TEST(SSHConnection, CarriesPostgresSessionsAndCloses) {
  const size_t fdsBefore = OpenFdCount();
  auto t = MakeTunnel();
  t->LocalPort = FreePortRange(20);
  ASSERT_EQ(OpenError(*t), "");
  ASSERT_TRUE(t->IsActive());
  const int port = t->LocalPort;
  EXPECT_FALSE(PortFree(port));

  // Several PostgreSQL sessions at once, each moving a few megabytes both ways, so that channel
  // windows fill and the forwarding thread has to interleave the channels.
  constexpr int kClients = 6;
  std::vector<PgConn> conns;
  for (int i = 0; i < kClients; ++i) {
    conns.push_back(ConnectThrough(port));
    ASSERT_EQ(PQstatus(conns.back().get()), CONNECTION_OK) << PQerrorMessage(conns.back().get());
  }
  EXPECT_EQ(Query(conns[0].get(), "select inet_server_port()::text"), PgConfig().port);
  std::vector<std::string> failures(kClients);
  std::vector<std::thread> threads;
  for (int i = 0; i < kClients; ++i) {
    threads.emplace_back([&, i] {
      try {
        std::mt19937 rng(static_cast<unsigned>(i));
        std::string payload(1500000 + i * 1000, ' ');
        for (char& ch : payload) ch = static_cast<char>('a' + rng() % 26);
        for (int round = 0; round < 2; ++round) {
          if (Query(conns[i].get(), "select $1::text", &payload) != payload) failures[i] = "echo differs";
          std::string big = Query(conns[i].get(), "select repeat('x', 3000000) || '" + std::to_string(i) + "'");
          if (big.size() != 3000001 || big.back() != char('0' + i)) failures[i] = "result differs";
        }
      } catch (const std::exception& e) {
        failures[i] = e.what();
      }
    });
  }
  for (auto& th : threads) th.join();
  for (int i = 0; i < kClients; ++i) EXPECT_EQ(failures[i], "") << "client " << i;

  // Idle, with every session still connected, the forwarding thread sleeps instead of spinning.
  std::clock_t cpuStart = std::clock();
  std::this_thread::sleep_for(std::chrono::seconds(1));
  EXPECT_LT(double(std::clock() - cpuStart) / CLOCKS_PER_SEC, 0.1);

  // Close ends the forwarding promptly even with sessions still connected, frees the port and
  // every socket, and the connected sessions see their connection end.
  auto start = std::chrono::steady_clock::now();
  t->Close();
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
  EXPECT_FALSE(t->IsActive());
  EXPECT_EQ(t->LocalPort, port);  // kept for the next tunnel
  EXPECT_TRUE(PortFree(port));
  EXPECT_THROW(Query(conns[0].get(), "select 1"), std::runtime_error);
  conns.clear();
  EXPECT_EQ(OpenFdCount(), fdsBefore);

  // Reopening starts at the port used before and gets it back.
  ASSERT_EQ(OpenError(*t), "");
  EXPECT_EQ(t->LocalPort, port);
  PgConn again = ConnectThrough(port);
  EXPECT_EQ(PQstatus(again.get()), CONNECTION_OK) << PQerrorMessage(again.get());
  EXPECT_EQ(Query(again.get(), "select 6*7"), "42");
}

TEST(SSHConnection, LocalPortSearch) {
  const int base = FreePortRange(21);
  std::vector<int> held;
  auto release = [&] {
    for (int fd : held) ::close(fd);
    held.clear();
  };

  // The first ports taken by others are skipped.
  for (int p = base; p < base + 3; ++p) held.push_back(HoldPort(p));
  auto t = MakeTunnel();
  t->LocalPort = base;
  ASSERT_EQ(OpenError(*t), "");
  EXPECT_EQ(t->LocalPort, base + 3);

  // A second tunnel starting where the first one is gets the next port.
  auto second = MakeTunnel();
  second->LocalPort = t->LocalPort;
  ASSERT_EQ(OpenError(*second), "");
  EXPECT_EQ(second->LocalPort, base + 4);
  PgConn conn = ConnectThrough(second->LocalPort);
  EXPECT_EQ(PQstatus(conn.get()), CONNECTION_OK) << PQerrorMessage(conn.get());
  conn.reset();
  second->Close();
  t->Close();
  release();

  // With all 20 ports taken the open fails, the tunnel stays closed and nothing is left bound.
  for (int p = base; p < base + 20; ++p) held.push_back(HoldPort(p));
  t->LocalPort = base;
  EXPECT_EQ(OpenError(*t), "Can not use SSH tunneling: bing listen port error.");
  EXPECT_FALSE(t->IsActive());
  EXPECT_TRUE(PortFree(base + 20));

  // The 20th port free is still found.
  ::close(held.back());
  held.pop_back();
  t->LocalPort = base;
  ASSERT_EQ(OpenError(*t), "");
  EXPECT_EQ(t->LocalPort, base + 19);
  t->Close();
  release();
}

// Process ids whose parent is `parent`, read from /proc.
std::vector<int> ChildProcesses(int parent) {
  std::vector<int> pids;
  for (const auto& e : fs::directory_iterator("/proc")) {
    std::string name = e.path().filename().string();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    std::string stat;
    try {
      stat = ReadFileText(e.path().string() + "/stat");
    } catch (...) {
      continue;
    }
    // pid (comm) state ppid ...: comm may hold spaces, so read after the last ')'.
    size_t close = stat.rfind(')');
    if (close == std::string::npos) continue;
    int ppid = 0;
    char state = 0;
    if (std::sscanf(stat.c_str() + close + 1, " %c %d", &state, &ppid) == 2 && ppid == parent)
      pids.push_back(std::stoi(name));
  }
  return pids;
}

void KillTree(int pid) {
  for (int child : ChildProcesses(pid)) KillTree(child);
  ::kill(pid, SIGKILL);
}

TEST(SSHConnection, LostServerEndsTheTunnel) {
  // An sshd of this test alone (same config, own port and pid file), so that killing it cuts no
  // one else's session.
  const SshTestConfig& c = SshConfig();
  TempDir dir;
  const int port = FreePortRange(1);
  std::string cmd = "/usr/sbin/sshd -f " + c.dir + "/sshd.config -p " + std::to_string(port) + " -o PidFile=" +
                    dir.File("sshd.pid") + " -E " + dir.File("sshd.log");
  ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
  int master = 0;
  for (int i = 0; i < 50 && master == 0; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    if (fs::exists(dir.File("sshd.pid"))) master = std::stoi(ReadFileText(dir.File("sshd.pid")));
  }
  ASSERT_GT(master, 0);

  auto t = MakeTunnel();
  t->SSHPort = port;
  t->LocalPort = FreePortRange(20);
  std::string err = OpenError(*t);
  PgConn conn = err.empty() ? ConnectThrough(t->LocalPort) : nullptr;
  KillTree(master);
  ASSERT_EQ(err, "");
  ASSERT_EQ(PQstatus(conn.get()), CONNECTION_OK) << PQerrorMessage(conn.get());

  // The loss is noticed without anyone using the tunnel, and the client sees its connection end.
  for (int i = 0; i < 50 && t->IsActive(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_FALSE(t->IsActive());
  EXPECT_THROW(Query(conn.get(), "select 1"), std::runtime_error);
  t->Close();
  EXPECT_TRUE(PortFree(t->LocalPort));
}

TEST(SSHConnection, RefusedDestinationEndsOnlyThatClient) {
  auto t = MakeTunnel();
  t->LocalPort = FreePortRange(20);
  ASSERT_EQ(OpenError(*t), "");
  PgConn good = ConnectThrough(t->LocalPort);
  ASSERT_EQ(PQstatus(good.get()), CONNECTION_OK) << PQerrorMessage(good.get());

  // A second tunnel object pointed at a port where nothing listens: the client is cut off
  // at once instead of hanging, and the tunnel stays usable.
  auto dead = MakeTunnel();
  dead->DestPort = FreePortRange(1);
  dead->LocalPort = t->LocalPort;
  ASSERT_EQ(OpenError(*dead), "");
  auto start = std::chrono::steady_clock::now();
  PgConn refused = ConnectThrough(dead->LocalPort);
  EXPECT_NE(PQstatus(refused.get()), CONNECTION_OK);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
  EXPECT_TRUE(dead->IsActive());

  EXPECT_EQ(Query(good.get(), "select 'still here'"), "still here");
}

}  // namespace
}  // namespace pelmora
