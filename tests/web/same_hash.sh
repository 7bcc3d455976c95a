#!/usr/bin/env bash
# One scenario script run twice, by the native build and by the wasm build under Node: both must
# pass and end at the same state hash (and write the same replay).
# usage: same_hash.sh TOLLIVAR_NODE_JS NATIVE_TOLLIVAR SCRIPT CONTENT
set -euo pipefail
node_js=$1 native=$2 script=$3 content=$4
[ -x "$native" ] || { echo "no native build at $native (build the dev preset first)"; exit 1; }
work=$(mktemp -d "${TMPDIR:-/tmp}/tollivar-web-hash.XXXXXX")
trap 'rm -rf "$work"' EXIT

# Node 20's own fetch would take the place of the file reads the wasm loader expects.
"$native" --headless --script "$script" --content "$content" --record "$work/native.replay" >"$work/native.out" 2>&1 ||
  { cat "$work/native.out"; echo "the native run failed"; exit 1; }
node --no-experimental-fetch "$node_js" --headless --script "$script" --content "$content" \
  --record "$work/wasm.replay" >"$work/wasm.out" 2>&1 || { cat "$work/wasm.out"; echo "the wasm run failed"; exit 1; }

native_hash=$(sed -n 's/^hash //p' "$work/native.out")
wasm_hash=$(sed -n 's/^hash //p' "$work/wasm.out")
echo "native: $(grep -E 'passed, .* failed' "$work/native.out") hash $native_hash"
echo "wasm:   $(grep -E 'passed, .* failed' "$work/wasm.out") hash $wasm_hash"
[ -n "$native_hash" ] || { echo "the native run printed no hash"; exit 1; }
if [ "$native_hash" != "$wasm_hash" ]; then
  echo "the hashes differ"
  diff "$work/native.replay" "$work/wasm.replay" | head -n 20 || true
  exit 1
fi
cmp -s "$work/native.replay" "$work/wasm.replay" || { echo "the replays differ"; diff "$work/native.replay" "$work/wasm.replay" | head -n 20; exit 1; }
echo "same hash"
