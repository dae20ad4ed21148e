// bounzer-sfx DIR: writes the six sound effects as DIR/effect0.wav ..
// DIR/effect5.wav (mono, 16-bit, 44100 Hz), the very samples the game plays.
// --help prints the usage, --version the version.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "audio/audio.h"
#include "bounzer_version.h"

namespace {

// Writes the low `bytes` bytes of value, least significant first, as WAV stores its numbers; for
// example 0x1234 with bytes 2 writes 0x34 and then 0x12.
void putLittle(std::FILE* file, uint32_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        std::fputc(int((value >> (8 * i)) & 0xFF), file);
}

bool writeWave(const std::string& path, const int16_t* samples, int count)
{
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file)
        return false;
    // Each mono 16-bit sample takes two bytes, so 1000 samples give 2000 data bytes.
    const uint32_t dataBytes = 2u * uint32_t(count);
    std::fputs("RIFF", file);
    // The RIFF size counts everything after this field: "WAVE" (4), the fmt chunk with its header
    // (8 + 16) and the data header (8), which is 36, plus the samples.
    putLittle(file, 36 + dataBytes, 4);
    std::fputs("WAVEfmt ", file);
    putLittle(file, 16, 4);
    putLittle(file, 1, 2);              // PCM
    putLittle(file, 1, 2);              // mono
    putLittle(file, effectRate, 4);     // frames per second
    putLittle(file, 2 * effectRate, 4); // bytes per second
    putLittle(file, 2, 2);              // bytes per frame
    putLittle(file, 16, 2);             // bits per sample
    std::fputs("data", file);
    putLittle(file, dataBytes, 4);
    for (int i = 0; i < count; ++i)
        putLittle(file, uint16_t(samples[i]), 2);
    // Errors from every write are caught once, through the stream's error flag; fclose also
    // counts, since buffered bytes are flushed there.
    bool written = !std::ferror(file);
    return std::fclose(file) == 0 && written;
}

} // namespace

int main(int argc, char** argv)
{
    const char* const usage = "usage: bounzer-sfx DIR\n"
                              "Writes the game's six sound effects as DIR/effect0.wav .. DIR/effect5.wav.\n";
    if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
        std::fputs(usage, stdout);
        return 0;
    }
    if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
        std::puts("bounzer-sfx " BOUNZER_VERSION);
        return 0;
    }
    if (argc != 2) {
        std::fputs(usage, stderr);
        return 2;
    }
    // Stops at the first file that cannot be opened or written and leaves earlier files in place;
    // DIR is never created here.
    for (int i = 0; i < effectCount; ++i) {
        std::string path = std::string(argv[1]) + "/effect" + std::to_string(i) + ".wav";
        if (!writeWave(path, effectSamples(i), effectLength(i))) {
            std::fprintf(stderr, "bounzer-sfx: cannot write %s\n", path.c_str());
            return 1;
        }
    }
    return 0;
}
