#!/usr/bin/env bash
# The README's quick start on a bare Debian 12, as a newcomer's machine would
# run it: a minimal bookworm root (debootstrap minbase) gets a clone of the
# commit under test, runs ./test.sh, then ./run.sh on a virtual display until
# the game's window shows its title, and closes it. Whatever was installed by
# hand on this machine is not there, so a missing install step fails here.
# Then the Debian package made there (scripts/build-deb.sh) goes into a second
# bare root, as a player would install it: apt-get install ./bounzer_*.deb
# brings what the game needs, its menu entry starts it until the title shows,
# its manual page and bounzer-xm --help answer, and apt-get remove leaves
# nothing of it. The relay's package goes into a third bare root, as an
# operator's machine would take it: it brings no SDL and no OpenGL, its
# program answers /healthz, its service unit is in place, and apt-get remove
# leaves nothing of it either.
#
#   scripts/bare-check.sh [COMMIT]      (as root; COMMIT defaults to HEAD)
#
# The bare root is made once and kept as a tarball, and the downloaded
# packages are kept between runs (apt checks them against the archive's
# signed lists as usual); both live in BOUNZER_BARE_CACHE, /var/tmp/bounzer-bare
# unless set. Logs go to that folder too.
set -euo pipefail
project=$(cd "$(dirname "$0")/.." && pwd)
commit=$(git -C "$project" rev-parse "${1:-HEAD}")
cache=${BOUNZER_BARE_CACHE:-/var/tmp/bounzer-bare}
mkdir -p "$cache/archives"
started=$SECONDS

say() { echo "bare-check: $*"; }

