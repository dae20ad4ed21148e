#!/usr/bin/env bash
# Rooms through TLS and many relays: builds the page (scripts/build-web.sh), starts
# scripts/serve-cluster.sh 3 0 (three relays behind HAProxy on 127.0.0.1, a throw-away certificate) and
# runs cluster_test.mjs against it (a desktop bounzer-capture and the page meet through wss://, ten rooms
# spread over the relays, one relay killed, untrusted certificates refused); then stops the cluster with
# SIGTERM and checks that nothing it started is left, folder included. Skipped (77) where the browser
# toolchain, Chromium, node, HAProxy, OpenSSL, curl or the relay (no libwebsockets) is missing.
#   tests/web/run_cluster_test.sh BUILD
set -euo pipefail
source "$(dirname "$0")/support.sh"
needs emcc chromium node
for tool in haproxy openssl curl; do
  command -v "$tool" > /dev/null || { echo "skipped: no $tool (scripts/install-deps.sh --web installs it)"; exit 77; }
done
needsRelay
[ -x "$build/bounzer-capture" ] || { echo "skipped: no $build/bounzer-capture"; exit 77; }
buildPage
work=$(mktemp -d)
cluster=""
finish() {
  # serve-cluster.sh ends what it started when told to stop.
  if [ -n "$cluster" ]; then
    kill -TERM "$cluster" 2> /dev/null || true
    wait "$cluster" 2> /dev/null || true
  fi
  rm -rf "$work"
}
trap finish EXIT
# A certificate nobody was told to trust, for the page to refuse.
openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 1 -subj /CN=127.0.0.1 \
  -addext "subjectAltName=IP:127.0.0.1" -keyout "$work/other-key.pem" -out "$work/other-cert.pem" 2> /dev/null

BOUNZER_BUILD=$build "$root/scripts/serve-cluster.sh" 3 0 > "$work/cluster.log" 2>&1 &
cluster=$!
for _ in $(seq 600); do
  grep -q '^serve-cluster: ready' "$work/cluster.log" && break
  kill -0 "$cluster" 2> /dev/null || break
  sleep 0.1
done
if ! grep -q '^serve-cluster: ready' "$work/cluster.log"; then
  cat "$work/cluster.log"
  echo "FAIL serve-cluster.sh did not get ready"
  exit 1
fi
field() { sed -n "s/^serve-cluster: $1//p" "$work/cluster.log" | head -n 1; }
address=$(field 'rooms: ')
cert=$(field 'certificate: ')
spki=$(field 'chromium: --ignore-certificate-errors-spki-list=')
folder=$(dirname "$cert")
processes=$(sed -n 's/.*, process \([0-9]*\)$/\1/p' "$work/cluster.log")
relays=$(sed -n 's/^serve-cluster: relay \(.\) on .*, process \([0-9]*\)$/\1=\2/p' "$work/cluster.log" | tr '\n' ' ')

status=0
# node trusts the throw-away certificate from its start.
export NODE_EXTRA_CA_CERTS=$cert
onDisplay node --experimental-websocket "$here/cluster_test.mjs" "$build/bounzer-capture" "$address" "$cert" "$spki" \
  "$work/other-cert.pem" "$work/other-key.pem" $relays || status=$?

# SIGTERM ends the whole cluster, and its throw-away folder goes with it.
kill -TERM "$cluster"
stopped=""
for _ in $(seq 150); do
  kill -0 "$cluster" 2> /dev/null || { stopped=1; break; }
  sleep 0.1
done
left=""
for pid in $processes; do kill -0 "$pid" 2> /dev/null && left+=" $pid"; done
if [ -n "$stopped" ] && [ -z "$left" ] && [ ! -e "$folder" ]; then
  echo "ok   SIGTERM stops serve-cluster.sh, its relays and HAProxy, and removes its certificate's folder"
  cluster=""
else
  echo "FAIL SIGTERM left serve-cluster.sh ${stopped:-running}, processes [$left ], folder $( [ -e "$folder" ] && echo kept || echo gone)"
  status=1
fi
exit "$status"
