# Sourced first by the script tests that open windows. Without a display the
# whole script runs again on a virtual one, 1024x768 as the scripts' pixel
# positions expect, and kept from starting over between programs (see
# scripts/with-display.sh); the game's sound goes to SDL's silent driver unless
# the script asks for another.
if [ -z "${DISPLAY:-}" ]; then
  exec xvfb-run -a -s "-screen 0 1024x768x24 -noreset" bash "$0" "$@"
fi
export SDL_AUDIODRIVER="${SDL_AUDIODRIVER:-dummy}"