# The machine's own Debian mirror, from either form of apt's sources.
mirror() {
  local uri
  uri=$(awk '/^URIs:/ { print $2; exit }' /etc/apt/sources.list.d/*.sources 2> /dev/null || true)
  [ -n "$uri" ] || uri=$(awk '$1 == "deb" && $0 !~ /security/ { print $2; exit }' /etc/apt/sources.list 2> /dev/null || true)
  echo "${uri:-http://deb.debian.org/debian}"
}

if [ ! -s "$cache/base.tar" ]; then
  command -v debootstrap > /dev/null || {
    apt-get update -qq
    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends debootstrap > /dev/null
  }
  base=$(mktemp -d /var/tmp/bounzer-base.XXXXXX)
  say "making a minimal bookworm root from $(mirror)"
  if ! debootstrap --variant=minbase bookworm "$base" "$(mirror)" > "$cache/debootstrap.log" 2>&1; then
    tail -n 20 "$cache/debootstrap.log"
    rm -rf "$base"
    exit 1
  fi
  tar -C "$base" -cf "$cache/base.tar.part" .
  mv "$cache/base.tar.part" "$cache/base.tar"
  rm -rf "$base"
fi

roots=()
cleanup() {
  local r
  for r in "${roots[@]}"; do
    umount -R "$r/dev" 2> /dev/null || true
    umount "$r/proc" "$r/var/cache/apt/archives" 2> /dev/null || true
    # Only delete a root once nothing of the machine is mounted inside it.
    if ! grep -q " $r/" /proc/mounts; then rm -rf "$r"; fi
  done
}
trap cleanup EXIT

# makeRoot: a fresh bare root from the tarball, holding a clone of the commit;
# prints its path.
makeRoot() {
  local r
  r=$(mktemp -d /var/tmp/bounzer-bare-root.XXXXXX)
  tar -C "$r" -xf "$cache/base.tar"
  # The machine's apt sources and fetch settings, so that the root reaches the
  # same archive the same way; no package of the machine comes along.
  cp /etc/resolv.conf "$r/etc/resolv.conf" 2> /dev/null || true
  cp /etc/apt/sources.list.d/*.sources "$r/etc/apt/sources.list.d/" 2> /dev/null || true
  for conf in /etc/apt/apt.conf.d/*; do
    grep -q '^Acquire::Check' "$conf" 2> /dev/null && cp "$conf" "$r/etc/apt/apt.conf.d/"
  done
  git clone -q "$project" "$r/project"
  git -C "$r/project" checkout -q "$commit"
  mount -t proc proc "$r/proc"
  mount --rbind /dev "$r/dev"
  mount --make-rslave "$r/dev"
  mkdir -p "$r/var/cache/apt/archives"
  mount --bind "$cache/archives" "$r/var/cache/apt/archives"
  echo "$r"
}
root=$(makeRoot)
roots+=("$root")

say "commit $(git -C "$project" log -1 --format='%h %s' "$commit")"
# inRoot COMMAND [ROOT]: runs COMMAND in /project of the root (the first one
# unless named), with root's usual PATH.
inRoot() {
  chroot "${2:-$root}" /usr/bin/env -i HOME=/root PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin \
    LANG=C.UTF-8 TERM=dumb DEBIAN_FRONTEND=noninteractive /bin/bash -c "cd /project && $1"
}
status=0
inRoot ./test.sh > "$cache/test.log" 2>&1 || status=$?
tail -n 5 "$cache/test.log"
if [ "$status" -ne 0 ]; then
  say "./test.sh failed with status $status after $((SECONDS - started)) s (log $cache/test.log)"
  grep -E '^[0-9]+% tests passed|\(Failed\)|Error|error:' "$cache/test.log" | head -n 20
  exit 1
fi
say "./test.sh passed after $((SECONDS - started)) s"

inRoot 'bash scripts/show-title.sh' > "$cache/run.log" 2>&1 || status=$?
cat "$cache/run.log"
if [ "$status" -ne 0 ]; then
  say "./run.sh did not show the title (status $status)"
  exit 1
fi
say "./test.sh passed and ./run.sh showed the title in $((SECONDS - started)) s"

# The package, made where the game was just built and tested.
inRoot 'scripts/build-deb.sh build' > "$cache/deb.log" 2>&1 || status=$?
grep '^build-deb:' "$cache/deb.log" || true
if [ "$status" -ne 0 ]; then
  tail -n 20 "$cache/deb.log"
  say "scripts/build-deb.sh failed with status $status"
  exit 1
fi

# A player's bare root: only the package's own dependencies come with it.
player=$(makeRoot)
roots+=("$player")
cp "$root"/project/build/bounzer_*.deb "$player/project/"
# check WHAT COMMAND: runs COMMAND in the player's root; says WHAT failed and ends if it does.
check() {
  local s=0
  inRoot "$2" "$player" >> "$cache/package.log" 2>&1 || s=$?
  if [ "$s" -ne 0 ]; then
    tail -n 30 "$cache/package.log"
    say "package: $1 failed (status $s, log $cache/package.log)"
    exit 1
  fi
}
: > "$cache/package.log"
check "apt-get update" 'apt-get update -qq'
check "apt-get install ./bounzer_*.deb" 'apt-get install -y -qq ./bounzer_*.deb'
# libepoxy loads the OpenGL library at run time, which no linked library brings.
check "the OpenGL library with the package" 'ldconfig -p | grep -q "libGL.so.1 " && ldconfig -p | grep -q libGLX_mesa.so.0'
# What it takes to look at the game and to read its manual page; none of it
# brings the game's own dependencies (the X server needs libgl1 only).
check "installing a display, its tools and man" \
  'apt-get install -y -qq --no-install-recommends xvfb xauth xdotool imagemagick x11-utils python3 man-db'
check "the menu entry showing the title" 'bash scripts/show-title.sh --entry /usr/share/applications/bounzer.desktop'
grep '^show-title:' "$cache/package.log"
check "man bounzer" 'PATH=$PATH:/usr/games MANPAGER=cat man bounzer | grep -q "paddle-and-ball game"'
check "bounzer-xm --help" 'PATH=$PATH:/usr/games; bounzer-xm --help | grep -q "^usage: bounzer-xm info"'
check "bounzer --version" 'PATH=$PATH:/usr/games; bounzer --version | grep -q "^bounzer [0-9]"'
# removeLeavingNothing PACKAGE: apt-get remove, then nothing of the package
# left: not its record, and no path it brought but the directories other
# packages hold too.
removeLeavingNothing() {
  check "apt-get remove $1" "dpkg-query -L $1 > /tmp/$1.files && apt-get remove -y -qq $1"
  check "nothing of $1 left" '! dpkg-query -W -f="\${db:Status-Status}" '"$1"' 2> /dev/null | grep -qv "^not-installed$" &&
    while read -r path; do
      [ -e "$path" ] && [ "$path" != /. ] || continue
      [ -d "$path" ] && dpkg-query -S "$path" > /dev/null 2>&1 && continue
      echo "left after apt-get remove: $path"; exit 1
    done < /tmp/'"$1"'.files'
}
removeLeavingNothing bounzer
say "package: $(cd "$player/project" && ls bounzer_*.deb) installed into a bare root, showed its title from its menu entry, answered man and --help, and was removed without a trace in $((SECONDS - started)) s"

# An operator's bare root: the relay's package alone.
relayDeb=$(cd "$root/project/build" && ls bounzer-relay_*.deb 2> /dev/null || true)
if [ -z "$relayDeb" ]; then
  say "relay package: none was made (scripts/build-deb.sh makes it where libwebsockets is installed)"
  exit 1
fi
player=$(makeRoot)
roots+=("$player")
cp "$root/project/build/$relayDeb" "$player/project/"
check "apt-get update" 'apt-get update -qq'
check "apt-get install ./$relayDeb" "apt-get install -y -qq ./$relayDeb"
check "the relay without SDL or OpenGL" '! dpkg-query -W -f="\${Package}\n" | grep -E "^lib(sdl2|gl1|glx|egl1|epoxy|gles|opengl)"'
check "bounzer-relay --version" 'bounzer-relay --version | grep -q "^bounzer-relay "'
check "the relay's service unit" 'test -f /usr/lib/systemd/system/bounzer-relay.service || test -f /lib/systemd/system/bounzer-relay.service'
# The program itself, briefly, on a port of the kernel's choosing: its health check answers.
check "the relay answers GET /healthz" 'bounzer-relay --bind 127.0.0.1 --port 0 > /tmp/relay.log 2>&1 & relay=$!
  for _ in $(seq 100); do grep -q "listening on port" /tmp/relay.log && break; sleep 0.1; done
  port=$(sed -n "s/.*listening on port //p" /tmp/relay.log)
  exec 3<> "/dev/tcp/127.0.0.1/$port"; printf "GET /healthz HTTP/1.0\r\n\r\n" >&3; answer=$(timeout 10 cat <&3)
  kill $relay; wait $relay || true
  echo "$answer" | head -n 1 | grep -q " 200 "'
removeLeavingNothing bounzer-relay
say "relay package: $relayDeb installed into a bare root without SDL or OpenGL, answered /healthz, and was removed without a trace in $((SECONDS - started)) s"
