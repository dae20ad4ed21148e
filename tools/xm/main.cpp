// bounzer-xm: looks at, renders and plays XM modules through the game's own loader, player and mixer.
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "bounzer_version.h"
#include "xm_tool.h"

namespace {

const char* const usageText =
    "usage: bounzer-xm info FILE.xm|--embedded\n"
    "       bounzer-xm render FILE.xm|--embedded OUT.wav [--seconds S] [--order N]\n"
    "       bounzer-xm play FILE.xm|--embedded [--order N] [--seconds S] [--loop]\n"
    "  info    prints the loaded song: header, orders, patterns, instruments, envelopes, samples, and what\n"
    "          of the module the player ignores\n"
    "  render  plays the song through the game's player and mixer into a 44100 Hz stereo 16-bit WAV;\n"
    "          without --seconds, one pass: until play comes back to an order and row already played\n"
    "  play    plays the song through the sound output, the way the game plays its music\n"
    "bounzer-xm COMMAND --help tells more of each; bounzer-xm --version shows the version.\n";

// Hands `play` to bounzer-xm-play beside this program, with the same arguments: only the player loads the
// sound libraries (SDL and the dozens it brings), which would otherwise cost every info and render some
// milliseconds and megabytes at start.
int startPlayer(char** argv)
{
    std::error_code error;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
    // Without a link to this program, the player is looked for on the PATH.
    const std::string player =
        error ? std::string("bounzer-xm-play") : (self.parent_path() / "bounzer-xm-play").string();
    argv[1] = const_cast<char*>("bounzer-xm play");
    execvp(player.c_str(), argv + 1);
    std::fprintf(stderr, "bounzer-xm: play: cannot start %s: %s\n", player.c_str(), std::strerror(errno));
    return 1;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc >= 2) {
        const char* command = argv[1];
        if (std::strcmp(command, "info") == 0)
            return runInfo(argc - 1, argv + 1);
        if (std::strcmp(command, "render") == 0)
            return runRender(argc - 1, argv + 1);
        if (std::strcmp(command, "play") == 0)
            return startPlayer(argv);
        if (std::strcmp(command, "--help") == 0 || std::strcmp(command, "-h") == 0 ||
            std::strcmp(command, "help") == 0) {
            std::fputs(usageText, stdout);
            return 0;
        }
        if (std::strcmp(command, "--version") == 0) {
            std::puts("bounzer-xm " BOUNZER_VERSION);
            return 0;
        }
        std::fprintf(stderr, "bounzer-xm: unknown command %s\n", command);
    }
    std::fputs(usageText, stderr);
    return 2;
}
