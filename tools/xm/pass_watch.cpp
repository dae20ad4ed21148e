/*
 * Wraps the player's tick routine so that every tick advances an output frame count by the song's
 * samplesPerTick, and every row tick marks its order and row as played. The first row tick that
 * meets a row already marked sets endFrame, and rowStarted, when set, hears each row tick.
 * watchPass clears the single shared watch and installs the wrapper.
 */
#include "pass_watch.h"

#include <cstring>

PassWatch passWatch;

namespace {

void watchedTick(Song* song)
{
    // Read before playerTick runs, so it tells whether this tick is the one that reads a new row.
    const bool rowTick = song->tick == 0;
    playerTick(song);
    if (rowTick) {
        const int32_t order = song->currentOrder;
        const int32_t row = song->currentRow;
        if (passWatch.endFrame < 0 && order >= 0 && order < maxOrders && row >= 0 && row < maxRows) {
            bool& played = passWatch.played[order * maxRows + row];
            if (played)
                passWatch.endFrame = passWatch.tickFrame;
            played = true;
        }
        if (passWatch.rowStarted != nullptr)
            passWatch.rowStarted(*song, passWatch.tickFrame);
    }
    // The block renderer waits samplesPerTick frames, as read after this tick.
    passWatch.tickFrame += song->samplesPerTick > 0 ? song->samplesPerTick : 1;
}

} // namespace

void watchPass(Song* song, RowStarted rowStarted)
{
    std::memset(&passWatch, 0, sizeof passWatch);
    passWatch.endFrame = -1;
    passWatch.rowStarted = rowStarted;
    song->tickCallback = watchedTick;
}
