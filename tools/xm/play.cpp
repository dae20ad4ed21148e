// bounzer-xm play: plays a module through the sound output the way the game plays its music: the game's
// music stream (its ring of blocks kept full by its mixing thread) on the game's SDL sound device. A status
// line tells the order, pattern and row being heard and the time played; q or Ctrl+C stops.
//
// What is heard is what the mixing thread rendered almost a ring (two seconds) earlier. The watch on the
// song's ticks (mixing thread) queues each row with the frame it starts at; the main thread follows the
// buffer's play cursor and shows the last row whose frame the cursor has passed.
#include <atomic>
#include <cstdio>
#include <cstring>

#include <unistd.h>

#include "music/music.h"
#include "pass_watch.h"
#include "platform/platform.h"
#include "terminal.h"
#include "xm_tool.h"

namespace {

constexpr int statusIntervalMs = 50;
constexpr int32_t frameBytes = 4; // 16-bit stereo

const char* const playUsage = "usage: bounzer-xm play FILE.xm|--embedded [--order N] [--seconds S] [--loop]\n";
const char* const playHelp =
    "\n"
    "Plays a module through the sound output with the game's own player, mixer and music stream.\n"
    "\n"
    "  FILE.xm|--embedded  an XM file, or the module the game carries\n"
    "  --order N           start at order-table position N (default 0)\n"
    "  --seconds S         play S seconds (at most 3600); without it, one pass of the song: until play\n"
    "                      comes back to an order and row already played\n"
    "  --loop              play on until stopped (the song loops as it does in the game)\n"
    "\n"
    "q or Ctrl+C stops. On a terminal one status line shows the order, pattern and row being heard and\n"
    "the time played; otherwise a line is printed at each new order. SDL_AUDIODRIVER chooses the output\n"
    "(disk, with SDL_DISKAUDIOFILE, writes it to a file of raw 16-bit stereo at 44100 Hz).\n"
    "Exit status 0 when played or stopped, 1 when the module is refused or there is no sound output,\n"
    "2 for a usage error.\n";

// A row as the mixing thread rendered it: where it starts in the song's frames and what it is.
struct RowMark {
    int64_t frame;
    int32_t order;
    int32_t pattern;
    int32_t row;
};

// Rows rendered but not yet heard, from the mixing thread (writer) to the main thread (reader). The ring
// renders at most two seconds ahead, a few hundred rows at the fastest tempo; a full queue drops rows.
constexpr uint32_t rowQueueSize = 2048;
RowMark rowQueue[rowQueueSize];
std::atomic<uint32_t> rowsWritten{0};
std::atomic<uint32_t> rowsRead{0};

void queueRow(const Song& song, int64_t frame)
{
    const uint32_t written = rowsWritten.load(std::memory_order_relaxed);
    if (written - rowsRead.load(std::memory_order_acquire) >= rowQueueSize)
        return;
    const int32_t order = song.currentOrder;
    const int32_t pattern = order >= 0 && order < maxOrders ? song.orderTable[order] : -1;
    rowQueue[written % rowQueueSize] = RowMark{frame, order, pattern, song.currentRow};
    rowsWritten.store(written + 1, std::memory_order_release);
}

// The last queued row that starts at or before frame heard; false when none has since the last call.
bool takeHeardRow(int64_t heard, RowMark& mark)
{
    uint32_t read = rowsRead.load(std::memory_order_relaxed);
    const uint32_t written = rowsWritten.load(std::memory_order_acquire);
    bool found = false;
    while (read != written && rowQueue[read % rowQueueSize].frame <= heard) {
        mark = rowQueue[read % rowQueueSize];
        found = true;
        ++read;
    }
    rowsRead.store(read, std::memory_order_release);
    return found;
}

// Frames of one pass from order, found by running the song's ticks alone on a copy of its record (the
// player's channels and the mixer's voices are left changed; starting the song resets them).
int64_t passFrames(const Song& song, int32_t order)
{
    Song copy = song;
    resetPlayback(&copy, order, toolRate);
    watchPass(&copy, nullptr);
    const int64_t limit = int64_t(longestPassSeconds * toolRate);
    while (passWatch.endFrame < 0 && passWatch.tickFrame < limit)
        copy.tickCallback(&copy);
    return passWatch.endFrame >= 0 ? passWatch.endFrame : limit;
}

// m:ss.t
void formatTime(char* text, size_t size, int64_t frames)
{
    const int64_t tenths = frames * 10 / toolRate;
    std::snprintf(text, size, "%lld:%02lld.%lld", static_cast<long long>(tenths / 600),
                  static_cast<long long>(tenths / 10 % 60), static_cast<long long>(tenths % 10));
}

struct Status {
    bool terminal;     // stdout is a terminal: one line rewritten in place
    int64_t endFrame;  // -1 when playing on until stopped
    int32_t lastOrder; // the order last printed as a plain line
    bool shown;        // a status line stands on the terminal
};

void showStatus(Status& status, const RowMark& mark, int64_t heard)
{
    char elapsed[32];
    char total[32] = "";
    formatTime(elapsed, sizeof elapsed, heard);
    if (status.endFrame >= 0) {
        std::strcpy(total, " / ");
        formatTime(total + 3, sizeof total - 3, status.endFrame);
    }
    if (status.terminal) {
        std::printf("\rorder %3d  pattern %3d  row %3d  %s%s  ", int(mark.order), int(mark.pattern), int(mark.row),
                    elapsed, total);
        status.shown = true;
    } else if (mark.order != status.lastOrder) {
        std::printf("order %d  pattern %d  row %d  %s\n", int(mark.order), int(mark.pattern), int(mark.row), elapsed);
        status.lastOrder = mark.order;
    }
    std::fflush(stdout);
}

// Plays until the end frame, a stop key or a stop signal. Returns how many frames were heard.
int64_t playUntilStopped(SoundBuffer& buffer, int32_t ringFrames, Status& status)
{
    int64_t heard = 0;
    uint32_t lastCursor = 0;
    RowMark mark{0, -1, -1, -1};
    for (;;) {
        const int key = waitForKey(statusIntervalMs);
        if (key == 'q' || key == 'Q' || stopSignalled())
            break;
        // The cursor moves on less than a ring between two looks, so its wraps can be counted.
        const uint32_t cursor = (buffer.getCurrentPosition() / frameBytes) % uint32_t(ringFrames);
        heard += (cursor + uint32_t(ringFrames) - lastCursor) % uint32_t(ringFrames);
        lastCursor = cursor;
        if (status.endFrame >= 0 && heard >= status.endFrame) {
            heard = status.endFrame;
            takeHeardRow(heard, mark);
            if (status.terminal)
                showStatus(status, mark, heard);
            break;
        }
        if (takeHeardRow(heard, mark) || status.terminal)
            showStatus(status, mark, heard);
    }
    if (status.shown)
        std::printf("\n");
    return heard;
}

} // namespace

