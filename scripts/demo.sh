#!/usr/bin/env bash
# The main job, end to end on a fresh machine: installs what is needed, builds the program (without
# the window library), starts the private PostgreSQL, makes a sample SQLite shop database, writes a
# tables-to-tables session file and runs it from the command line with logon parameters. Then it
# shows the log, the row counts of every table on both sides and where the rejected rows went.
#
# Exit code: 0 when the transfer ran as the sample intends (every table copied, the sample's bad
# rows rejected); otherwise pelmora's own exit code (see the README).
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT=$PWD

bash scripts/setup.sh
BUILD=${PELMORA_DEMO_BUILD_DIR:-build-demo}
cmake -S . -B "$BUILD" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPELMORA_BUILD_UI=OFF \
      -DPELMORA_BUILD_TESTS=OFF -DPELMORA_BUILD_BENCH=OFF >/dev/null
cmake --build "$BUILD" --target pelmora -j "$(nproc)"
PELMORA=$ROOT/$BUILD/pelmora

bash scripts/pg_test_server.sh start
eval "$(bash scripts/pg_test_server.sh env)"
export PGPASSWORD=$PELMORA_TEST_PGPASSWORD
psql_demo() {
  psql -X -q -v ON_ERROR_STOP=1 -h "$PELMORA_TEST_PGHOST" -p "$PELMORA_TEST_PGPORT" \
       -U "$PELMORA_TEST_PGUSER" -d "$PELMORA_TEST_PGDATABASE" "$@"
}

WORK=$ROOT/$BUILD/demo
SCHEMA=demo
rm -rf "$WORK"
mkdir -p "$WORK"
DB=$WORK/shop.db
SESSION="$WORK/shop to warehouse.ula"
LOG="$WORK/shop to warehouse.log"
TABLES=(customers products orders price_history)
# Rows of each table that the sample makes PostgreSQL refuse (see scripts/demo/sample_data.sql).
EXPECTED_REJECTED=(0 0 2 1)

echo "== Sample SQLite database: $DB"
sqlite3 "$DB" < scripts/demo/sample_data.sql

# The target schema starts empty, so the run creates every table (keys and indexes included).
psql_demo -c "drop schema if exists $SCHEMA cascade" -c "create schema $SCHEMA" 2>/dev/null

echo "== Session file: $SESSION"
maps=""
for t in "${TABLES[@]}"; do maps+="${maps:+|}-1;$t;To Be Created"; done
selected=$(IFS=,; echo "${TABLES[*]}")
printf '%s\r\n' "[Load]" "ConvertType=TableSetToTableSet" "SourceType=TableSet" "DestType=TableSet" \
  "SourceStoreType=" "SourceSchema=main" "SelectedItems=$selected" "DestSchema=$SCHEMA" \
  "LoadType=Replace" "TableMaps=$maps" "ErrorsToAllow=0" > "$SESSION"
cat "$SESSION"

echo "== Running: pelmora session=... logfile=... (logon parameters)"
set +e
"$PELMORA" "session=$SESSION" "logfile=$LOG" \
  "sqlite_database=$DB" \
  "postgres_server=$PELMORA_TEST_PGHOST" "postgres_port=$PELMORA_TEST_PGPORT" \
  "postgres_database=$PELMORA_TEST_PGDATABASE" "postgres_username=$PELMORA_TEST_PGUSER" \
  "postgres_password=$PELMORA_TEST_PGPASSWORD"
rc=$?
set -e

echo "== Log: $LOG"
cat "$LOG"
echo

echo "== Rows per table"
printf '%-15s %8s %12s\n' "table" "SQLite" "PostgreSQL"
as_intended=1
for i in "${!TABLES[@]}"; do
  t=${TABLES[$i]}
  src=$(sqlite3 "$DB" "select count(*) from $t")
  dst=$(psql_demo -Atc "select count(*) from $SCHEMA.$t" 2>/dev/null || echo "-")
  printf '%-15s %8s %12s\n' "$t" "$src" "$dst"
  [ "$dst" = "$((src - EXPECTED_REJECTED[i]))" ] || as_intended=0
done
echo

echo "== A look at the copy"
psql_demo -c "select id, name, email, city, joined_on from $SCHEMA.customers order by id"
psql_demo -c "select sku, title, price, added, encode(photo, 'hex') as photo from $SCHEMA.products order by sku"

echo "== Rejected rows"
# The log names each rejected-rows file; its lines end in CR LF.
bad=$(tr -d '\r' < "$LOG" | grep -o 'Please see the Bad File: .*\.$' | sed 's/^Please see the Bad File: //; s/\.$//' || true)
if [ -n "$bad" ]; then
  while IFS= read -r f; do
    echo "-- $f"
    cat "$f"
  done <<< "$bad"
else
  echo "(none)"
fi
echo

echo "== pelmora exit code: $rc"
case $rc in
  0) echo "Everything was copied." ;;
  6) echo "Rows were rejected: the sample holds rows PostgreSQL refuses, listed above." ;;
  *) echo "The transfer did not run as intended; see the log above." ;;
esac
echo "Look at it yourself: psql -h $PELMORA_TEST_PGHOST -p $PELMORA_TEST_PGPORT -U $PELMORA_TEST_PGUSER" \
     "$PELMORA_TEST_PGDATABASE -c 'select * from $SCHEMA.orders'   (password: $PELMORA_TEST_PGPASSWORD)"
if [ "$rc" -eq 6 ] && [ "$as_intended" -eq 1 ]; then
  echo "The demo ran as intended."
  exit 0
fi
echo "The demo did not end as intended (expected exit code 6 and the row counts above minus the sample's bad rows)."
[ "$rc" -ne 0 ] && exit "$rc"
exit 1
