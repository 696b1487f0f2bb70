#!/usr/bin/env bash
# A private OpenSSH server for the SSH tunnel tests: its own config, host keys, pid file and port on
# 127.0.0.1, and a throwaway OS user that logs on with a password and may only forward ports.
#   sshd_test_server.sh start   creates the folder, keys and user on first use, starts sshd, waits
#   sshd_test_server.sh stop    stops it by its pid file
#   sshd_test_server.sh env     prints the export lines of the PELMORA_TEST_SSH* variables
# Creating the user needs root (the tests run as root in CI); without root an existing user can be
# named by PELMORA_TEST_SSHUSER and PELMORA_TEST_SSHPASSWORD.
set -euo pipefail

SSH_PORT=${PELMORA_TEST_SSHPORT:-52222}
SSH_USER=${PELMORA_TEST_SSHUSER:-pelmora_ssh}
SSH_PASSWORD=${PELMORA_TEST_SSHPASSWORD:-pelmora-ssh-pw}
SSH_ROOT=${PELMORA_SSHD_ROOT:-/tmp/pelmora-sshd-$SSH_PORT}
SSHD=${SSHD:-/usr/sbin/sshd}
KBD_PORT=$((SSH_PORT + 1))

print_env() {
  cat <<EOV
export PELMORA_TEST_SSHHOST=127.0.0.1
export PELMORA_TEST_SSHPORT=$SSH_PORT
export PELMORA_TEST_SSHPORT_KBDINT=$KBD_PORT
export PELMORA_TEST_SSHUSER=$SSH_USER
export PELMORA_TEST_SSHPASSWORD=$SSH_PASSWORD
export PELMORA_TEST_SSHDIR=$SSH_ROOT
EOV
}

# is_running NAME: whether the instance NAME ("sshd" or "sshd_kbdint") runs.
is_running() {
  [ -f "$SSH_ROOT/$1.pid" ] && kill -0 "$(cat "$SSH_ROOT/$1.pid")" 2>/dev/null
}

ensure_user() {
  if id -u "$SSH_USER" >/dev/null 2>&1; then
    :
  elif [ "$(id -u)" -eq 0 ]; then
    useradd --no-create-home --home-dir /nonexistent --shell /usr/sbin/nologin "$SSH_USER"
  else
    echo "sshd_test_server.sh: user $SSH_USER does not exist and only root can create it" >&2
    exit 1
  fi
  if [ "$(id -u)" -eq 0 ]; then
    # Set every time: a user left over from an earlier run may carry another password.
    printf '%s:%s\n' "$SSH_USER" "$SSH_PASSWORD" | chpasswd
  fi
}

write_config() {
  mkdir -p "$SSH_ROOT"
  chmod 755 "$SSH_ROOT"
  for t in ed25519 rsa; do
    [ -f "$SSH_ROOT/ssh_host_${t}_key" ] ||
      ssh-keygen -q -t "$t" -N '' -C "pelmora-test-$t" -f "$SSH_ROOT/ssh_host_${t}_key"
  done
  common_config "$SSH_PORT" sshd >"$SSH_ROOT/sshd.config"
  cat >>"$SSH_ROOT/sshd.config" <<EOC
UsePAM no
PasswordAuthentication yes
KbdInteractiveAuthentication no
EOC
  common_config "$KBD_PORT" sshd_kbdint >"$SSH_ROOT/sshd_kbdint.config"
  cat >>"$SSH_ROOT/sshd_kbdint.config" <<EOC
UsePAM yes
PasswordAuthentication no
KbdInteractiveAuthentication yes
EOC
}

# common_config PORT NAME
common_config() {
  cat <<EOC
Port $1
ListenAddress 127.0.0.1
HostKey $SSH_ROOT/ssh_host_ed25519_key
HostKey $SSH_ROOT/ssh_host_rsa_key
PidFile $SSH_ROOT/$2.pid
PubkeyAuthentication no
PermitEmptyPasswords no
PermitRootLogin no
AllowUsers $SSH_USER
AllowTcpForwarding local
PermitTTY no
X11Forwarding no
StrictModes no
MaxSessions 64
MaxStartups 64:30:128
LoginGraceTime 30
LogLevel VERBOSE
EOC
}

# start_one NAME PORT
start_one() {
  if ! is_running "$1"; then
    "$SSHD" -t -f "$SSH_ROOT/$1.config"
    "$SSHD" -f "$SSH_ROOT/$1.config" -E "$SSH_ROOT/$1.log"
  fi
  for _ in $(seq 1 50); do
    if (exec 3<>"/dev/tcp/127.0.0.1/$2") 2>/dev/null; then
      return 0
    fi
    sleep 0.1
  done
  echo "sshd_test_server.sh: sshd does not answer on 127.0.0.1:$2" >&2
  tail -20 "$SSH_ROOT/$1.log" >&2 || true
  exit 1
}

start() {
  ensure_user
  write_config
  mkdir -p /run/sshd
  start_one sshd "$SSH_PORT"
  start_one sshd_kbdint "$KBD_PORT"
}

# stop_one NAME
stop_one() {
  if is_running "$1"; then
    local pid
    pid=$(cat "$SSH_ROOT/$1.pid")
    kill "$pid"
    for _ in $(seq 1 50); do
      kill -0 "$pid" 2>/dev/null || break
      sleep 0.1
    done
  fi
  rm -f "$SSH_ROOT/$1.pid"
}

stop() {
  stop_one sshd
  stop_one sshd_kbdint
}

case "${1:-}" in
  start) start ;;
  stop) stop ;;
  env) print_env ;;
  *) echo "usage: $0 start|stop|env" >&2; exit 2 ;;
esac
