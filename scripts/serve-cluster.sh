#!/usr/bin/env bash
# Many relays behind one TLS address on this machine, for trying what deploy/haproxy does: N relays on
# 127.0.0.1 (shard letters A, B, C, ...), each serving the page too, and HAProxy in front of them with
# deploy/haproxy/bounzer.cfg and a throw-away certificate made here, in a folder of its own that goes
# with everything else on SIGTERM or Ctrl+C.
#
#   scripts/serve-cluster.sh N PORT      (N from 1 to 22; PORT for the TLS address, 0 for a free one)
#
# Prints the rooms' address (wss://127.0.0.1:PORT/), the page's, the certificate to trust
# (bounzer --join wss://127.0.0.1:PORT/ --ca-file CERT), its public key's hash for Chromium
# (--ignore-certificate-errors-spki-list), each relay's letter, port and process, and then "ready".
# BOUNZER_BUILD names the build folder holding bounzer-relay (default build/); the page is build-web/.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
say() { echo "serve-cluster: $*"; }
if [ $# -ne 2 ] || ! [[ $1 =~ ^[0-9]+$ && $2 =~ ^[0-9]+$ ]] || [ "$1" -lt 1 ] || [ "$1" -gt 22 ] || [ "$2" -gt 65535 ]; then
  echo "usage: scripts/serve-cluster.sh N PORT   (N relays, 1 to 22, behind https/wss on 127.0.0.1:PORT)" >&2
  exit 2
fi
count=$1
port=$2
relay=${BOUNZER_BUILD:-$root/build}/bounzer-relay
[ -x "$relay" ] || { echo "serve-cluster: no $relay (build it: cmake --build build --target bounzer-relay)" >&2; exit 2; }
for tool in haproxy openssl curl; do
  command -v "$tool" > /dev/null || { echo "serve-cluster: no $tool (scripts/install-deps.sh --web installs it)" >&2; exit 2; }
done
web=()
if [ -f "$root/build-web/index.html" ]; then
  web=(--web "$root/build-web")
else
  say "no build-web/index.html: rooms only, no page (scripts/build-web.sh makes it)"
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/bounzer-cluster.XXXXXX")
pids=()
stop() {
  trap - TERM INT EXIT
  local pid left
  # A relay drains on the first SIGTERM and ends at once on the second: a throw-away cluster need not wait
  # for its games.
  for pid in "${pids[@]}"; do kill -TERM "$pid" 2> /dev/null || true; done
  sleep 0.2
  for pid in "${pids[@]}"; do kill -TERM "$pid" 2> /dev/null || true; done
  for _ in $(seq 50); do
    left=0
    for pid in "${pids[@]}"; do kill -0 "$pid" 2> /dev/null && left=1; done
    [ "$left" -eq 0 ] && break
    sleep 0.1
  done
  for pid in "${pids[@]}"; do kill -KILL "$pid" 2> /dev/null || true; done
  for pid in "${pids[@]}"; do wait "$pid" 2> /dev/null || true; done
  rm -rf "$work"
}
trap stop EXIT
trap 'stop; exit 0' TERM INT

# A certificate for 127.0.0.1 and localhost, valid two days, whose key never leaves the folder.
openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 2 -subj /CN=127.0.0.1 \
  -addext "subjectAltName=IP:127.0.0.1,DNS:localhost" -keyout "$work/key.pem" -out "$work/cert.pem" 2> "$work/openssl.log"
cat "$work/cert.pem" "$work/key.pem" > "$work/haproxy.pem"
spki=$(openssl x509 -pubkey -noout -in "$work/cert.pem" | openssl pkey -pubin -outform der | openssl dgst -sha256 -binary | base64)

# waitForLine FILE PATTERN PID: the first line of FILE matching PATTERN once it is there, within 30 s,
# unless process PID has ended.
waitForLine() {
  local line
  for _ in $(seq 300); do
    line=$(grep -m1 -E "$2" "$1" 2> /dev/null || true)
    [ -n "$line" ] && { echo "$line"; return 0; }
    kill -0 "$3" 2> /dev/null || return 1
    sleep 0.1
  done
  return 1
}

letters=ABCDEFGHJKMNPQRSTVWXYZ
{
  echo "backend relays"
  echo "    balance leastconn"
  echo "    option httpchk GET /healthz"
  echo "    http-check expect status 200"
} > "$work/relays.cfg"
shards=""
for ((i = 0; i < count; ++i)); do
  letter=${letters:i:1}
  "$relay" --bind 127.0.0.1 --port 0 --shard "$letter" --behind-proxy "${web[@]}" > "$work/relay-$letter.log" 2>&1 &
  pid=$!
  pids+=("$pid")
  line=$(waitForLine "$work/relay-$letter.log" 'listening on port [0-9]+' "$pid") ||
    { cat "$work/relay-$letter.log" >&2; echo "serve-cluster: relay $letter did not start" >&2; exit 1; }
  relayPort=${line##* }
  echo "    server $letter 127.0.0.1:$relayPort" >> "$work/relays.cfg"
  shards+=$'\n'"backend shard_$letter"$'\n'"    option httpchk GET /healthz"$'\n'"    http-check expect rstatus ^(200|503)$"
  shards+=$'\n'"    server $letter 127.0.0.1:$relayPort"$'\n'
  say "relay $letter on 127.0.0.1:$relayPort, process $pid"
done
echo "$shards" >> "$work/relays.cfg"

# The kernel's choice of port, when asked for one, is learnt from a socket held only for that moment.
if [ "$port" -eq 0 ]; then
  port=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
fi
BOUNZER_BIND=127.0.0.1:$port BOUNZER_CERT=$work/haproxy.pem \
  haproxy -db -f "$root/deploy/haproxy/bounzer.cfg" -f "$work/relays.cfg" > "$work/haproxy.log" 2>&1 &
pid=$!
pids+=("$pid")
ready=""
for _ in $(seq 300); do
  kill -0 "$pid" 2> /dev/null || break
  if code=$(curl -sk -o /dev/null -w '%{http_code}' "https://127.0.0.1:$port/healthz" 2> /dev/null) && [ "$code" = 200 ]; then
    ready=1
    break
  fi
  sleep 0.1
done
[ -n "$ready" ] || { cat "$work/haproxy.log" >&2; echo "serve-cluster: HAProxy did not answer on 127.0.0.1:$port" >&2; exit 1; }
say "HAProxy on 127.0.0.1:$port, process $pid"
say "rooms: wss://127.0.0.1:$port/"
[ ${#web[@]} -eq 0 ] || say "page: https://127.0.0.1:$port/"
say "certificate: $work/cert.pem"
say "chromium: --ignore-certificate-errors-spki-list=$spki"
say "ready (Ctrl+C or SIGTERM stops it all)"
# Waits for any of them; a relay or HAProxy that ends says so and the rest go on until told to stop.
while true; do
  wait -n "${pids[@]}" 2> /dev/null || true
  sleep 1
done
