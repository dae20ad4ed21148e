// bounzer-compose OUT.xm [--dump]
// Writes the game's music module. The file must be exactly moduleBytes long; every length in it is fixed
// by the score and the instruments except the cymbal's noise sample, whose length takes up the rest.
// --dump also prints every pattern as a tracker would show it, for reading the score.
#include <cstdio>
#include <cstring>
#include <fstream>
#include <stdexcept>

#include "instruments.h"
#include "score.h"

namespace {

// The run fails unless the written module is exactly this many bytes.
constexpr int moduleBytes = 48326;
// The cymbal is 8-bit, so each frame is one byte; these bounds are therefore also the byte range
// the cymbal may take.
constexpr int shortestNoise = 1000, longestNoise = 8000; // frames of cymbal noise that still sound right

// Prints each pattern row by row, one column group per channel: note, volume as v00..v64 or raw
// hex, then the effect only when it or its parameter is nonzero.
void dump(const compose::ModuleDraft& module)
{
    static const char* names[12] = {"C-", "C#", "D-", "D#", "E-", "F-", "F#", "G-", "G#", "A-", "A#", "B-"};
    for (size_t i = 0; i < module.patterns.size(); ++i) {
        // Held by value because Pattern::at is non-const and module is const here.
        compose::Pattern p = module.patterns[i];
        std::printf("pattern %zu (%d rows, %d bytes)\n", i, p.rowCount, compose::storedPatternSize(p));
        for (int row = 0; row < p.rowCount; ++row) {
            std::printf("%02d", row);
            for (int ch = 0; ch < compose::channelCount; ++ch) {
                const compose::Cell& c = p.at(row, ch);
                char noteText[4] = "...";
                if (c.note == compose::noteKeyOff)
                    std::strcpy(noteText, "===");
                else if (c.note)
                    std::snprintf(noteText, 4, "%s%d", names[(c.note - 1) % 12], (c.note - 1) / 12);
                std::printf(" %s", noteText);
                if (c.volumeColumn >= 0x10 && c.volumeColumn <= 0x50)
                    std::printf("v%02d", c.volumeColumn - 0x10);
                else if (c.volumeColumn)
                    std::printf("%02X ", c.volumeColumn);
                else
                    std::printf("...");
                if (c.effect || c.effectParam)
                    std::printf("%c%02X", c.effect < 10 ? '0' + c.effect : 'A' + c.effect - 10, c.effectParam);
            }
            std::printf("\n");
        }
    }
}

} // namespace

// Exits 0 on help or success, 2 when no output path is given, 1 on any failure.
int main(int argc, char** argv)
{
    const char* const usage = "usage: bounzer-compose OUT.xm [--dump]\n";
    if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
        std::fputs(usage, stdout);
        std::fputs("Writes the game's music module from the score and instruments in tools/compose; --dump also\n"
                   "prints its patterns.\n",
                   stdout);
        return 0;
    }
    if (argc < 2) {
        std::fputs(usage, stderr);
        return 2;
    }
    try {
        compose::ModuleDraft module;
        module.name = "Bounzer";
        compose::writeScore(module);
        // First pass: build with the shortest cymbal only to measure what everything else takes.
        module.instruments = compose::makeInstruments(shortestNoise);
        // Subtracts the cymbal's one-byte frames; e.g. a 45000-byte first pass leaves 44000 fixed
        // bytes, and 48326 − 44000 = 4326 frames for the cymbal.
        int fixedBytes = static_cast<int>(compose::writeModule(module).size()) - shortestNoise;
        int noiseFrames = moduleBytes - fixedBytes;
        if (noiseFrames < shortestNoise || noiseFrames > longestNoise) {
            std::fprintf(stderr, "bounzer-compose: the score leaves %d bytes for the cymbal (wants %d..%d)\n",
                         noiseFrames, shortestNoise, longestNoise);
            return 1;
        }
        // Second pass with the cymbal sized to fill the remainder exactly.
        module.instruments = compose::makeInstruments(noiseFrames);
        std::vector<uint8_t> bytes = compose::writeModule(module);
        // Guards the assumption that only the cymbal's frame count changed between the two passes.
        if (static_cast<int>(bytes.size()) != moduleBytes)
            throw std::runtime_error("size mismatch");
        std::ofstream out(argv[1], std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        // Checks the stream after writing, which catches both an open failure and a short write.
        if (!out)
            throw std::runtime_error(std::string("cannot write ") + argv[1]);
        // "--dump" is recognised only as the second argument, and only after the file has been
        // written; other extra arguments are ignored.
        if (argc > 2 && std::strcmp(argv[2], "--dump") == 0)
            dump(module);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bounzer-compose: %s\n", e.what());
        return 1;
    }
    return 0;
}
