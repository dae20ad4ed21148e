// Feeds any bytes to the XM loader: it must load them or refuse them with a one-line reason, and a loaded
// song must keep every promise song.h makes (the sanitizers catch any read outside what was allocated).
// A loaded song is then played for a few ticks from order 0 and from an order picked by the input, through
// the player, the mixer and the PCM conversion.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "audio/audio.h"
#include "music/music.h"

namespace {

void require(bool condition)
{
    if (!condition)
        std::abort();
}

// Sums every frame the mixer may read, so that the sanitizers see each access.
volatile int sink;

void checkSong(const Song& song)
{
    require(song.channelCount >= 0 && song.channelCount <= maxChannels);
    require(song.songLength >= 0 && song.songLength <= maxOrders);
    for (int order = 0; order < song.songLength; ++order)
        require(song.orderTable[order] < song.patternCount);
    for (int p = 0; p < song.patternCount; ++p) {
        const Pattern& pattern = song.patterns[p];
        require(pattern.rowCount >= 1 && pattern.rowCount <= maxRows);
        int cells = pattern.rowCount * song.channelCount;
        if (cells > 0)
            sink = sink + pattern.cells[cells - 1].note + pattern.cells[0].effect;
    }
    for (int i = 0; i < song.instrumentCount; ++i) {
        const Instrument& instrument = song.instruments[i];
        require(instrument.sampleCount >= 0 && instrument.sampleCount <= maxSamplesPerInstrument);
        require(instrument.volumeEnvelope.pointCount <= maxEnvelopePoints &&
                instrument.panningEnvelope.pointCount <= maxEnvelopePoints);
        for (int s = 0; s < maxSamplesPerInstrument; ++s) {
            const Sample* sample = instrument.samples[s];
            require(sample != nullptr);
            require(s < instrument.sampleCount || sample == &emptySample);
            require(sample->length >= 0 && sample->loopStart >= 0 && sample->loopLength >= 0);
            require(int64_t{sample->loopStart} + sample->loopLength <= sample->length);
            require((sample->loopType & (LoopForward | LoopBidirectional)) == 0 || sample->loopLength > 0);
            require((sample->data == nullptr) == (sample->length == 0));
            uint32_t sum = 0;
            for (int32_t f = 0; f < sample->length + (sample->length > 0 ? sampleGuardFrames : 0); ++f)
                sum += static_cast<uint16_t>(sample->data[f]);
            sink = sink + static_cast<int>(sum & 0xFF);
        }
    }
}

constexpr int32_t rate = 44100;
constexpr int32_t playedFrames = 4096; // about five ticks at 125 BPM
float mixed[2 * playedFrames];
int16_t pcm[2 * playedFrames];

void play(Song* song, int32_t order)
{
    initMixer(rate); // the voices may still point at the previous input's samples
    resetPlayback(song, order, rate);
    mixBlock(song, mixed, playedFrames);
    convertToPcm16(pcm, mixed, playedFrames);
    sink = sink + pcm[2 * playedFrames - 1];
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const char* reason = nullptr;
    Song* song = loadSongFromMemory(data, size, &reason);
    if (song == nullptr) {
        require(reason != nullptr && reason[0] != '\0' && std::strchr(reason, '\n') == nullptr);
        return 0;
    }
    checkSong(*song);
    play(song, 0);
    play(song, size > 0 ? data[size - 1] : 0);
    freeSong(song);
    return 0;
}
