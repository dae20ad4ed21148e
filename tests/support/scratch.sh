# Sourced by the script tests that write files: work is a folder of their own,
# gone when the test ends however it ends.
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
