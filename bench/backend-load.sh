#!/usr/bin/env bash
# The backend under load, on loopback only, bounded in connections and time (wrk from Debian):
#   1. SQLite, 1 M users: getHighscores over HTTP against one backend.
#   2. PostgreSQL, 1 M users, three backends behind nginx: half updateHighscore, half getHighscores.
#   3. One backend while 500 kept-alive clients and 300 trickling sockets are held: how long a
#      normal request takes.
# Prints one table with every figure of the run. Needs scripts/setup (wrk, nginx, PostgreSQL).
#   bench/backend-load.sh [SECONDS-PER-RUN]   (default 10)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
seconds=${1:-10}
pg_connections=${BENCH_PG_CONNECTIONS:-32}
pg_threads=${BENCH_PG_THREADS:-4}
nginx_workers=${BENCH_NGINX_WORKERS:-3}
users=1000000
(cd "$root" && cmake --preset release >/dev/null && cmake --build --preset release -j 6 --target tollivar-backend >/dev/null)
bin="$root/build/release/tollivar-backend"

tmp=$(mktemp -d)
chmod 0755 "$tmp"  # nginx's workers read nothing here, but PostgreSQL's user must pass
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null || true; done
  exec 7>&- 2>/dev/null || true  # the cluster script stops PostgreSQL once this closes
  sleep 1
  rm -rf "$tmp"
}
trap cleanup EXIT
trap 'exit 130' INT TERM
ulimit -n 16384

free_port() { python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])'; }

# backend NAME ARGS...: starts one, waits for its port, sets $port.
backend() {
  local name=$1; shift
  "$bin" --host 127.0.0.1 --port 0 "$@" >"$tmp/$name.out" 2>"$tmp/$name.err" &
  pids+=($!)
  for _ in $(seq 600); do grep -q 'listening on' "$tmp/$name.out" 2>/dev/null && break; sleep 0.1; done
  port=$(sed -n 's/^listening on \([0-9]*\).*/\1/p' "$tmp/$name.out")
  [ -n "$port" ] || { cat "$tmp/$name.err" >&2; exit 1; }
}

form='api_data=%7B%22val1%22%3A%22%22%2C%22val2%22%3A%22%22%2C%22val3%22%3A%22%22%7D'
cat >"$tmp/list.lua" <<LUA
wrk.method = "POST"
wrk.path = "/Apps/Tollivar/api.php"
wrk.headers["Content-Type"] = "application/x-www-form-urlencoded"
wrk.body = "api_method=getHighscores&$form"
LUA
cat >"$tmp/mix.lua" <<LUA
local threads = 0
function setup(thread) threads = threads + 1; thread:set("seed", threads) end
local n = 0
local headers = {["Content-Type"] = "application/x-www-form-urlencoded"}
local list = "api_method=getHighscores&$form"
function init(args) math.randomseed(os.time() * 7 + seed) end
function request()
  n = n + 1
  if n % 2 == 0 then return wrk.format("POST", "/Apps/Tollivar/api.php", headers, list) end
  local id = math.random(1, $users)
  local body = "api_method=updateHighscore&api_data=%7B%22val1%22%3A%22u" .. id ..
    "%22%2C%22val2%22%3A%22" .. math.random(0, 1000000) .. "%22%2C%22val3%22%3A%22" .. id .. "%22%7D"
  return wrk.format("POST", "/Apps/Tollivar/api.php", headers, body)
end
LUA

# wrk NAME URL SCRIPT CONNECTIONS: requests/s and p99 into $rps and $p99.
run_wrk() {
  wrk -t 4 -c "$4" -d "${seconds}s" --timeout 5s --latency -s "$3" "$2" >"$tmp/$1.wrk"
  rps=$(awk '/^Requests\/sec/ {print $2}' "$tmp/$1.wrk")
  p50=$(awk '$1 == "50%" {print $2}' "$tmp/$1.wrk")
  p99=$(awk '$1 == "99%" {print $2}' "$tmp/$1.wrk")
  errors=$(awk '/Non-2xx|Socket errors/ {print}' "$tmp/$1.wrk" | tr '\n' ' ')
}

