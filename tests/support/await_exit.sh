# Sourced by the script tests that start a program in the background and then
# expect it to end.
#
# awaitExit PID SECONDS: waits up to SECONDS for process PID, a child of this
# shell, to end. Then exitStatus holds its exit status, or "running" when it
# still runs (it is left running).
awaitExit() {
  local pid=$1 _
  for _ in $(seq $(($2 * 10))); do
    kill -0 "$pid" 2> /dev/null || break
    sleep 0.1
  done
  if kill -0 "$pid" 2> /dev/null; then
    exitStatus=running
    return 0
  fi
  exitStatus=0
  wait "$pid" || exitStatus=$?
}
