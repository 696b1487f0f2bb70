#!/usr/bin/env bash
# A private PostgreSQL 15 server for the tests and the demo: its own cluster folder, its own port on
# 127.0.0.1, password authentication, run as a non-root OS user, stopped by its own pid file.
#   pg_test_server.sh start   creates the cluster on first use, starts it, waits until it answers
#   pg_test_server.sh stop    stops it (fast shutdown)
#   pg_test_server.sh env     prints the export lines of the PELMORA_TEST_PG* variables
set -euo pipefail

PGBIN=${PGBIN:-/usr/lib/postgresql/15/bin}
PG_PORT=${PELMORA_TEST_PGPORT:-55432}
PG_USER=${PELMORA_TEST_PGUSER:-pelmora}
PG_PASSWORD=${PELMORA_TEST_PGPASSWORD:-pelmora-test-pw}
PG_DB=${PELMORA_TEST_PGDATABASE:-pelmora_test}
PG_ROOT=${PELMORA_PG_ROOT:-/tmp/pelmora-pg-$PG_PORT}
DATA=$PG_ROOT/data
RUN_AS=${PELMORA_PG_OSUSER:-postgres}

as_owner() {
  if [ "$(id -u)" -eq 0 ]; then
    runuser -u "$RUN_AS" -- "$@"
  else
    "$@"
  fi
}

print_env() {
  cat <<EOV
export PELMORA_TEST_PGHOST=127.0.0.1
export PELMORA_TEST_PGPORT=$PG_PORT
export PELMORA_TEST_PGUSER=$PG_USER
export PELMORA_TEST_PGPASSWORD=$PG_PASSWORD
export PELMORA_TEST_PGDATABASE=$PG_DB
EOV
}

is_running() {
  [ -f "$DATA/postmaster.pid" ] && as_owner "$PGBIN/pg_ctl" -D "$DATA" status >/dev/null 2>&1
}

start() {
  if [ ! -f "$DATA/PG_VERSION" ]; then
    mkdir -p "$PG_ROOT"
    [ "$(id -u)" -eq 0 ] && chown "$RUN_AS" "$PG_ROOT"
    local pwfile
    pwfile=$(mktemp)
    printf '%s\n' "$PG_PASSWORD" > "$pwfile"
    [ "$(id -u)" -eq 0 ] && chown "$RUN_AS" "$pwfile"
    as_owner "$PGBIN/initdb" -D "$DATA" -U "$PG_USER" --pwfile="$pwfile" \
      --auth=scram-sha-256 --encoding=UTF8 --locale=C.UTF-8 >"$PG_ROOT/initdb.log" 2>&1 ||
      { cat "$PG_ROOT/initdb.log" >&2; rm -f "$pwfile"; exit 1; }
    rm -f "$pwfile"
    cat >>"$DATA/postgresql.conf" <<EOC
listen_addresses = '127.0.0.1'
port = $PG_PORT
unix_socket_directories = '$PG_ROOT'
max_connections = 100
fsync = off
synchronous_commit = off
full_page_writes = off
timezone = 'Europe/Berlin'
EOC
    echo "host all all 127.0.0.1/32 scram-sha-256" >"$DATA/pg_hba.conf"
    echo "local all all scram-sha-256" >>"$DATA/pg_hba.conf"
  fi
  if ! is_running; then
    as_owner "$PGBIN/pg_ctl" -D "$DATA" -l "$PG_ROOT/server.log" -w -t 60 start >/dev/null ||
      { tail -20 "$PG_ROOT/server.log" >&2; exit 1; }
  fi
  for _ in $(seq 1 60); do
    if PGPASSWORD=$PG_PASSWORD psql -h 127.0.0.1 -p "$PG_PORT" -U "$PG_USER" -d postgres -Atqc 'select 1' >/dev/null 2>&1; then
      break
    fi
    sleep 0.5
  done
  if ! PGPASSWORD=$PG_PASSWORD psql -h 127.0.0.1 -p "$PG_PORT" -U "$PG_USER" -d postgres -Atqc \
      "select 1 from pg_database where datname='$PG_DB'" | grep -q 1; then
    PGPASSWORD=$PG_PASSWORD psql -h 127.0.0.1 -p "$PG_PORT" -U "$PG_USER" -d postgres -qc \
      "create database \"$PG_DB\"" >/dev/null
  fi
}

stop() {
  if is_running; then
    as_owner "$PGBIN/pg_ctl" -D "$DATA" -m fast -w stop >/dev/null
  fi
}

case "${1:-}" in
  start) start ;;
  stop) stop ;;
  env) print_env ;;
  *) echo "usage: $0 start|stop|env" >&2; exit 2 ;;
esac
