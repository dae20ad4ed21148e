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

// Caps the file size before any bytes are allocated: 64 << 20 is 67,108,864 bytes.
constexpr std::streamoff largestFile = 64 << 20; // far beyond any module; keeps a stray argument harmless

// Taken means the option and its value were consumed. NotMine leaves argv[i] for the caller to try
// as --loop or to report as unknown. Bad ends the command with status 2.
enum class OptionResult {
    Taken,
    NotMine,
    Bad
};

// Reads the option at argv[i] if it is --seconds or --order, moving i past its value. Bad: a message naming
// command went to stderr.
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
        // The negated test also refuses NaN. An empty value parses as 0 with *end at the
        // terminator, so the lower bound is what refuses it.
        if (*end != '\0' || !(span.seconds > 0) || span.seconds > longestPassSeconds) {
            std::fprintf(stderr, "bounzer-xm: --seconds takes a number above 0, at most %.0f\n", longestPassSeconds);
            return OptionResult::Bad;
        }
    } else {
        const long number = std::strtol(value, &end, 10);
        // end == value is needed here, unlike for --seconds: an empty value parses as 0, which is
        // in range.
        if (*end != '\0' || end == value || number < 0 || number >= maxOrders) {
            std::fputs("bounzer-xm: --order takes an order 0..255\n", stderr);
            return OptionResult::Bad;
        }
        span.order = int32_t(number);
    }
    return OptionResult::Taken;
}

} // namespace

Song* loadSongArgument(const char* source)
{
    // Static because reason points into it after the snprintf. Each call overwrites it, and its
    // text is printed before this function returns.
    static char openFailure[128];
    const char* reason = "cannot load";
    Song* song = nullptr;
    if (std::strcmp(source, "--embedded") == 0) {
        song = createSong(0);
        reason = "the embedded module does not load";
    } else {
        std::error_code error;
        // The error_code overload reports failure through error instead of throwing. The directory
        // test is made apart from the stream and wins over it.
        const bool directory = std::filesystem::is_directory(source, error);
        // Cleared so that an errno left by an earlier call is not printed as the stream's reason.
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
            // The stream was left at the end by ate; it must go back to 0 before the read.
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

int answerHelpOrUsage(const char* usage, const char* help, int argc, char** argv, int least, int most)
{
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            std::fputs(usage, stdout);
            std::fputs(help, stdout);
            return 0;
        }
    }
    // argv[0] is the subcommand's name, so argc - 1 counts only what follows it.
    if (argc - 1 < least || argc - 1 > most) {
        std::fputs(usage, stderr);
        return 2;
    }
    return -1;
}

int openSongRequest(const SongCommand& command, int argc, char** argv, SongRequest& request)
{
    // Passing argc as most means only the lower bound can fail. For render, with leading 2,
    // "render x.xm" gives argc - 1 = 1 < 2, so usage goes to stderr with status 2.
    const int answered = answerHelpOrUsage(command.usage, command.help, argc, argv, command.leading, argc);
    if (answered >= 0)
        return answered;
    // Options start after the leading arguments. readSpanOption moves i past each value it takes.
    for (int i = command.leading + 1; i < argc; ++i) {
        const OptionResult result = readSpanOption(command.name, argc, argv, i, request.span);
        if (result == OptionResult::Bad)
            return 2;
        if (result == OptionResult::Taken)
            continue;
        if (command.takesLoop && std::strcmp(argv[i], "--loop") == 0) {
            request.loop = true;
            continue;
        }
        std::fprintf(stderr, "bounzer-xm %s: unknown option %s\n", command.name, argv[i]);
        std::fputs(command.usage, stderr);
        return 2;
    }
    const char* const source = argv[1];
    Song* song = loadSongArgument(source);
    if (song == nullptr)
        return 1;
    const SongSpan& span = request.span;
    // Order 0 is always accepted. With a songLength of 10, --order 10 is refused and --order 9 is
    // accepted.
    if (span.order != 0 && span.order >= song->songLength) {
        std::fprintf(stderr, "bounzer-xm: %s: order %d is beyond the song's %d orders\n", source, int(span.order),
                     int(song->songLength));
        freeSong(song);
        return 1;
    }
    request.song = song;
    // -1 tells the caller to go on. request.song now belongs to it and must be freed with
    // freeSong.
    return -1;
}
