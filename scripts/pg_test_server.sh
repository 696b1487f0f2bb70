#!/usr/bin/env bash
# A private PostgreSQL 15 server for the tests and the demo: its own cluster folder, its own port on
# 127.0.0.1, password authentication, run as a non-root OS user, stopped by its own pid file.
#   pg_test_server.sh start   creates the cluster on first use, starts it, waits until it answers
#   pg_test_server.sh stop    stops it (fast shutdown)
#   pg_test_server.sh env     prints the export lines of the PELMORA_TEST_PG* variables
# The server also speaks TLS (ssl = on) with a certificate for "localhost" from a throwaway CA made
# here with openssl; clients keep libpq's default (sslmode=prefer). The role pelmora_cert logs on
# only with the client certificate of that CA (PELMORA_TEST_PGSSL* name the files).
set -euo pipefail

PGBIN=${PGBIN:-/usr/lib/postgresql/15/bin}
PG_PORT=${PELMORA_TEST_PGPORT:-55432}
PG_USER=${PELMORA_TEST_PGUSER:-pelmora}
PG_PASSWORD=${PELMORA_TEST_PGPASSWORD:-pelmora-test-pw}
PG_DB=${PELMORA_TEST_PGDATABASE:-pelmora_test}
PG_ROOT=${PELMORA_PG_ROOT:-/tmp/pelmora-pg-$PG_PORT}
DATA=$PG_ROOT/data
RUN_AS=${PELMORA_PG_OSUSER:-postgres}
SSL_DIR=$PG_ROOT/ssl
CERT_USER=pelmora_cert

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
export PELMORA_TEST_PGSSLHOST=localhost
export PELMORA_TEST_PGSSLROOTCERT=$SSL_DIR/ca.crt
export PELMORA_TEST_PGSSLCERT=$SSL_DIR/client.crt
export PELMORA_TEST_PGSSLKEY=$SSL_DIR/client.key
export PELMORA_TEST_PGCERTUSER=$CERT_USER
EOV
}

# The CA, the server's certificate for "localhost" (and no other name: 127.0.0.1 is a wrong host
# name for verify-full) and a client certificate for the role $CERT_USER; ssl = on and the
# pg_hba.conf line of that role. Done once per cluster, also for one made before TLS was added.
ensure_ssl() {
  grep -q '^ssl = on' "$DATA/postgresql.conf" && [ -f "$SSL_DIR/client.key" ] && return 0
  rm -rf "$SSL_DIR"
  mkdir -p "$SSL_DIR"
  local ec=(-newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes)
  (
    cd "$SSL_DIR"
    openssl req -x509 "${ec[@]}" -keyout ca.key -out ca.crt -days 3650 -subj "/CN=Pelmora test CA" \
      -addext basicConstraints=critical,CA:TRUE -addext keyUsage=critical,keyCertSign,cRLSign
    openssl req -new "${ec[@]}" -keyout server.key -out server.csr -subj "/CN=localhost"
    printf 'basicConstraints=CA:FALSE\nsubjectAltName=DNS:localhost\nextendedKeyUsage=serverAuth\n' >server.ext
    openssl x509 -req -in server.csr -CA ca.crt -CAkey ca.key -CAcreateserial -days 3650 -extfile server.ext \
      -out server.crt
    openssl req -new "${ec[@]}" -keyout client.key -out client.csr -subj "/CN=$CERT_USER"
    printf 'basicConstraints=CA:FALSE\nextendedKeyUsage=clientAuth\n' >client.ext
    openssl x509 -req -in client.csr -CA ca.crt -CAkey ca.key -CAcreateserial -days 3650 -extfile client.ext \
      -out client.crt
    chmod 600 ca.key server.key client.key
  ) >"$PG_ROOT/ssl.log" 2>&1 || { cat "$PG_ROOT/ssl.log" >&2; exit 1; }
  cp "$SSL_DIR/server.crt" "$SSL_DIR/server.key" "$SSL_DIR/ca.crt" "$DATA/"
  if [ "$(id -u)" -eq 0 ]; then
    chown "$RUN_AS" "$DATA/server.crt" "$DATA/server.key" "$DATA/ca.crt"
    chmod 755 "$SSL_DIR"
  fi
  chmod 600 "$DATA/server.key"
  cat >>"$DATA/postgresql.conf" <<EOC
ssl = on
ssl_cert_file = 'server.crt'
ssl_key_file = 'server.key'
ssl_ca_file = 'ca.crt'
EOC
  local hba
  hba=$(grep -v "$CERT_USER" "$DATA/pg_hba.conf")
  { echo "hostssl all $CERT_USER 127.0.0.1/32 cert"; echo "$hba"; } >"$DATA/pg_hba.conf"
  if is_running; then as_owner "$PGBIN/pg_ctl" -D "$DATA" reload >/dev/null; fi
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
  ensure_ssl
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
  PGPASSWORD=$PG_PASSWORD psql -h 127.0.0.1 -p "$PG_PORT" -U "$PG_USER" -d postgres -qc \
    "do \$\$ begin if not exists (select from pg_roles where rolname = '$CERT_USER') then
       create role $CERT_USER login; end if; end \$\$;
     grant all on database \"$PG_DB\" to $CERT_USER" >/dev/null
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
