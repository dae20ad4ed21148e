# Sourced by the script tests that start programs printing what they wait on.
# waitForLine FILE PATTERN: prints the first line of FILE matching PATTERN
# (an extended regular expression) once it is there, looking again for up to
# waitForLineSeconds (a minute unless set); fails when it never comes.
waitForLine() {
  local _ line
  for _ in $(seq $((${waitForLineSeconds:-60} * 10))); do
    line=$(grep -m 1 -E "$2" "$1" 2> /dev/null || true)
    [ -n "$line" ] && { echo "$line"; return 0; }
    sleep 0.1
  done
  return 1
}
