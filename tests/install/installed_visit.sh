#!/usr/bin/env bash
# Installs the programs and the art the way a sysop would, then plays a visit
# with the installed copies only.
#
#   installed_visit.sh install BUILD_DIR   cmake --install into a temporary prefix
#   installed_visit.sh deb BUILD_DIR       cpack -G DEB, checks the package's
#                                          metadata and runs lintian on it,
#                                          unpacks it and uses its /usr
#
# Both check the man pages with man -l (man-db) and the package's
# copyright and changelog.
set -euo pipefail
for tool in man lintian; do
  command -v $tool >/dev/null || { echo "FAIL: $tool is not installed (apt-get install man-db lintian)" >&2; exit 1; }
done
mode=$1
build=$(cd "$2" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

case $mode in
  install)
    cmake --install "$build" --prefix "$work/prefix" >/dev/null
    prefix=$work/prefix
    ;;
  deb)
    cpack -G DEB -B "$work/pkg" --config "$build/CPackConfig.cmake" >/dev/null
    deb=$(ls "$work"/pkg/pewbr_*.deb)
    info=$(dpkg-deb -I "$deb")
    grep -q '^ Section: games$' <<<"$info" || fail "section is not games"
    grep -q '^ Depends: .*libc6' <<<"$info" || fail "no computed dependency on libc6"
    grep -q '^ Depends: .*libstdc++6' <<<"$info" || fail "no computed dependency on libstdc++6"
    grep -q '^ Description: .\+' <<<"$info" || fail "no description"
    grep -q '^  Pewbrawl is a door game' <<<"$info" || fail "no long description"
    # No error or warning; lintian warns about running as root, which is no finding.
    lintian --fail-on error,warning "$deb" >"$work/lintian" 2>&1 || fail "lintian: $(cat "$work/lintian")"
    grep -v '^running with root privileges' "$work/lintian" | grep -q '^[EW]:' && fail "lintian: $(cat "$work/lintian")"
    dpkg-deb -x "$deb" "$work/root"
    prefix=$work/root/usr
    ;;
  *)
    fail "unknown mode $mode"
    ;;
esac

for prog in pewbr pbmaint pbreset pbscore pbleague; do
  [ -x "$prefix/games/$prog" ] || fail "$prog is not installed in games/"
done
for doc in sysop.md copyright changelog.gz examples/pewbr-maint.timer examples/pewbr.cron; do
  [ -f "$prefix/share/doc/pewbr/$doc" ] || fail "$doc is not installed"
done
version=$(sed -n 's/^project(pewbr VERSION \([0-9.]*\).*/\1/p' "$(dirname "$0")/../../CMakeLists.txt")
for prog in pewbr pbmaint pbreset pbscore; do
  page=$prefix/share/man/man6/$prog.6.gz
  [ -f "$page" ] || fail "no man page $prog.6.gz"
  text=$(MANWIDTH=80 man --warnings=w -l "$page" 2>"$work/man.err") || fail "man -l $prog.6.gz failed"
  [ ! -s "$work/man.err" ] || fail "man -l $prog.6.gz warns: $(cat "$work/man.err")"
  grep -q "^NAME" <<<"$text" && grep -q "^EXIT STATUS" <<<"$text" || fail "$prog.6 lacks NAME or EXIT STATUS"
  grep -q "Pewbrawl $version" <<<"$text" || fail "$prog.6 does not carry version $version"
  "$prefix/games/$prog" --version | grep -qx "$prog (Pewbrawl) $version" || fail "$prog --version is not $version"
done
art=$prefix/share/pewbr/art
[ -f "$art/pbintro.ans" ] && [ -f "$art/caddy.asc" ] || fail "the art is not in share/pewbr/art"

# A mark in the installed intro shows that the door took its art from there.
printf 'INSTALLED ART\r\n' >>"$art/pbintro.asc"

game=$work/game
mkdir "$game"
cd "$game"
"$prefix/games/pbreset" >/dev/null
printf '0\r\n0\r\n38400\r\nTest BBS\r\n7\r\nAnn Able\r\nAlias\r\n20\r\n60\r\n0\r\n1\r\n' >DOOR32.SYS
# Intro, notices, handle, the word to the wise, the scoreboard, quit.
status=0
printf 'xxBrother Bob\rxLxxxQy' | PEWBR_FAST=1 PEWBR_SEED=1 "$prefix/games/pewbr" /D. >"$work/screen" 2>"$work/errors" || status=$?
[ "$status" -eq 0 ] || fail "the door ended with status $status: $(cat "$work/errors")"
grep -q 'INSTALLED ART' "$work/screen" || fail "the door did not show the installed intro"
grep -q 'Brother Bob' "$work/screen" || fail "the visit did not reach the scoreboard"
"$prefix/games/pbscore" | grep -q '^  1\. Brother Bob  *NEUTRAL  *0' || fail "pbscore does not list the player"
"$prefix/games/pbmaint" >/dev/null || fail "pbmaint failed"
echo "visit played with the installed programs and art ($mode)"
