// bounzer: the game.
//
//   bounzer [--window]
//
// It opens full screen, or with --window in a window; F11 or Alt+Enter
// switches between the two while it runs. --help prints the usage, --version
// the version; any other argument is refused with one line and status 2.
// SIGTERM, SIGINT and SIGHUP end it as closing its window does, in any phase,
// with status 128 plus the signal's number; a second SIGINT ends it at once.
#include <cstdio>
#include <cstring>

#include "bounzer_version.h"
#include "platform/platform.h"
#include "shell/shell.h"

namespace {

const char* const usage = "usage: bounzer [--window]\n"
                          "A 3D paddle-and-ball game.\n"
                          "  --window  start in a window rather than full screen\n"
                          "  --help    show this and end\n"
                          "  --version show the version and end\n"
                          "While it runs, F11 or Alt+Enter switches between full screen and a window.\n";

} // namespace

int main(int argc, char** argv)
{
    bool windowed = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--window") == 0) {
            windowed = true;
        } else if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            std::fputs(usage, stdout);
            return 0;
        } else if (std::strcmp(argv[i], "--version") == 0) {
            std::puts("bounzer " BOUNZER_VERSION);
            return 0;
        } else {
            std::fprintf(stderr, "bounzer: unknown option '%s' (bounzer --help lists the options)\n", argv[i]);
            return 2;
        }
    }
    // Before SDL or the devices start any thread of their own.
    catchStopSignals();
    int status = 0;
    {
        SdlPlatform platform(SdlWindowShown);
        if (windowed)
            platform.startWindowed();
        status = runProgram(platform);
    }
    releaseStopSignals();
    return stopSignal() != 0 ? stopSignalExitStatus(stopSignal()) : status;
}
