#!/usr/bin/env bash
# The one-door telnet board of docs/sysop.md, on 127.0.0.1: socat puts each
# connection's door on a pseudo-terminal. Both forms of the guide are run:
#
#   listen   socat TCP-LISTEN:...,bind=127.0.0.1,fork
#            'EXEC:env PEWBR_CHARSET=cp437 pewbr,pty,setsid,ctty' (inetd-like)
#   service  the ExecStart command of contrib/pewbr-telnet@.service, with the
#            connection as its standard input and output as systemd's
#            Accept=yes hands it over (socat's nofork does the same); systemd
#            itself is not run
#
# A caller connects, logs in, reads the scoreboard and hangs up; the door must
# then end (pbreset counts the doors playing).
#
#   telnet_listener.sh MODE BUILD_DIR SOURCE_DIR
set -euo pipefail
mode=$1
bin=$(cd "$2" && pwd)/bin
source_dir=$(cd "$3" && pwd)
command -v socat >/dev/null || { echo "FAIL: socat is not installed (apt-get install socat)" >&2; exit 1; }
work=$(mktemp -d)
listener=
reader=
# Hanging up ends the connection's door and socat child; then the listener.
cleanup() {
  if [ -n "$reader" ]; then kill "$reader" 2>/dev/null || true; fi
  exec 3>&- 2>/dev/null || true
  if [ -n "$listener" ]; then kill "$listener" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT

fail() {
  echo "FAIL: $*" >&2
  [ -f "$work/screen" ] && { echo "--- caller's screen:"; cat -v "$work/screen"; } >&2
  exit 1
}

game=$work/game
mkdir "$game"
cd "$game"
"$bin/pbreset" >/dev/null

case $mode in
  listen) door="EXEC:env PEWBR_CHARSET=cp437 $bin/pewbr,pty,setsid,ctty" ;;
  service)
    exec_start=$(sed -n 's/^ExecStart=//p' "$source_dir/contrib/pewbr-telnet@.service")
    [ -n "$exec_start" ] || fail "no ExecStart in pewbr-telnet@.service"
    charset=$(sed -n 's/^Environment=PEWBR_CHARSET=//p' "$source_dir/contrib/pewbr-telnet@.service")
    [ -n "$charset" ] || fail "no PEWBR_CHARSET in pewbr-telnet@.service"
    printf '#!/bin/sh\nexport PEWBR_CHARSET=%s\nexec %s\n' "$charset" "${exec_start//\/usr\/games\/pewbr/$bin/pewbr}" >"$work/service"
    chmod +x "$work/service"
    door="EXEC:$work/service,nofork"
    ;;
  *) fail "unknown mode $mode" ;;
esac

# A free port: try a few from a range of our own.
port=
for try in 1 2 3 4 5 6 7 8; do
  p=$((20000 + (RANDOM % 20000)))
  # A UTF-8 locale, as a sysop's shell has: the set-up's own character set
  # must win.
  LANG=C.UTF-8 LC_ALL= LC_CTYPE= PEWBR_FAST=1 \
    socat "TCP-LISTEN:$p,bind=127.0.0.1,reuseaddr,fork" "$door" 2>"$work/socat.err" &
  listener=$!
  for i in $(seq 50); do
    if (exec 4<>"/dev/tcp/127.0.0.1/$p") 2>/dev/null; then port=$p; break; fi
    kill -0 "$listener" 2>/dev/null || break
    sleep 0.05
  done
  [ -n "$port" ] && break
  kill "$listener" 2>/dev/null || true
  listener=
done
[ -n "$port" ] || fail "no port to listen on: $(cat "$work/socat.err")"
# The probe connection above started a door that ended at once; let it go.
sleep 0.3

exec 3<>"/dev/tcp/127.0.0.1/$port"
cat <&3 >"$work/screen" &
reader=$!

# Waits until the caller's screen shows `text` after `from` bytes.
seen=0
wait_for() {
  for i in $(seq 200); do
    if tail -c +$((seen + 1)) "$work/screen" | grep -aq -- "$1"; then
      seen=$(stat -c %s "$work/screen")
      return 0
    fi
    sleep 0.05
  done
  fail "the caller never saw '$1'"
}

wait_for "Your name:"
printf 'Ann\r' >&3
wait_for "Press any key"
LC_ALL=C grep -aq $'\xdb\xdb\xdb\xdb' "$work/screen" || fail "the intro did not come in CP437"
printf 'x' >&3
wait_for "Press any key"
printf 'x' >&3
wait_for "handle"
printf 'Brother Bob\r' >&3
wait_for "Lord's work"
printf 'x' >&3
wait_for "Press any key"
printf 'x' >&3
wait_for "thy command >"
printf 'L' >&3
wait_for "Brother Bob"

playing=$("$bin/pbreset" --force 2>&1 || true)
grep -q "1 door is playing" <<<"$playing" || fail "the door is not in the game: $playing"

# Hang up in the middle of the scoreboard's "Press any key...".
kill "$reader" 2>/dev/null || true
exec 3>&-
for i in $(seq 100); do
  if "$bin/pbreset" --force >/dev/null 2>&1; then
    echo "telnet visit played and ended at the hang-up ($mode)"
    exit 0
  fi
  sleep 0.1
done
fail "the door still plays after the caller hung up"
