// Prints how fast the game renders music: busy 16- and 32-channel modules
// through the block renderer (ticks, mixer, PCM conversion) as a real-time
// factor, the same modules through libxmp with linear interpolation when it is
// installed (goal: at least twice its speed), and the time startSong takes to
// render its two-second ring for a 16-channel module (goal: under 2 ms).
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <thread>
#include <vector>

#include "audio/audio.h"
#include "music/music.h"
#include "support/xm_writer.h"

#ifdef BOUNZER_HAVE_LIBXMP
#include <xmp.h>
#endif

namespace {

constexpr int rate = 44100;
constexpr double renderSeconds = 20;
constexpr int repeats = 5; // best of, taken in turns: the machine is shared

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Builds an XM sample of 16-bit frames: either a sine of `cycle` frames per period at amplitude
// 12000, or noise. Lengths and loop points are given in frames and doubled because XM counts
// 16-bit samples in bytes, so 2000 frames become length 4000. In the type byte, 0x10 marks 16-bit
// data and the low bits carry the loop type.
XmSample sample16(int frames, double cycle, uint8_t loopType, int loopStart, int loopLength, bool noise)
{
    std::vector<int16_t> pcm(static_cast<size_t>(frames));
    // Fixed seed, so every run and every module gets the same noise.
    uint32_t state = 12345;
    for (int i = 0; i < frames; ++i) {
        state = state * 1103515245u + 12345u;
        // state >> 16 is 0..65535; subtracting 32768 and halving gives -16384..16383.
        pcm[size_t(i)] = noise ? int16_t((int32_t(state >> 16) - 32768) / 2)
                               : int16_t(std::lround(12000 * std::sin(6.283185307179586 * i / cycle)));
    }
    XmSample s;
    s.data = deltaEncode16(pcm);
    s.length = uint32_t(frames * 2);
    s.loopStart = uint32_t(loopStart * 2);
    s.loopLength = uint32_t(loopLength * 2);
    s.type = uint8_t(0x10 | loopType);
    return s;
}

// An 8-bit saw of period 40 frames, from -100 up to 95, with its loop over the middle half: for
// 1000 frames, start 250 and length 500.
XmSample sample8(int frames, uint8_t loopType)
{
    std::vector<int8_t> pcm(static_cast<size_t>(frames));
    for (int i = 0; i < frames; ++i)
        pcm[size_t(i)] = int8_t((i * 5) % 200 - 100);
    XmSample s;
    s.data = deltaEncode8(pcm);
    s.length = uint32_t(frames);
    s.loopStart = uint32_t(frames / 4);
    s.loopLength = uint32_t(frames / 2);
    s.type = loopType;
    return s;
}

// Every channel busy all the time: looped and one-shot samples, 8 and 16 bits,
// envelopes, auto-vibrato, vibrato, slides, panning, arpeggio and portamento.
std::vector<uint8_t> busyModule(int channels)
{
    XmSong file;
    file.channels = uint16_t(channels);
    file.speed = 3;
    file.bpm = 150;
    // Four orders that play patterns 0 to 3 once each.
    file.songLength = 4;
    for (int i = 0; i < 4; ++i)
        file.orders[size_t(i)] = uint8_t(i);
    for (int p = 0; p < 4; ++p) {
        XmPattern pattern;
        pattern.rows = 64;
        pattern.cells.resize(size_t(64 * channels));
        for (int r = 0; r < 64; ++r)
            for (int c = 0; c < channels; ++c) {
                XmCell& cell = pattern.cells[size_t(r * channels + c)];
                // Each column keeps one XM effect on every row, chosen by channel mod 5: vibrato,
                // volume slide, panning, arpeggio and portamento up.
                static const uint8_t effects[5][2] = {{4, 0x46}, {0xA, 0x01}, {8, 0x40}, {0, 0x37}, {1, 0x02}};
                cell.effect = effects[c % 5][0];
                cell.effectParam = effects[c % 5][1];
                // One row in four gets a new note, staggered by channel so triggers spread over
                // the rows: on row 0 of a 16-channel pattern, channels 0, 4, 8 and 12 start notes.
                if ((r + c) % 4 == 0) {
                    // Notes stay within 25..84, and instruments 1..4 follow the channel.
                    cell.note = uint8_t(25 + (r * 7 + c * 5 + p * 3) % 60);
                    cell.instrument = uint8_t(1 + c % 4);
                    // Volume-column values 0x30..0x4F set volumes 32..63.
                    cell.volumeColumn = uint8_t(0x10 + 32 + (r + c) % 32);
                }
            }
        file.patterns.push_back(pattern);
    }
    XmInstrument sine;
    sine.samples.push_back(sample16(2000, 100, 1, 0, 2000, false));
    XmInstrument saw;
    saw.samples.push_back(sample8(1000, 2));
    XmInstrument noise;
    // 30000 frames with loop type 0: the one-shot sample, which plays out and stops.
    noise.samples.push_back(sample16(30000, 1, 0, 0, 0, true));
    XmInstrument shaped;
    shaped.samples.push_back(sample16(4000, 37, 2, 1000, 2000, false));
    // Four (x, y) envelope points; flags 3 turn the envelope on with a sustain at point 2.
    shaped.volume.points = {0, 64, 10, 40, 30, 50, 60, 0};
    shaped.volume.pointCount = 4;
    shaped.volume.sustain = 2;
    shaped.volume.flags = 3;
    shaped.panning.points = {0, 10, 20, 54, 40, 10};
    shaped.panning.pointCount = 3;
    shaped.panning.loopStart = 0;
    shaped.panning.loopEnd = 2;
    // Flags 5 turn the panning envelope on and loop it over points 0 to 2.
    shaped.panning.flags = 5;
    shaped.vibratoDepth = 6;
    shaped.vibratoRate = 20;
    shaped.vibratoSweep = 8;
    shaped.fadeout = 300;
    // Order matters: the cells refer to instruments 1..4 in this order.
    file.instruments = {sine, saw, noise, shaped};
    return writeXm(file);
}

// Seconds of wall time to render seconds of audio with the game's renderer.
double renderOurs(const std::vector<uint8_t>& module, double seconds)
{
    const char* reason = nullptr;
    Song* song = loadSongFromMemory(module.data(), module.size(), &reason);
    if (song == nullptr) {
        std::fprintf(stderr, "bench_music: fixture refused: %s\n", reason);
        // A negative time makes main stop with exit status 1.
        return -1;
    }
    const int32_t blockFrames = blockFramesFor(rate);
    initMixer(rate);
    resetPlayback(song, 0, rate);
    std::vector<float> block(size_t(blockFrames) * 2);
    std::vector<int16_t> pcm(block.size());
    // Truncated to whole blocks, so slightly less than `seconds` may be rendered.
    const int64_t blocks = int64_t(seconds * rate / blockFrames);
    const Clock::time_point start = Clock::now();
    for (int64_t i = 0; i < blocks; ++i) {
        mixBlock(song, block.data(), blockFrames);
        // The PCM conversion is timed as well, since each block the game plays needs it.
        convertToPcm16(pcm.data(), block.data(), blockFrames);
    }
    const double elapsed = secondsSince(start);
    freeSong(song);
    return elapsed;
}

#ifdef BOUNZER_HAVE_LIBXMP
// The same module through libxmp, timed the same way for comparison.
double renderLibxmp(const std::vector<uint8_t>& module, double seconds)
{
    xmp_context context = xmp_create_context();
    if (xmp_load_module_from_memory(context, module.data(), long(module.size())) != 0) {
        xmp_free_context(context);
        std::fprintf(stderr, "bench_music: libxmp refused the fixture\n");
        // The -1 survives std::min in main, and the peer > 0 test then leaves out the libxmp
        // figures.
        return -1;
    }
    xmp_start_player(context, rate, 0);
    xmp_set_player(context, XMP_PLAYER_INTERP, XMP_INTERP_LINEAR);
    // 884 stereo frames of int16; xmp_play_buffer takes the size in bytes, hence the doubling:
    // 3536.
    std::vector<int16_t> pcm(884 * 2);
    // 20 s at 44100 Hz gives 882000 / 884 = 997 blocks.
    const int64_t blocks = int64_t(seconds * rate / 884);
    const Clock::time_point start = Clock::now();
    for (int64_t i = 0; i < blocks; ++i)
        xmp_play_buffer(context, pcm.data(), int(pcm.size() * 2), 0);
    const double elapsed = secondsSince(start);
    xmp_end_player(context);
    xmp_release_module(context);
    xmp_free_context(context);
    return elapsed;
}
#endif

// Times startSong on its own, then as a section change while a song is already playing; prints
// median and extremes of 21 runs each.
void prefillTimes(const std::vector<uint8_t>& module)
{
    const char* reason = nullptr;
    Song* song = loadSongFromMemory(module.data(), module.size(), &reason);
    if (song == nullptr)
        return;
    SoftwareSoundDevice device;
    MusicStream stream;
    if (!openMusicStream(stream, rate, &device))
        return;
    std::vector<double> times, changes;
    for (int i = 0; i < 21; ++i) {
        const Clock::time_point start = Clock::now();
        // Start position alternates between 0 and 2.
        startSong(stream, song, (i % 2) * 2);
        times.push_back(secondsSince(start) * 1000);
        stopSong(stream); // waiting for the mixing thread stays outside this timing
    }
    // A section change as the game makes it: the running song's mixing thread
    // is stopped, then the ring is filled again, all between two frames.
    startSong(stream, song, 0);
    for (int i = 0; i < 21; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(7)); // the thread somewhere in its poll
        const Clock::time_point start = Clock::now();
        startSong(stream, song, (i % 2) * 2);
        changes.push_back(secondsSince(start) * 1000);
    }
    stopSong(stream);
    freeSong(song);
    closeMusicStream(stream);
    // With 21 sorted values, index 10 is the median.
    std::sort(times.begin(), times.end());
    std::sort(changes.begin(), changes.end());
    std::printf("startSong pre-fill of the %d-frame ring, 16 channels: median %.2f ms, best %.2f ms "
                "(goal under 2 ms)\n",
                stream.ringFrames, times[times.size() / 2], times.front());
    std::printf("section change while a song plays (stop, then pre-fill): median %.2f ms, worst %.2f ms\n",
                changes[changes.size() / 2], changes.back());
}

} // namespace

