#!/usr/bin/env bash
# Whole-process render times and peak memory of bounzer-xm against xmp -o and openmpt123 --render, on three
# real XM files from Debian's game data packages and on the game's own module (compare.py says how).
# Installs the two players and the game data it needs; the modules stay outside the repository, as their
# licences vary. Usage: run.sh BUILD-DIR [--rounds N] [--before OLD-BOUNZER-XM]
set -euo pipefail
build=$(cd "$1" && pwd)
shift
here=$(cd "$(dirname "$0")" && pwd)
# gemdropx brings hr_suds.xm (16 channels) and 2force.xm (4 channels), criticalmass-data lg-criti.xm (32).
packages=(xmp openmpt123 gemdropx criticalmass-data python3 time)
sounds=/usr/share/games/gemdropx/sounds
modules=("$sounds/hr_suds.xm" "$sounds/2force.xm" /usr/share/games/criticalmass/lg-criti.xm)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  sudo=""
  [ "$(id -u)" -ne 0 ] && sudo="sudo"
  $sudo apt-get update
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y --no-install-recommends "${missing[@]}"
fi
python3 "$here/compare.py" "$build/bounzer-xm" "$here/../../src/data/module.xm" "${modules[@]}" "$@"