int runPlay(int argc, char** argv)
{
    SongRequest request;
    const int opened = openSongRequest({"play", playUsage, playHelp, 1, true}, argc, argv, request);
    if (opened >= 0)
        return opened;
    Song* const song = request.song;
    const SongSpan& span = request.span;
    const char* const source = argv[1];
    const int64_t onePass = passFrames(*song, span.order);
    Status status{isatty(STDOUT_FILENO) == 1, -1, -1, false};
    if (span.seconds > 0)
        status.endFrame = int64_t(span.seconds * toolRate + 0.5);
    else if (!request.loop)
        status.endFrame = onePass;
    char passText[32];
    formatTime(passText, sizeof passText, onePass);
    std::printf("%s: %d channels, %d orders, one pass from order %d %s\n", source, int(song->channelCount),
                int(song->songLength), int(span.order), passText);
    std::fflush(stdout);

    SoundDevice* device = openSdlSoundDevice();
    MusicStream stream;
    if (device == nullptr || !openMusicStream(stream, toolRate, device)) {
        std::fputs("bounzer-xm play: no sound output could be opened\n", stderr);
        closeMusicStream(stream);
        closeSdlSoundDevice();
        freeSong(song);
        return 1;
    }
    // The buffer waits at its start while the ring is filled, so the song is heard from its first frame
    // instead of from wherever the cursor had got to.
    stream.buffer->stop();
    stream.buffer->setCurrentPosition(0);
    watchPass(song, queueRow);
    startSong(stream, song, span.order);
    openKeyboard();
    stream.buffer->play(true);
    const int64_t heard = playUntilStopped(*stream.buffer, stream.ringFrames, status);
    closeKeyboard();

    closeMusicStream(stream);
    closeSdlSoundDevice();
    freeSong(song);
    char heardText[32];
    formatTime(heardText, sizeof heardText, heard);
    std::printf("played %s\n", heardText);
    return 0;
}
