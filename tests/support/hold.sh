#!/bin/sh
# hold.sh CMD ARGS...: runs the command for as long as this script's standard input stays open,
# then stops it, so that a test that dies leaves no server behind.
"$@" <&- &
child=$!
exec >/dev/null  # the output pipe ends with the command, so a command that fails is seen at once
trap 'kill "$child" 2>/dev/null; wait "$child" 2>/dev/null' EXIT
trap 'exit 1' INT TERM HUP
cat >/dev/null || true
