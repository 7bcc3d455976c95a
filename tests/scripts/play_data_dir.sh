#!/usr/bin/env bash
# scripts/play --data-dir DIR: the game plays on DIR and the local backend keeps its files in
# DIR/backend; the default data folder is not touched. Run as: play_data_dir.sh SOURCE BUILD_DIR
set -euo pipefail
root=$1
build=$2
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
# A first start in the window: consent and a name, which only the backend can register.
cat >"$tmp/register.scn" <<'SCN'
scene MainMenu
toggle authorized on
toggle hasRead on
click dseCheck
type usrname wren
click ConfirmName
expect prefs UsernameIsSet 1
SCN
XDG_DATA_HOME="$tmp/xdg" TOLLIVAR_BUILD_DIR="$build" SDL_AUDIODRIVER=dummy \
  xvfb-run -a -s "-screen 0 1280x720x24" \
  "$root/scripts/play" --data-dir "$tmp/saves" --script "$tmp/register.scn" --content "$root/content"
failed=0
if [ ! -f "$tmp/saves/backend/backend.db" ]; then
  echo "FAIL: no backend database in the --data-dir folder's backend/"
  failed=1
fi
if [ -e "$tmp/xdg/tollivar" ]; then
  echo "FAIL: the default data folder was used: $(find "$tmp/xdg" -type f | tr '\n' ' ')"
  failed=1
fi
[ "$failed" = 0 ] && echo "2 passed, 0 failed" || echo "$((2 - failed)) passed, $failed failed"
exit "$failed"
