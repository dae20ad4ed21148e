// Reading a replay from a file, apart from the decoding so that a build
// without files (the browser's) need not link it.
#include "replay/replay.h"

#include <memory>

namespace {

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

} // namespace

Replay loadReplayFile(const char* path, uint64_t expectedRulesId)
{
    Replay cannotRead{ReplayCannotRead, std::string("cannot read ") + path, 0, 0, {}, {}};
    std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path, "rb"));
    if (!file)
        return cannotRead;
    // Read in pieces rather than trusting a size the file reports: a pipe or
    // a growing file has none. One byte past the cap is enough to refuse.
    std::vector<uint8_t> bytes;
    constexpr size_t piece = 1 << 16;
    while (bytes.size() <= maxReplayBytes) {
        size_t at = bytes.size();
        bytes.resize(at + piece);
        size_t got = std::fread(bytes.data() + at, 1, piece, file.get());
        bytes.resize(at + got);
        if (got < piece)
            break;
    }
    if (std::ferror(file.get()))
        return cannotRead;
    return readReplay(bytes.data(), bytes.size(), expectedRulesId);
}
