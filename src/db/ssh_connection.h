#pragma once
// The SSH tunnel of a database logon: an SSH session to an SSH server and a local listening port on
// 127.0.0.1 whose connections are forwarded through the server to DestHost:DestPort. The database
// connection is then pointed at 127.0.0.1:LocalPort by the caller.
//
// Threads: Open and Close run on the caller's thread (the host-key question is asked there). While
// open, one forwarding thread owns the SSH session and does all its I/O; every connection accepted
// on the local port gets its own direct-tcpip channel, so several clients can use one tunnel.
#include <functional>
#include <memory>
#include <string>

struct ssh_key_struct;  // libssh's key; libssh headers stay out of this header

namespace pelmora {

// Answers the question asked for an unknown server key: true accepts (and stores) the key.
using TSSHConfirmHostKey = std::function<bool(const std::string& question)>;

class TSSHConnection {
public:
  static constexpr int DefaultLocalPort = 4217;
  static constexpr int PortSearchCount = 20;  // ports tried from LocalPort on, counting the first

  // Creates the key storage folder AppDataDir("Pelmora"); raises "Cannot create \"<folder>\"" when
  // that fails. Host, user and password empty, port 0, AuthKind "Password", LocalPort 4217.
  TSSHConnection();
  // The same, with the SSH server's values set.
  TSSHConnection(std::string host, int port, std::string userName, std::string password);
  ~TSSHConnection();  // closes the tunnel
  TSSHConnection(const TSSHConnection&) = delete;
  TSSHConnection& operator=(const TSSHConnection&) = delete;

  // Settings, read by Open; changing them while open affects only the next Open.
  std::string SSHHost;          // SSH server host
  int SSHPort = 0;              // SSH server port
  std::string SSHUserName;
  std::string AuthKind = "Password";  // "Password"; anything else tries the user's public keys
  std::string SSHPassword;
  int LocalPort = DefaultLocalPort;   // first port tried; after Open, the port in use (kept)
  int DestPort = 0;             // port forwarded to (the database port)
  std::string DestHost;         // host forwarded to, as the SSH server sees it; empty: SSHHost

  // Closes any open tunnel, connects and authenticates, checks the server key against the key
  // storage (asking about an unknown key), binds the first free port of LocalPort ..
  // LocalPort + 19 on 127.0.0.1 and starts forwarding. Afterwards LocalPort is the bound port.
  // Raises EPelmoraError on any failure, leaving the tunnel closed; when all 20 ports are taken:
  // "Can not use SSH tunneling: bing listen port error.".
  void Open();
  // Stops the forwarding thread, closes every forwarded connection and its channel, the listening
  // socket, then disconnects the SSH session. Safe to call when not open.
  void Close();
  // Whether the tunnel is open and its SSH session still alive.
  bool IsActive() const;

  // The known-hosts file of the key storage: AppDataDir("Pelmora") + "ssh_known_hosts".
  const std::string& KeyStorageFile() const { return keyStorageFile_; }

  // Asked for a server key that the key storage does not know. When neither this nor the default
  // below is set (command-line mode: no one to ask) such a key is refused with an error saying so.
  TSSHConfirmHostKey OnConfirmHostKey;
  // Process-wide fallback for OnConfirmHostKey; window mode installs its confirmation dialog here.
  // Pass an empty function to remove it.
  static void SetDefaultConfirmHostKey(TSSHConfirmHostKey confirm);

  // The question asked for an unknown key (CR LF between its lines).
  static std::string HostKeyQuestion(const std::string& fingerprint, int keyBits);

private:
  struct TTunnel;
  std::string keyStorageFile_;
  std::unique_ptr<TTunnel> tunnel_;
};

// Length in bits of a public key: ed25519 256, ECDSA 256/384/521, RSA and DSA from the modulus
// (libssh 0.10 has no call for it). 0 when unknown.
int SSHKeyLengthBits(ssh_key_struct* key);

}  // namespace pelmora
