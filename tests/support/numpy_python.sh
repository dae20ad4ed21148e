# Sourced by the script tests that read pictures or sound with numpy: python
# names an interpreter that has it. The distribution's own does; a python3
# found first on the PATH (a virtual environment's, say) may not.
python=""
for p in python3 /usr/bin/python3; do
  "$p" -c 'import numpy' 2> /dev/null && { python=$p; break; }
done
[ -n "$python" ] || { echo "FAIL: no python3 with numpy"; exit 1; }
