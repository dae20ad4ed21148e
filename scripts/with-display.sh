#!/usr/bin/env bash
# Runs a command on a fresh virtual X display (1024x768, 24-bit), with SDL's
# silent audio driver so no sound card is needed and no message box waits.
# -noreset: by default the server starts over whenever its last client leaves,
# and a program connecting in that moment is refused and finds no display.
# -r: no key auto-repeat. A scripted key press whose release is held up on a
# busy machine would otherwise repeat, and the game takes each repeat as one
# more press: a second Enter reopens the menu it has just closed.
set -euo pipefail
export SDL_AUDIODRIVER="${SDL_AUDIODRIVER:-dummy}"
exec xvfb-run -a -s "-screen 0 1024x768x24 -noreset -r" "$@"
