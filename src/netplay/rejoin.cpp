/*
 * Lets a site join a game already running. The host's admitLateSite gives the newcomer the slot of
 * the earliest-departed site, or a watching place, then broadcasts and applies a Seat and queues
 * the room log for sendCatchUps to send in rate-limited pieces. The newcomer records its Seat,
 * keeps the others' later traffic through holdForCatchUp, and assembles the pieces in
 * takeCatchUpPiece. catchUp then steps the log, takes its place and replays what it held.
 * Caught-up watchers buffer inputs beyond the session's reach through keepInputAhead and
 * takeInputsAhead.
 */
#include "netplay/rejoin.h"

#include <algorithm>
#include <variant>

#include "netplay/room.h"

namespace {

// The relay takes 240 messages a second from a site, 480 at once; a site's
// own inputs and hashes use about 62. The first pieces go at once, the rest
// two a frame.
constexpr int piecesAtOnce = 200;
constexpr int piecesPerFrame = 2;
// What a newcomer keeps of the others' words while it catches up (a minute
// of three sites' inputs).
constexpr size_t maxHeld = 16384;

// An encoder that refused its record appended nothing, so an empty buffer queues nothing.
void post(RoomSite& room, const std::vector<uint8_t>& bytes, uint16_t target)
{
    if (!bytes.empty())
        room.outbox.push_back({target, bytes});
}

// The player whose site left first, as the host heard them leave.
int slotToTake(const RoomSite& room)
{
    const NetSession& s = room.session;
    int slot = -1;
    // Among gone sites other than this one, the smallest leftAs wins. lateSiteLeft numbers
    // departures 1, 2, 3, so a site that left as 1 beats one that left as 2. With no site gone,
    // the result is -1.
    for (int i = 0; i < s.siteCount; ++i)
        if (i != s.localSite && s.sites[i].gone && (slot < 0 || room.late.leftAs[i] < room.late.leftAs[slot]))
            slot = i;
    return slot;
}

// A site that plays sends the newcomer its input from the Seat's frame on.
void sendOwnInputAgain(RoomSite& room, const SeatMessage& seat)
{
    const NetSession& s = room.session;
    // A watcher has no local site and so no input of its own to resend.
    if (s.localSite < 0)
        return;
    const NetSite& me = s.sites[s.localSite];
    // Starts at the Seat's frame, but no earlier than half the ring behind received, so every
    // frame read below is still in me.inputs; the ternary keeps the subtraction from wrapping when
    // received is small.
    uint32_t from = std::max(seat.frame, me.received > inputRing / 2 ? me.received - inputRing / 2 : 0);
    while (from < me.received) {
        InputMessage again;
        again.firstFrame = from;
        // Chunks of at most maxInputFrames: with 11 frames to send, the messages carry 8 and then
        // 3.
        again.frameCount = uint8_t(std::min<uint32_t>(me.received - from, maxInputFrames));
        for (int k = 0; k < again.frameCount; ++k)
            again.frames[k] = me.inputs[(from + uint32_t(k)) % inputRing];
        // The newest acknowledged frame is one below confirmed; with confirmed 0 there is none, so
        // noFrameAcknowledged goes instead.
        again.acknowledged = s.confirmed > 0 ? s.confirmed - 1 : noFrameAcknowledged;
        std::vector<uint8_t> bytes;
        encodeInput(again, bytes);
        post(room, bytes, seat.site);
        from += again.frameCount;
    }
}

// The newcomer has the whole log: it steps it, silently, and plays on.
void catchUp(RoomSite& room)
{
    RoomLateJoin& late = room.late;
    RoomLogContents contents;
    std::string why;
    // A log that does not parse ends the room instead of being stepped.
    if (!readRoomLog(late.bytes, contents, why)) {
        room.phase = RoomEnded;
        room.endReason = "THE GAME SO FAR CAME DAMAGED";
        return;
    }
    NetSession& s = room.session;
    // Steps every frame in the log; the callback clears each frame's events, so the replay leaves
    // none behind.
    const long differs = stepRoomLog(s, contents, UINT32_MAX, [](uint32_t, const FrameDrawing&) { clearFrameEvents(); });
    late.caughtUpFrames = s.shown;
    // A non-negative result is reported as the out-of-sync frame; a log that stops short of the
    // Seat's frame is refused too, reporting where it stopped.
    if (differs >= 0 || s.shown < late.seat.frame) {
        room.phase = RoomEnded;
        room.endReason = "OUT OF SYNC AT FRAME " + std::to_string(differs >= 0 ? differs : long(s.shown));
        return;
    }
    // The log ends where this site's own Seat takes effect.
    if (late.seat.slot < s.siteCount && late.seat.frame >= s.shown)
        siteReturned(s, late.seat.slot, late.seat.site, late.seat.frame);
    s.waitForAll = room.waitForAll;
    room.welcome = contents.welcome;
    room.welcome.toSite = room.me;
    // The Welcome's relay ids are taken from the session after stepping; the entry matching this
    // site's id becomes localSite, and with no match localSite is left unchanged.
    for (int i = 0; i < s.siteCount; ++i) {
        room.welcome.sites[i].relayId = s.sites[i].relayId;
        if (s.sites[i].relayId == room.me)
            s.localSite = i;
    }
    if (s.localSite >= 0) {
        // The paddles start where the player's controller last had them.
        const NetSite& me = s.sites[s.localSite];
        for (int k = 0; k < me.playerCount; ++k) {
            const uint8_t controller = me.controllerBefore[k];
            // Only controllers below ControllerComputer index room.steering.
            if (controller < ControllerComputer)
                room.steering[controller] = gameState.paddleControl[controller];
        }
    }
    // The caught-up bytes become this site's own log, counted as logged up to the confirmed frame.
    room.log = {};
    room.log.bytes = std::move(late.bytes);
    room.log.logged = s.confirmed;
    late.bytes.clear();
    late.caughtUp = true;
    room.phase = RoomPlaying;
    // What the others said meanwhile, in the order it came.
    std::vector<std::pair<uint16_t, std::vector<uint8_t>>> held;
    // The list is swapped out first, and the phase is already RoomPlaying, so holdForCatchUp does
    // not keep the replayed events again.
    held.swap(late.held);
    for (auto& [site, payload] : held) {
        RelayEvent event;
        event.kind = RelayFrom;
        event.site = site;
        event.payload = std::move(payload);
        noteRelayEvent(room, event);
    }
}

} // namespace

