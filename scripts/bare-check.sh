#!/usr/bin/env bash
# The README's quick start on a bare Debian 12, as a newcomer's machine would
# run it: a minimal bookworm root (debootstrap minbase) gets a clone of the
# commit under test, runs ./test.sh, then ./run.sh on a virtual display until
# the game's window shows its title, and closes it. Whatever was installed by
# hand on this machine is not there, so a missing install step fails here.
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

root=$(mktemp -d /var/tmp/bounzer-bare-root.XXXXXX)
cleanup() {
  umount -R "$root/dev" 2> /dev/null || true
  umount "$root/proc" "$root/var/cache/apt/archives" 2> /dev/null || true
  # Only delete the root once nothing of the machine is mounted inside it.
  if ! grep -q " $root/" /proc/mounts; then rm -rf "$root"; fi
}
trap cleanup EXIT
tar -C "$root" -xf "$cache/base.tar"

# The machine's apt sources and fetch settings, so that the root reaches the
# same archive the same way; no package of the machine comes along.
cp /etc/resolv.conf "$root/etc/resolv.conf" 2> /dev/null || true
cp /etc/apt/sources.list.d/*.sources "$root/etc/apt/sources.list.d/" 2> /dev/null || true
for conf in /etc/apt/apt.conf.d/*; do
  grep -q '^Acquire::Check' "$conf" 2> /dev/null && cp "$conf" "$root/etc/apt/apt.conf.d/"
done

git clone -q "$project" "$root/project"
git -C "$root/project" checkout -q "$commit"
mount -t proc proc "$root/proc"
mount --rbind /dev "$root/dev"
mount --make-rslave "$root/dev"
mkdir -p "$root/var/cache/apt/archives"
mount --bind "$cache/archives" "$root/var/cache/apt/archives"

say "commit $(git -C "$project" log -1 --format='%h %s' "$commit")"
inRoot() {
  chroot "$root" /usr/bin/env -i HOME=/root PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin \
    LANG=C.UTF-8 TERM=dumb /bin/bash -c "cd /project && $1"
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
