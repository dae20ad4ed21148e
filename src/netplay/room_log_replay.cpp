// A logged shared game stepped again: a session that waits for every input,
// fed from the log frame by frame, as the writing site's own would have been.
#include <map>

#include "netplay/room_log.h"

namespace {

bool awayMark(const NetFrameInput& input)
{
    return (input.flags & NetFlagLeaving) != 0;
}

// Hands the session every logged input it may take now: the Seats and the
// leavings of each frame first, as the sites that wrote it took them.
void feed(NetSession& s, const RoomLogContents& c, uint32_t& next, uint32_t end)
{
    for (; next < end && next <= s.shown + s.inputDelay; ++next)
        for (int i = 0; i < s.siteCount; ++i) {
            for (const SeatMessage& seat : c.seats)
                if (seat.frame == next && seat.slot == i)
                    siteReturned(s, i, seat.site, next);
            const std::vector<NetFrameInput>& inputs = c.inputs[size_t(i)];
            const bool away = next < inputs.size() && awayMark(inputs[next]);
            if (c.goneFrom[size_t(i)] == long(next) || (away && (next == 0 || !awayMark(inputs[next - 1]))))
                siteLeft(s, s.sites[i].relayId);
            if (next >= inputs.size() || away)
                continue;
            InputMessage one;
            one.firstFrame = next;
            one.frameCount = 1;
            one.frames[0] = inputs[next];
            receiveInput(s, s.sites[i].relayId, one);
        }
}

} // namespace

long stepRoomLog(NetSession& s, const RoomLogContents& c, uint32_t upTo,
                 const std::function<void(uint32_t, const FrameDrawing&)>& afterFrame)
{
    // Every site's input is handed in as a peer's: none of them is this one's.
    startSession(s, c.welcome, 0, true);
    std::map<uint32_t, uint64_t> logged;
    for (const HashMessage& h : c.hashes)
        logged[h.frame] = h.stateHash;
    uint32_t end = 0;
    for (const auto& inputs : c.inputs)
        end = std::max(end, uint32_t(inputs.size()));
    uint32_t next = s.inputDelay; // the first frames are neutral everywhere
    long differs = -1;
    FrameDrawing drawing;
    while (s.shown < upTo) {
        feed(s, c, next, end);
        if (!advanceSession(s, drawing))
            break;
        afterFrame(s.shown - 1, drawing);
        for (const HashMessage& h : takeNewHashes(s)) {
            const auto it = logged.find(h.frame);
            if (differs < 0 && it != logged.end() && it->second != h.stateHash)
                differs = long(h.frame);
        }
    }
    return differs;
}

long replayRoomLog(const RoomLogContents& c, const std::function<void(uint32_t, const FrameDrawing&)>& afterFrame)
{
    NetSession s;
    return stepRoomLog(s, c, UINT32_MAX, afterFrame);
}