void admitLateSite(RoomSite& room, uint16_t from)
{
    RoomLateJoin& late = room.late;
    NetSession& s = room.session;
    // A relay id already seated or already watching gets nothing new, so a repeated request is
    // ignored.
    for (int i = 0; i < s.siteCount; ++i)
        if (s.sites[i].relayId == from)
            return; // seated already
    if (std::find(late.watchers.begin(), late.watchers.end(), from) != late.watchers.end())
        return;
    const int slot = slotToTake(room);
    // Refused only when no gone site's slot is free and the watchers already number maxWatchers;
    // with no slot but room left, the newcomer watches.
    if (slot < 0 && int(late.watchers.size()) >= maxWatchers) {
        std::vector<uint8_t> bytes;
        encodeRefuse({from, "THE ROOM IS FULL"}, bytes);
        post(room, bytes, from);
        return;
    }
    // The next frame of the host's own input: no site can have confirmed it,
    // and the Seat goes out before that input does.
    SeatMessage seat;
    // A host that does not play uses shown instead.
    seat.frame = s.localSite >= 0 ? s.sites[s.localSite].received : s.shown;
    seat.slot = slot < 0 ? watchingSlot : uint8_t(slot);
    seat.site = from;
    std::vector<uint8_t> bytes;
    encodeSeat(seat, bytes);
    post(room, bytes, everySite);
    // Applied here with from equal to room.me, which takeSeat accepts and which skips resending
    // input.
    takeSeat(room, room.me, seat);
    // Queued for sendCatchUps, which waits until the log reaches seat.frame.
    late.due.push_back({from, seat.frame, {}, 0});
}

