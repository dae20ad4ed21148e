#!/usr/bin/env bash
# Runs a command on a fresh virtual X display (1024x768, 24-bit), with SDL's
# silent audio driver so no sound card is needed and no message box waits.
# -noreset: by default the server starts over whenever its last client leaves,
# and a program connecting in that moment is refused and finds no display.
set -euo pipefail
export SDL_AUDIODRIVER="${SDL_AUDIODRIVER:-dummy}"
exec xvfb-run -a -s "-screen 0 1024x768x24 -noreset" "$@"
