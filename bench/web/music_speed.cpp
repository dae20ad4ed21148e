// Prints how fast the game's own module renders through its block renderer
// (ticks, mixer, PCM conversion), as seconds of music per CPU second, and how
// long a whole two-second ring takes (what a section change costs). The same
// source is built natively and, by the browser build, for node, so the two
// can be set side by side.
//   bench_web_music [SECONDS]     (default 600 seconds of music)
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "audio/audio.h"
#include "music/music.h"

namespace {

constexpr int32_t rate = 44100;
constexpr int repeats = 5; // best of: the machine is shared

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Seconds taken to render frames frames of song from order 0.
double render(Song* song, int32_t blockFrames, int64_t frames, std::vector<float>& block, std::vector<int16_t>& pcm)
{
    resetPlayback(song, 0, rate);
    const Clock::time_point start = Clock::now();
    for (int64_t done = 0; done < frames; done += blockFrames) {
        mixBlock(song, block.data(), blockFrames);
        convertToPcm16(pcm.data(), block.data(), blockFrames);
    }
    return secondsSince(start);
}

} // namespace

int main(int argc, char** argv)
{
    const double seconds = argc > 1 ? std::atof(argv[1]) : 600.0;
    Song* song = createSong(0);
    if (song == nullptr || seconds <= 0) {
        std::fputs("bench_web_music: the embedded module did not load\n", stderr);
        return 1;
    }
    MusicStream stream;
    openMusicStream(stream, rate, nullptr); // no device: the rate and the ring's geometry only
    const int32_t blockFrames = stream.blockFrames, ringFrames = stream.ringFrames;
    initMixer(rate);
    std::vector<float> block(size_t(blockFrames) * 2);
    std::vector<int16_t> pcm(size_t(blockFrames) * 2);

    double best = 1e9, bestRing = 1e9;
    for (int r = 0; r < repeats; ++r) {
        const double taken = render(song, blockFrames, int64_t(seconds * rate), block, pcm);
        best = taken < best ? taken : best;
        const double ring = render(song, blockFrames, ringFrames, block, pcm);
        bestRing = ring < bestRing ? ring : bestRing;
    }
    std::printf("embedded module: %.0f x real time (%.0f s of music in %.3f s), a whole ring (%.2f s) in %.2f ms\n",
                seconds / best, seconds, best, double(ringFrames) / rate, bestRing * 1000.0);
    freeSong(song);
    return 0;
}