void takeSeat(RoomSite& room, uint16_t from, const SeatMessage& seat)
{
    RoomLateJoin& late = room.late;
    // The host is the first present site; Seats from any site other than the host or this one are
    // ignored.
    const bool fromHost = !room.present.empty() && from == room.present.front();
    if (!fromHost && from != room.me)
        return;
    // A newcomer that is still waiting only records its own Seat, for catchUp to apply.
    if (seat.site == room.me && room.phase == RoomWaiting && !room.isHost) {
        late.seated = true;
        late.seat = seat;
        return;
    }
    // Outside RoomPlaying every other Seat is dropped.
    if (room.phase != RoomPlaying || (late.caughtUp && seat.frame < late.caughtUpFrames))
        return; // stepped already with the game so far
    if (seat.slot == watchingSlot) {
        if (room.isHost)
            late.watchers.push_back(seat.site);
    } else if (seat.slot < room.session.siteCount) {
        siteReturned(room.session, seat.slot, seat.site, seat.frame);
        room.welcome.sites[seat.slot].relayId = seat.site;
        logSeat(room.log, seat);
    }
    if (from != room.me)
        sendOwnInputAgain(room, seat);
}

void takeCatchUpPiece(RoomSite& room, uint16_t from, const CatchUpMessage& piece)
{
    RoomLateJoin& late = room.late;
    const bool fromHost = !room.present.empty() && from == room.present.front();
    // Pieces are taken only from the host, addressed to this site, after its Seat and while it
    // waits, and strictly in order: offset must equal the bytes held so far, so a repeated or
    // skipped piece is dropped.
    if (!fromHost || !late.seated || room.phase != RoomWaiting || piece.toSite != room.me ||
        piece.offset != late.bytesIn)
        return;
    if (late.bytes.empty())
        late.bytes.reserve(piece.total);
    late.bytes.insert(late.bytes.end(), piece.bytes.begin(), piece.bytes.end());
    late.bytesIn += uint32_t(piece.bytes.size());
    // Exactly total bytes completes the log: pieces at offsets 0, 1000 and 2000 of a 2500-byte
    // total trigger catchUp on the third.
    if (late.bytesIn == piece.total)
        catchUp(room);
}

bool holdForCatchUp(RoomSite& room, const RelayEvent& event)
{
    // Only a waiting site that is not the host holds anything, and only relayed payloads.
    if (event.kind != RelayFrom || room.phase != RoomWaiting || room.isHost || event.payload.empty())
        return false;
    const uint8_t type = event.payload[0];
    // Input, Hash and OutOfSync are kept. A Seat is kept only if it names another site, read
    // little-endian from bytes 6 and 7 of its exact 8-byte form (type 1, frame 4, slot 1), so this
    // site's own Seat passes on to be taken.
    const bool later = type == NetInput || type == NetHash || type == NetOutOfSync ||
                       (type == NetSeat && event.payload.size() == 8 &&
                        uint16_t(event.payload[6] | event.payload[7] << 8) != room.me);
    // Past maxHeld the event is not kept, and false is returned as for any event that is not held.
    if (!later || room.late.held.size() >= maxHeld)
        return false;
    room.late.held.emplace_back(event.site, event.payload);
    return true;
}

bool inputPastGap(const RoomSite& room, uint16_t from, const InputMessage& input)
{
    if (!room.late.caughtUp)
        return false;
    const NetSession& s = room.session;
    // With received 100, a firstFrame of 101 lies past a gap and 100 does not; an unknown sender
    // yields false.
    for (int i = 0; i < s.siteCount; ++i)
        if (s.sites[i].relayId == from)
            return input.firstFrame > s.sites[i].received;
    return false;
}

bool keepInputAhead(RoomSite& room, uint16_t from, const InputMessage& input)
{
    NetSession& s = room.session;
    // Only a caught-up watcher queues inputs; a site with a local place returns false.
    if (!room.late.caughtUp || s.localSite >= 0)
        return false;
    for (int i = 0; i < s.siteCount; ++i)
        if (s.sites[i].relayId == from && !s.sites[i].gone) {
            std::vector<InputMessage>& ahead = room.late.ahead[i];
            // A player a minute ahead: this watcher cannot follow.
            if (ahead.size() < 3600)
                ahead.push_back(input);
            takeInputsAhead(room);
            return true;
        }
    return false;
}

