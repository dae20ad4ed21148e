/*
 * Writes a shared game's log as bytes and reads it back. startRoomLog writes the magic, the rules
 * build id and the Welcome record, and then logConfirmedFrames, logHash and logSeat append
 * length-prefixed encoded messages until the size cap sets full. readRoomLog walks the records in
 * order and checks each Input against the site and frame it expects next, following the writer's
 * order of site after site, frame after frame. nextInputSite and comeBack track which site is due
 * and when a site that was away starts sending inputs again. The file helpers save logs, check
 * their magic and refuse oversized ones.
 */
#include "netplay/room_log.h"

#include <cstdio>
#include <cstring>
#include <variant>

namespace {

// Little-endian: the low byte goes first, matching how readRoomLog rebuilds the rules id.
void putU64(std::vector<uint8_t>& out, uint64_t v)
{
    for (int i = 0; i < 8; ++i)
        out.push_back(uint8_t(v >> (8 * i)));
}

void putRecord(RoomLog& log, const std::vector<uint8_t>& message)
{
    // Once one record does not fit, full stays set and every later record is dropped too, so the
    // bytes always end on a whole record and read back as a valid prefix of the game. The 2 counts
    // the length prefix.
    if (log.full || log.bytes.size() + 2 + message.size() > maxRoomLogBytes) {
        log.full = true;
        return;
    }
    // Length prefix, low byte first: a 300-byte message writes 0x2C then 0x01.
    log.bytes.push_back(uint8_t(message.size()));
    log.bytes.push_back(uint8_t(message.size() >> 8));
    log.bytes.insert(log.bytes.end(), message.begin(), message.end());
}

} // namespace

void startRoomLog(RoomLog& log, const WelcomeMessage& welcome)
{
    // Clears logged and full as well, so a new game starts logging from frame 0.
    log = {};
    log.bytes.assign(roomLogMagic, roomLogMagic + 8);
    putU64(log.bytes, rulesBuildId());
    std::vector<uint8_t> message;
    encodeWelcome(welcome, message);
    putRecord(log, message);
}

void logConfirmedFrames(RoomLog& log, const NetSession& s)
{
    // logged persists across calls, so each confirmed frame is written exactly once and in frame
    // order.
    for (; log.logged < s.confirmed; ++log.logged) {
        const uint32_t f = log.logged;
        for (int i = 0; i < s.siteCount; ++i) {
            const NetSite& site = s.sites[i];
            const bool away = f >= site.awayFrom && f < site.backFrom;
            // A gone or away site gets one leaving record at its first missing frame and nothing
            // after it. For example, with awayFrom 100 and backFrom 130, frame 100 writes a
            // leaving record, frames 101 to 129 write nothing, and real inputs resume at 130.
            if ((site.gone && f > site.goneFrom) || (away && f > site.awayFrom))
                continue;
            InputMessage one;
            one.firstFrame = f;
            one.frameCount = 1;
            if ((site.gone && f == site.goneFrom) || away) {
                one.frames[0].flags = NetFlagLeaving;
                one.frames[0].playerCount = site.playerCount;
            } else {
                one.frames[0] = site.inputs[f % inputRing];
            }
            std::vector<uint8_t> message;
            encodeInput(one, message);
            putRecord(log, message);
        }
    }
}

void logHash(RoomLog& log, const HashMessage& hash)
{
    std::vector<uint8_t> message;
    encodeHash(hash, message);
    putRecord(log, message);
}

void logSeat(RoomLog& log, const SeatMessage& seat)
{
    std::vector<uint8_t> message;
    encodeSeat(seat, message);
    putRecord(log, message);
}

namespace {

// A site away from leaving to backAt has its inputs again from backAt on; the
// frames between hold the leaving flag alone.
void comeBack(RoomLogContents& c, size_t site, uint32_t frame, std::vector<long>& backAt)
{
    if (c.goneFrom[site] < 0 || backAt[site] != long(frame))
        return;
    NetFrameInput away{};
    away.flags = NetFlagLeaving;
    away.playerCount = c.welcome.sites[site].playerCount;
    // Pads the site's inputs with leaving-only entries so that the index equals the frame. For
    // example, a site holding frames 0 to 99 that comes back at 130 gets entries 100 to 129 filled
    // with leaving inputs.
    c.inputs[site].resize(frame, away);
    c.goneFrom[site] = -1;
    backAt[site] = -1;
}

// The site whose input comes next: sites in the Welcome's order, frame after
// frame, skipping those gone before the frame.
bool nextInputSite(RoomLogContents& c, uint32_t& frame, size_t& site, std::vector<long>& backAt)
{
    // The first round scans the rest of the current frame, and the second scans every site of the
    // next frame. Finding no playing site in either round means every site is gone.
    for (int rounds = 0; rounds < 2; ++rounds) {
        for (; site < c.inputs.size(); ++site) {
            comeBack(c, site, frame, backAt);
            if (c.goneFrom[site] < 0)
                return true;
        }
        site = 0;
        ++frame;
    }
    return false; // every site gone
}

} // namespace

