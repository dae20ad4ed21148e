// A logged shared game stepped again: a session that waits for every input,
// fed from the log frame by frame, as the writing site's own would have been.
#include <map>

#include "netplay/room_log.h"

namespace {

// Hands the session every logged input it may take now.
void feed(NetSession& s, const RoomLogContents& c, uint32_t& next, uint32_t end)
{
    for (; next < end && next <= s.shown + s.inputDelay; ++next)
        for (int i = 0; i < s.siteCount; ++i) {
            const uint16_t id = c.welcome.sites[i].relayId;
            if (c.goneFrom[size_t(i)] == long(next))
                siteLeft(s, id);
            if (next >= c.inputs[size_t(i)].size())
                continue;
            if (i == s.localSite) {
                addLocalInput(s, c.inputs[size_t(i)][next]);
            } else {
                InputMessage one;
                one.firstFrame = next;
                one.frameCount = 1;
                one.frames[0] = c.inputs[size_t(i)][next];
                receiveInput(s, id, one);
            }
        }
}

} // namespace

long replayRoomLog(const RoomLogContents& c, const std::function<void(uint32_t, const FrameDrawing&)>& afterFrame)
{
    NetSession s;
    startSession(s, c.welcome, c.welcome.toSite, true);
    std::map<uint32_t, uint64_t> logged;
    for (const HashMessage& h : c.hashes)
        logged[h.frame] = h.stateHash;
    uint32_t end = 0;
    for (const auto& inputs : c.inputs)
        end = std::max(end, uint32_t(inputs.size()));
    uint32_t next = s.inputDelay; // the first frames are neutral everywhere
    long differs = -1;
    FrameDrawing drawing;
    for (;;) {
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
