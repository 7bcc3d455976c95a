#!/usr/bin/env bash
# Times the window's start, exec to the first frame shown, over N starts (default 10) of a
# `tollivar` binary (default the release build's) on the menu with a fresh data folder, each on its
# own virtual display with no sound server. Prints the load before the round, each start's figure
# and the median. Extra arguments go to tollivar.
#   bench/window-start.sh [N] [BINARY] [ARGS...]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
runs="${1:-10}"
binary="${2:-$root/build/release/tollivar}"
shift $(($# > 2 ? 2 : $#))
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cc -O2 -shared -fPIC -o "$work/first-present.so" "$root/bench/first-present.c" -ldl
echo "load: $(uptime)"
for i in $(seq "$runs"); do
    data="$work/data$i"
    mkdir -p "$data"
    TOLLIVAR_FIRST_PRESENT_OUT="$work/times" TOLLIVAR_FIRST_PRESENT_EXIT=1 \
        xvfb-run -a -s "-screen 0 1280x720x24" sh -c \
        'so="$0" bin="$1" data="$2"; shift 2
         TOLLIVAR_T0_NS=$(date +%s%N) LD_PRELOAD="$so" exec "$bin" --data-dir "$data" "$@"' \
        "$work/first-present.so" "$binary" "$data" "$@" >/dev/null 2>&1 || true
done
if [ ! -s "$work/times" ]; then
    echo "no start reached its first frame" >&2
    exit 1
fi
awk '{print $2}' "$work/times" | sort -n | awk '
    { v[NR] = $1; printf "%s ms\n", $1 }
    END { m = (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2;
          printf "%d starts: %s - %s ms, median %.1f ms\n", NR, v[1], v[NR], m }'