int main()
{
    for (int channels : {16, 32}) {
        const std::vector<uint8_t> module = busyModule(channels);
        // A start far above any real time, so the first std::min takes the measured value.
        double ours = 1e9;
#ifdef BOUNZER_HAVE_LIBXMP
        double peer = 1e9;
#endif
        // Each repeat times ours and then libxmp, so load from other programs affects both; the
        // best of five is kept.
        for (int i = 0; i < repeats; ++i) {
            const double time = renderOurs(module, renderSeconds);
            if (time <= 0)
                return 1;
            ours = std::min(ours, time);
#ifdef BOUNZER_HAVE_LIBXMP
            peer = std::min(peer, renderLibxmp(module, renderSeconds));
#endif
        }
        // Real-time factor: 20 s of music rendered in 0.1 s prints as 200x.
        std::printf("%d channels: %.0f s of music in %.3f s (best of %d), %.0fx real time", channels, renderSeconds,
                    ours, repeats, renderSeconds / ours);
#ifdef BOUNZER_HAVE_LIBXMP
        if (peer > 0)
            std::printf("; libxmp (linear) %.0fx real time; ours / libxmp %.2f (goal at least 2)", renderSeconds / peer,
                        peer / ours);
#endif
        std::printf("\n");
    }
    // The pre-fill is measured with the 16-channel module only.
    prefillTimes(busyModule(16));
    return 0;
}
