// What bounzer-xm's subcommands share: loading the module named on the command line and the options of a
// span of the song.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <vector>

#include "xm_tool.h"

namespace {

constexpr std::streamoff largestFile = 64 << 20; // far beyond any module; keeps a stray argument harmless

} // namespace

Song* loadSongArgument(const char* source)
{
    static char openFailure[128];
    const char* reason = "cannot load";
    Song* song = nullptr;
    if (std::strcmp(source, "--embedded") == 0) {
        song = createSong(0);
        reason = "the embedded module does not load";
    } else {
        std::error_code error;
        const bool directory = std::filesystem::is_directory(source, error);
        errno = 0;
        std::ifstream file(source, std::ios::binary | std::ios::ate);
        if (directory) {
            reason = "is a directory";
        } else if (!file) {
            // The system's reason, where the stream left one.
            if (errno != 0) {
                std::snprintf(openFailure, sizeof openFailure, "cannot open: %s", std::strerror(errno));
                reason = openFailure;
            } else {
                reason = "cannot open";
            }
        } else if (file.tellg() < 0 || file.tellg() > largestFile) {
            reason = "file too large";
        } else {
            std::vector<uint8_t> bytes(static_cast<size_t>(file.tellg()));
            file.seekg(0);
            if (!file.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size())))
                reason = "cannot read";
            else
                song = loadSongFromMemory(bytes.data(), bytes.size(), &reason);
        }
    }
    if (song == nullptr)
        std::fprintf(stderr, "bounzer-xm: %s: %s\n", source, reason);
    return song;
}

OptionResult readSpanOption(const char* command, int argc, char** argv, int& i, SongSpan& span)
{
    const bool seconds = std::strcmp(argv[i], "--seconds") == 0;
    const bool order = std::strcmp(argv[i], "--order") == 0;
    if (!seconds && !order)
        return OptionResult::NotMine;
    if (i + 1 >= argc) {
        std::fprintf(stderr, "bounzer-xm %s: %s needs a value\n", command, argv[i]);
        return OptionResult::Bad;
    }
    const char* value = argv[++i];
    char* end = nullptr;
    if (seconds) {
        span.seconds = std::strtod(value, &end);
        if (*end != '\0' || !(span.seconds > 0) || span.seconds > longestPassSeconds) {
            std::fprintf(stderr, "bounzer-xm: --seconds takes a number above 0, at most %.0f\n", longestPassSeconds);
            return OptionResult::Bad;
        }
    } else {
        const long number = std::strtol(value, &end, 10);
        if (*end != '\0' || end == value || number < 0 || number >= maxOrders) {
            std::fputs("bounzer-xm: --order takes an order 0..255\n", stderr);
            return OptionResult::Bad;
        }
        span.order = int32_t(number);
    }
    return OptionResult::Taken;
}

bool songHasOrder(const Song& song, const char* source, const SongSpan& span)
{
    if (span.order == 0 || span.order < song.songLength)
        return true;
    std::fprintf(stderr, "bounzer-xm: %s: order %d is beyond the song's %d orders\n", source, int(span.order),
                 int(song.songLength));
    return false;
}

bool asksForHelp(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0)
            return true;
    return false;
}