void takeInputsAhead(RoomSite& room)
{
    NetSession& s = room.session;
    if (!room.late.caughtUp || s.localSite >= 0)
        return;
    // The session keeps a site's frames up to this one (receiveInput).
    const uint32_t room_ = s.confirmed + inputRing - rollbackWindow - 1;
    for (int i = 0; i < s.siteCount; ++i) {
        std::vector<InputMessage>& ahead = room.late.ahead[i];
        size_t used = 0;
        for (; used < ahead.size(); ++used) {
            InputMessage& m = ahead[used];
            NetSite& site = s.sites[i];
            // A message that starts past received is skipped with used still counting it, so the
            // erase below discards it.
            if (site.gone || m.firstFrame > site.received)
                continue; // a gap: its frames come again, or never
            // Only the frames the session has room for; the rest wait.
            uint32_t end = m.firstFrame + m.frameCount;
            // A message running past room_ is cut to its frames below room_ and stays queued,
            // since used stops at it. If the site already holds frames up to room_, nothing is
            // passed. Example: with room_ 120, firstFrame 115 and 8 frames, the part carries 5
            // frames, 115..119.
            if (end > room_) {
                if (site.received >= room_)
                    break;
                InputMessage part = m;
                part.frameCount = uint8_t(room_ - m.firstFrame);
                receiveInput(s, site.relayId, part);
                break;
            }
            receiveInput(s, site.relayId, m);
        }
        // Removes every message before the first one still waiting.
        ahead.erase(ahead.begin(), ahead.begin() + long(used));
    }
}

void sendCatchUps(RoomSite& room)
{
    RoomLateJoin& late = room.late;
    // Each call adds piecesPerFrame tokens, up to piecesAtOnce, and each piece sent spends one, so
    // sending bursts and then settles at two per call.
    late.pieceTokens = std::min(late.pieceTokens + piecesPerFrame, piecesAtOnce);
    while (!late.due.empty() && late.pieceTokens > 0) {
        RoomLateJoin::CatchUpDue& due = late.due.front();
        if (due.bytes.empty()) {
            // The log is copied only once it has logged the Seat's frame; until then nothing is
            // sent, and dues behind the front wait as well.
            if (room.log.logged < due.frame)
                return;
            // A copy, so total stays fixed while the room log keeps growing.
            due.bytes = room.log.bytes;
        }
        CatchUpMessage piece;
        piece.toSite = due.site;
        piece.total = uint32_t(due.bytes.size());
        piece.offset = uint32_t(due.sent);
        // Each piece takes at most maxCatchUpChunk bytes from sent onward.
        const size_t length = std::min(maxCatchUpChunk, due.bytes.size() - due.sent);
        piece.bytes.assign(due.bytes.begin() + long(due.sent), due.bytes.begin() + long(due.sent + length));
        std::vector<uint8_t> bytes;
        encodeCatchUp(piece, bytes);
        post(room, bytes, due.site);
        due.sent += length;
        --late.pieceTokens;
        // A finished due is removed, and the loop moves on to the next while tokens remain.
        if (due.sent == due.bytes.size())
            late.due.erase(late.due.begin());
    }
}

void lateSiteLeft(RoomSite& room, uint16_t site)
{
    RoomLateJoin& late = room.late;
    const NetSession& s = room.session;
    // Only while the room is playing, a seated site not already gone gets the next departure
    // number, which slotToTake compares.
    for (int i = 0; i < s.siteCount && room.phase == RoomPlaying; ++i)
        if (s.sites[i].relayId == site && !s.sites[i].gone)
            late.leftAs[i] = ++late.leavings;
    // The site stops watching, and any catch-up still due to it is dropped.
    std::erase(late.watchers, site);
    std::erase_if(late.due, [site](const RoomLateJoin::CatchUpDue& due) { return due.site == site; });
}