check_reply() {  # a list request must succeed before it is measured
  curl -s --data "api_method=getHighscores&$form" "$1/Apps/Tollivar/api.php" | grep -q '"IsError":false' ||
    { echo "no highscore list from $1" >&2; exit 1; }
}

rows=()

# 1. SQLite with a million users, in a file of the schema before the index: the start adds it.
sqlite3 "$tmp/users.db" >/dev/null <<SQL
PRAGMA journal_mode=WAL;
CREATE TABLE users (id INTEGER PRIMARY KEY AUTOINCREMENT, name TEXT NOT NULL UNIQUE, code_hash BLOB NOT NULL,
  highscore INTEGER NOT NULL DEFAULT 0, show_highscore INTEGER NOT NULL DEFAULT 1, gems INTEGER NOT NULL DEFAULT 0,
  consent INTEGER NOT NULL DEFAULT 1, last_connection INTEGER NOT NULL DEFAULT 0);
WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c WHERE x < $users)
INSERT INTO users (name, code_hash, highscore, show_highscore, consent)
  SELECT 'u' || x, randomblob(32), abs(random() % 1000000), random() % 20 <> 0, random() % 20 <> 0 FROM c;
SQL
start=$(date +%s.%N)
backend sqlite --db "$tmp/users.db" --data-dir "$tmp/sqlite" --threads 4 --max-per-address 0
upgrade=$(awk "BEGIN { printf \"%.1f\", $(date +%s.%N) - $start }")
sqlite_port=$port
check_reply "http://127.0.0.1:$sqlite_port"
run_wrk sqlite "http://127.0.0.1:$sqlite_port" "$tmp/list.lua" 32
rows+=("| SQLite, 1 M users, getHighscores, 1 backend (4 threads), 32 connections | ≥ 5,000/s, p99 ≤ 20 ms | $rps/s, p50 $p50, p99 $p99 $errors|")
rows+=("| start on a 1 M-user file of the old schema (adds the index) | — | ${upgrade} s |")

# 2. PostgreSQL: a throwaway cluster, three backends, nginx in front.
pg_port=$(free_port)
mkdir "$tmp/pg" && mkfifo "$tmp/pg.in"
PG_EXTRA_OPTIONS="-c shared_buffers=256MB -c max_wal_size=2GB" \
  sh "$root/tests/support/pg-cluster.sh" "$tmp/pg" "$pg_port" primary <"$tmp/pg.in" >"$tmp/pg.out" &
exec 7>"$tmp/pg.in"
for _ in $(seq 600); do grep -q ready "$tmp/pg.out" && break; sleep 0.1; done
grep -q ready "$tmp/pg.out" || { echo "PostgreSQL did not start" >&2; exit 1; }
uri="postgresql://postgres@127.0.0.1:$pg_port/postgres"
upstream=""
for i in 1 2 3; do
  backend "pg$i" --db "$uri" --data-dir "$tmp/pg$i" --threads "$pg_threads" --max-per-address 0
  upstream+="    server 127.0.0.1:$port;"$'\n'
  if [ "$i" = 1 ]; then  # the schema is there now: the users
    psql -q "$uri" -c "INSERT INTO users (name, code_hash, highscore, show_highscore, consent)
      SELECT 'u' || g, decode(md5(g::text), 'hex'), (random() * 1000000)::bigint, (random() < 0.95)::int,
      (random() < 0.95)::int FROM generate_series(1, $users) g" -c "VACUUM ANALYZE users"
  fi