bool readRoomLog(const std::vector<uint8_t>& bytes, RoomLogContents& c, std::string& why)
{
    c = {};
    // 16 bytes are the 8-byte magic plus the 8-byte rules id.
    if (bytes.size() < 16 || std::memcmp(bytes.data(), roomLogMagic, 8) != 0) {
        why = "not a log of a shared game";
        return false;
    }
    uint64_t rules = 0;
    for (int i = 0; i < 8; ++i)
        rules |= uint64_t(bytes[8 + size_t(i)]) << (8 * i);
    if (rules != rulesBuildId()) {
        why = "a log of another build of the rules";
        return false;
    }
    bool welcomed = false;
    uint32_t frame = 0;
    size_t site = 0;
    std::vector<long> backAt;
    for (size_t at = 16; at < bytes.size();) {
        if (bytes.size() - at < 2) {
            why = "cut short";
            return false;
        }
        const size_t size = size_t(bytes[at]) | size_t(bytes[at + 1]) << 8;
        at += 2;
        if (bytes.size() - at < size) {
            why = "cut short";
            return false;
        }
        const NetMessage message = decodeNetMessage(bytes.data() + at, size);
        at += size;
        // Only the first Welcome is taken. A second Welcome, or any other record arriving before
        // the first, falls to the error branch.
        if (const auto* w = std::get_if<WelcomeMessage>(&message); w && !welcomed) {
            c.welcome = *w;
            c.inputs.assign(w->siteCount, {});
            c.goneFrom.assign(w->siteCount, -1);
            backAt.assign(w->siteCount, -1);
            welcomed = true;
        } else if (const auto* in = std::get_if<InputMessage>(&message); in && welcomed) {
            if (!nextInputSite(c, frame, site, backAt) || in->frameCount != 1 || in->firstFrame != frame) {
                why = "inputs out of order";
                return false;
            }
            // A leaving record adds no input. It only marks goneFrom, which nextInputSite then
            // uses to skip the site.
            if (in->frames[0].flags & NetFlagLeaving)
                c.goneFrom[site] = long(frame);
            else
                c.inputs[site].push_back(in->frames[0]);
            ++site;
        } else if (const auto* h = std::get_if<HashMessage>(&message); h && welcomed) {
            c.hashes.push_back(*h);
        } else if (const auto* seat = std::get_if<SeatMessage>(&message);
                   seat && welcomed && seat->slot < c.welcome.siteCount && seat->frame >= frame) {
            c.seats.push_back(*seat);
            backAt[seat->slot] = long(seat->frame);
        } else {
            why = "a record that has no place in a log";
            return false;
        }
    }
    // A header followed by no records ends here.
    if (!welcomed) {
        why = "no Welcome";
        return false;
    }
    return true;
}

bool isRoomLogFile(const std::string& path)
{
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file)
        return false;
    char magic[8]{};
    // A file shorter than the 8-byte magic is not a log.
    const bool read = std::fread(magic, 1, sizeof magic, file) == sizeof magic;
    std::fclose(file);
    return read && std::memcmp(magic, roomLogMagic, 8) == 0;
}

bool saveRoomLog(const RoomLog& log, const std::string& path)
{
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file)
        return false;
    const bool written = std::fwrite(log.bytes.data(), 1, log.bytes.size(), file) == log.bytes.size();
    // The result of fclose is checked because buffered bytes can still fail to write when the file
    // closes.
    return std::fclose(file) == 0 && written;
}

bool loadRoomLog(const std::string& path, RoomLogContents& contents, std::string& why)
{
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) {
        why = "cannot be read";
        return false;
    }
    std::vector<uint8_t> bytes;
    uint8_t chunk[65536];
    size_t got = 0;
    // Reading stops once the bytes pass the cap, so a huge file is not loaded whole before it is
    // refused.
    while ((got = std::fread(chunk, 1, sizeof chunk, file)) > 0 && bytes.size() <= maxRoomLogBytes)
        bytes.insert(bytes.end(), chunk, chunk + got);
    std::fclose(file);
    if (bytes.size() > maxRoomLogBytes) {
        why = "too long for a log";
        return false;
    }
    return readRoomLog(bytes, contents, why);
}
