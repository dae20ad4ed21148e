// bounzer-xm render: plays a module through the game's own block renderer (its ticks, mixer and PCM
// conversion) into a 44100 Hz stereo 16-bit WAV file, block by block as it is rendered, so that memory does
// not grow with the song. Without --seconds it renders one pass of the song: up to the first row tick that
// plays an order and row already played.
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "audio/audio.h"
#include "music/music.h"
#include "pass_watch.h"
#include "wav_writer.h"
#include "xm_tool.h"

namespace {

constexpr int32_t blockFrames = blockFramesFor(toolRate); // rendered in the music stream's blocks

const char* const renderUsage = "usage: bounzer-xm render FILE.xm|--embedded OUT.wav [--seconds S] [--order N]\n";
const char* const renderHelp =
    "\n"
    "Renders a module through the game's own player and mixer into a 44100 Hz stereo 16-bit WAV file,\n"
    "the same samples the game would play.\n"
    "\n"
    "  FILE.xm|--embedded  an XM file, or the module the game carries\n"
    "  OUT.wav             the file to write\n"
    "  --seconds S         render S seconds (at most 3600); without it, one pass of the song: until play\n"
    "                      comes back to an order and row already played (a pass that never ends is cut\n"
    "                      after an hour)\n"
    "  --order N           start at order-table position N (default 0)\n"
    "\n"
    "Prints the frames and seconds written. Exit status 0 when written, 1 when the module is refused or\n"
    "the file cannot be written, 2 for a usage error.\n";

} // namespace

int runRender(int argc, char** argv)
{
    SongRequest request;
    const int status = openSongRequest({"render", renderUsage, renderHelp, 2, false}, argc, argv, request);
    if (status >= 0)
        return status;
    Song* const song = request.song;
    const SongSpan& span = request.span;
    const char* const out = argv[2];
    const bool timed = span.seconds > 0;
    const int64_t wanted = int64_t((timed ? span.seconds : longestPassSeconds) * toolRate + 0.5);
    WavWriter wav;
    if (!openWav(wav, out, toolRate, timed ? wanted : 0)) {
        std::fprintf(stderr, "bounzer-xm: %s: cannot create: %s\n", out, std::strerror(errno));
        freeSong(song);
        return 1;
    }
    initMixer(toolRate);
    resetPlayback(song, span.order, toolRate);
    watchPass(song, nullptr);

    float block[2 * blockFrames];
    int16_t pcm[2 * blockFrames];
    int64_t rendered = 0;
    // A pass ends at the first frame of the repeated row, which falls inside the block that played it.
    while (rendered < wanted && (timed || passWatch.endFrame < 0)) {
        mixBlock(song, block, blockFrames);
        int64_t end = rendered + blockFrames;
        if (end > wanted)
            end = wanted;
        if (!timed && passWatch.endFrame >= 0 && end > passWatch.endFrame)
            end = passWatch.endFrame;
        convertToPcm16(pcm, block, int32_t(end - rendered));
        appendWav(wav, pcm, int32_t(end - rendered));
        rendered += blockFrames;
    }
    freeSong(song);
    const int64_t frames = wav.frames;
    if (!finishWav(wav)) {
        std::fprintf(stderr, "bounzer-xm: %s: cannot write\n", out);
        return 1;
    }
    const bool cut = !timed && passWatch.endFrame < 0;
    std::printf("%lld frames, %.3f s%s\n", static_cast<long long>(frames), double(frames) / toolRate,
                cut ? " (the pass did not end; cut)" : "");
    return 0;
}
