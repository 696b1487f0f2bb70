// Throughput of PostgreSQL results carried through the SSH tunnel, against the direct connection.
// Needs the private servers: eval "$(bash scripts/pg_test_server.sh env)" and
// eval "$(bash scripts/sshd_test_server.sh env)" (after starting both).
#include <libpq-fe.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "db/ssh_connection.h"

namespace {

// Compares how fast PostgreSQL results arrive directly and through the SSH tunnel. It opens a
// tunnel to the SSH server forwarding to the PostgreSQL port, and then measures both paths with
// one client and with four. Each client opens its own libpq connection and runs kRounds queries
// that each return a string of kRowBytes characters, adding up the bytes received. An empty or
// unset variable throws here, which ends main's try block with exit code 1.
std::string Env(const char* name) {
  const char* v = std::getenv(name);
  if (!v || !*v) throw std::runtime_error(std::string(name) + " is not set");
  return v;
}

constexpr int kRounds = 8;
// With 8 rounds, each client receives 64,000,000 bytes, and four clients receive 256,000,000.
constexpr int kRowBytes = 8 * 1000 * 1000;

// Fetches kRounds results of kRowBytes each; returns the bytes received.
double Fetch(const std::string& host, int port) {
  std::string info = "host=" + host + " port=" + std::to_string(port) + " user=" + Env("PELMORA_TEST_PGUSER") +
                     " password=" + Env("PELMORA_TEST_PGPASSWORD") + " dbname=" + Env("PELMORA_TEST_PGDATABASE");
  PGconn* conn = PQconnectdb(info.c_str());
  if (PQstatus(conn) != CONNECTION_OK) throw std::runtime_error(PQerrorMessage(conn));
  double bytes = 0;
  std::string sql = "select repeat('x', " + std::to_string(kRowBytes) + ")";
  for (int i = 0; i < kRounds; ++i) {
    PGresult* r = PQexec(conn, sql.c_str());
    if (PQresultStatus(r) != PGRES_TUPLES_OK) throw std::runtime_error(PQerrorMessage(conn));
    // The length of row 0, column 0 is the single value's size in bytes.
    bytes += PQgetlength(r, 0, 0);
    PQclear(r);
  }
  PQfinish(conn);
  return bytes;
}

void Measure(const char* label, const std::string& host, int port, int clients) {
  auto start = std::chrono::steady_clock::now();
  std::vector<double> got(clients);
  std::vector<std::thread> threads;
  // Each thread writes only its own slot of got, which is sized before any thread starts.
  for (int i = 0; i < clients; ++i) threads.emplace_back([&, i] { got[i] = Fetch(host, port); });
  for (auto& t : threads) t.join();
  // The wall time also covers each client's connection setup and login.
  double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  double total = 0;
  for (double g : got) total += g;
  std::printf("%-34s %d client(s)  %7.1f MB in %6.2f s  %7.1f MB/s\n", label, clients, total / 1e6, seconds,
              total / 1e6 / seconds);
}

}  // namespace

int main() {
  try {
    const int pgPort = std::stoi(Env("PELMORA_TEST_PGPORT"));
    pelmora::TSSHConnection tunnel(Env("PELMORA_TEST_SSHHOST"), std::stoi(Env("PELMORA_TEST_SSHPORT")),
                                   Env("PELMORA_TEST_SSHUSER"), Env("PELMORA_TEST_SSHPASSWORD"));
    tunnel.DestPort = pgPort;
    // The callback returns true for every host key offered, so Open goes ahead without asking.
    tunnel.OnConfirmHostKey = [](const std::string&) { return true; };
    tunnel.Open();
    for (int clients : {1, 4}) {
      Measure("direct", "127.0.0.1", pgPort, clients);
      // LocalPort is read after Open, so it holds the port the tunnel listens on.
      Measure("through the SSH tunnel", "127.0.0.1", tunnel.LocalPort, clients);
    }
    tunnel.Close();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "bench_ssh_tunnel: %s\n", e.what());
    return 1;
  }
  return 0;
}