done
nginx_port=$(free_port)
mkdir -p "$tmp/nginx"
cat >"$tmp/nginx/nginx.conf" <<NGINX
worker_processes $nginx_workers;
pid $tmp/nginx/nginx.pid;
error_log $tmp/nginx/error.log;
events { worker_connections 4096; }
http {
  access_log off;
  client_body_temp_path $tmp/nginx/body; proxy_temp_path $tmp/nginx/proxy;
  fastcgi_temp_path $tmp/nginx/fcgi; uwsgi_temp_path $tmp/nginx/uwsgi; scgi_temp_path $tmp/nginx/scgi;
  upstream tollivar_backend {
    least_conn;
$upstream    keepalive 128;
  }
  server {
    listen 127.0.0.1:$nginx_port;
    location /Apps/ {
      proxy_pass http://tollivar_backend;
      proxy_http_version 1.1;
      proxy_set_header Connection "";
      proxy_set_header Host \$http_host;
      proxy_set_header X-Forwarded-Proto \$scheme;
    }
  }
}
NGINX
nginx -p "$tmp/nginx" -c "$tmp/nginx/nginx.conf" -e "$tmp/nginx/error.log" -g 'daemon off;' &
pids+=($!)
for _ in $(seq 100); do curl -s -o /dev/null "http://127.0.0.1:$nginx_port/Apps/Tollivar/api.php" && break; sleep 0.1; done
check_reply "http://127.0.0.1:$nginx_port"
run_wrk pg "http://127.0.0.1:$nginx_port" "$tmp/mix.lua" "$pg_connections"
rows+=("| PostgreSQL, 1 M users, 3 backends ($pg_threads threads each) behind nginx ($nginx_workers workers), 50/50 updateHighscore/getHighscores, $pg_connections connections | ≥ 10,000/s, p99 ≤ 10 ms | $rps/s, p50 $p50, p99 $p99 $errors|")
run_wrk sqlite-mix "http://127.0.0.1:$sqlite_port" "$tmp/mix.lua" 32
rows+=("| SQLite, 1 M users, the same 50/50 mix, 1 backend, 32 connections | — | $rps/s, p50 $p50, p99 $p99 $errors|")

# 3. Held connections beside one backend: 500 kept-alive clients and 300 sockets trickling a byte
# every 0.5 s (reopened when the server ends them), and meanwhile 100 normal requests, one at a time.
held=$(python3 - "$sqlite_port" <<'PY'
import socket, sys, time
port = int(sys.argv[1])
probe = b"GET /Apps/Tollivar/api.php HTTP/1.1\r\nHost: x\r\n\r\n"
def connect():
    s = socket.create_connection(("127.0.0.1", port)); s.setblocking(False); return s
keep = []
for _ in range(500):
    s = socket.create_connection(("127.0.0.1", port)); s.sendall(probe); s.recv(4096); keep.append(s)
request = b"POST /Apps/Tollivar/api.php HTTP/1.1\r\nHost: x\r\nContent-Length: 100\r\n\r\n" + b"a" * 100
trickle = [[connect(), 0] for _ in range(300)]
def step():
    for t in trickle:
        try:
            t[0].send(request[t[1] % len(request):][:1]); t[1] += 1
        except OSError:
            t[0].close(); t[0], t[1] = connect(), 0
times = []
last = time.monotonic()
for i in range(100):
    if time.monotonic() - last >= 0.5:
        step(); last = time.monotonic()
    start = time.monotonic()
    s = socket.create_connection(("127.0.0.1", port), timeout=5)
    s.sendall(b"GET /Apps/Tollivar/api.php HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n")
    reply = s.recv(4096); s.close()
    assert reply.startswith(b"HTTP/1.1 200"), reply
    times.append((time.monotonic() - start) * 1000)
    time.sleep(0.05)
alive = 0
for s in keep:
    try:
        s.sendall(probe); alive += 1 if s.recv(4096).startswith(b"HTTP/1.1 200") else 0
    except OSError:
        pass
times.sort()
print("median %.2f ms, p99 %.2f ms, max %.2f ms; %d of 500 kept-alive clients still answered" %
      (times[50], times[98], times[-1], alive))
PY
)
rows+=("| a normal request while 500 kept-alive and 300 trickling connections are held (1 backend, 100 requests) | ≤ 100 ms | $held |")

echo "| Figure | Target | Measured |"
echo "|---|---|---|"
printf '%s\n' "${rows[@]}"
echo
echo "$(nproc) cores, load average $(cut -d' ' -f1-3 /proc/loadavg), $(date -u +%Y-%m-%d)"
