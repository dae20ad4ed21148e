# Sourced first by the script tests that open windows. Without a display the
# whole script runs again on a virtual one, 1024x768 as the scripts' pixel
# positions expect, kept from starting over between programs and without key
# auto-repeat (scripts/with-display.sh says why); the game's sound goes to
# SDL's silent driver unless the script asks for another.
if [ -z "${DISPLAY:-}" ]; then
  exec xvfb-run -a -s "-screen 0 1024x768x24 -noreset -r" bash "$0" "$@"
fi
export SDL_AUDIODRIVER="${SDL_AUDIODRIVER:-dummy}"
