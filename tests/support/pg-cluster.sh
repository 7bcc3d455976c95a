#!/bin/sh
# A throwaway PostgreSQL cluster on loopback for tests and benchmarks:
#   pg-cluster.sh DIR PORT primary            a fresh cluster
#   pg-cluster.sh DIR PORT replica FROM-PORT  a streaming replica of the cluster on FROM-PORT
# DIR is a new empty folder, removed at the end. Prints "ready" once it accepts connections, then
# runs until its standard input closes (the caller ended, however it ended) and stops the cluster
# in its exit trap. PostgreSQL refuses to run as root: then it runs as Debian's postgres user.
set -eu
dir=$1 port=$2 mode=$3 from=${4:-}
bin=$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -n 1)
[ -x "$bin/pg_ctl" ] || { echo "no PostgreSQL server installed (scripts/setup)" >&2; exit 1; }
as() { if [ "$(id -u)" -eq 0 ]; then runuser -u postgres -- "$@"; else "$@"; fi; }
stop() {
  as "$bin/pg_ctl" -D "$dir/data" -m immediate stop >/dev/null 2>&1 || true
  rm -rf "$dir"
}
trap stop EXIT
trap 'exit 1' INT TERM HUP
if [ "$(id -u)" -eq 0 ]; then chown postgres "$dir"; fi
if [ "$mode" = primary ]; then
  as "$bin/initdb" -D "$dir/data" -A trust -U postgres -E UTF8 --locale=C >"$dir/initdb.log" 2>&1 ||
    { cat "$dir/initdb.log" >&2; exit 1; }
else
  as "$bin/pg_basebackup" -h 127.0.0.1 -p "$from" -U postgres -D "$dir/data" -R -X stream -c fast --no-sync \
    >"$dir/basebackup.log" 2>&1 || { cat "$dir/basebackup.log" >&2; exit 1; }
fi
# Loopback only, no socket file; durability is not what a test measures.
as "$bin/pg_ctl" -D "$dir/data" -w -t 30 -l "$dir/server.log" -o "-p $port -c listen_addresses=127.0.0.1 \
  -c unix_socket_directories= -c fsync=off -c synchronous_commit=off -c full_page_writes=off \
  -c max_connections=300 -c shared_buffers=64MB ${PG_EXTRA_OPTIONS:-}" start >/dev/null ||
  { cat "$dir/server.log" >&2; exit 1; }
echo ready
cat >/dev/null || true
