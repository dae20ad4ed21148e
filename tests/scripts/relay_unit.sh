#!/usr/bin/env bash
# The relay's service unit (packaging/bounzer-relay.service): systemd-analyze verify finds nothing to say
# of it (run on a copy whose ExecStart is the program just built, as verify insists the program exists),
# and it keeps the sandbox an operator is promised. Skipped (77) without systemd-analyze.
#   tests/scripts/relay_unit.sh BUILD
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=$(cd "$1" && pwd)
unit=$root/packaging/bounzer-relay.service
if ! command -v systemd-analyze > /dev/null; then
  echo "skipped: no systemd-analyze (scripts/install-deps.sh --deb installs systemd)"
  exit 77
fi
if [ ! -x "$build/bounzer-relay" ]; then
  echo "skipped: no $build/bounzer-relay (libwebsockets-dev is missing)"
  exit 77
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
grep -qx 'ExecStart=/usr/bin/bounzer-relay $BOUNZER_RELAY_OPTIONS' "$unit"
sed "s|^ExecStart=/usr/bin/bounzer-relay|ExecStart=$build/bounzer-relay|" "$unit" > "$work/bounzer-relay.service"
said=$(systemd-analyze verify --man=no "$work/bounzer-relay.service" 2>&1) || { echo "$said"; echo "FAIL systemd-analyze verify"; exit 1; }
if [ -n "$said" ]; then
  echo "$said"
  echo "FAIL systemd-analyze verify had something to say"
  exit 1
fi
for setting in DynamicUser=yes NoNewPrivileges=yes ProtectSystem=strict ProtectHome=yes PrivateTmp=yes \
  PrivateDevices=yes ProtectKernelTunables=yes ProtectKernelModules=yes ProtectControlGroups=yes \
  RestrictNamespaces=yes RestrictSUIDSGID=yes RestrictRealtime=yes 'RestrictAddressFamilies=AF_INET AF_INET6 AF_UNIX' \
  CapabilityBoundingSet= SystemCallFilter=@system-service; do
  grep -qx "$setting" "$unit" || { echo "FAIL the unit lacks $setting"; exit 1; }
done
echo "ok   systemd-analyze verify passes the relay's unit, sandboxed"
