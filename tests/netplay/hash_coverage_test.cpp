// Every field of the state of play feeds its hash, so that two sites whose
// games part in any field are found out of sync; the shared hash leaves out
// only what each site keeps for its own view.
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "netplay/session.h"

namespace {

struct StateField {
    const char* name;
    size_t offset; // within GameState
    size_t size;
    bool view; // each site's own: left out of the shared hash
};

template <typename T> StateField field(const GameState& state, const char* name, const T& member, bool view = false)
{
    const auto at = reinterpret_cast<const char*>(&member) - reinterpret_cast<const char*>(&state);
    return {name, size_t(at), sizeof member, view};
}

constexpr bool view = true;

// Every field of GameState, in its order. The bindings name each one: a
// field added to or taken from the record makes them fail to compile, so
// that it is added here (and to hashState) before anything builds.
std::vector<StateField> everyField(const GameState& s)
{
    const auto& [menuLevel, menuCursor, menuSelect, menuZoom, gameOverTimer, lastFrameTime, frameMs, cursorPos,
                 keyLevels, controlInput, padConnected, padArrival, padArrivals, paddleControl, paddleWall,
                 paddleAssign, playerCount, playerControl, playerSize, playerColour, playerScore, ballPosition,
                 ballVelocity, bonusPosition, bonusVelocity, bonusType, bonusMessageTime, bonusMessageType,
                 bonusMessageX, bonusMessageColour, sparkPosition, sparkVelocity, sparkPointSize, sparkNextGroup,
                 explosionPosition, explosionVelocity, cameraOffset, cameraDistance, cameraDistanceTarget,
                 cameraFocus, cameraFocusTarget, cameraEye, viewMode, introTime, musicSection, goodbyeScroll,
                 randomState] = s;
    return {
        field(s, "menuLevel", menuLevel),
        field(s, "menuCursor", menuCursor),
        field(s, "menuSelect", menuSelect),
        field(s, "menuZoom", menuZoom),
        field(s, "gameOverTimer", gameOverTimer),
        field(s, "lastFrameTime", lastFrameTime),
        field(s, "frameMs", frameMs),
        field(s, "cursorPos", cursorPos),
        field(s, "keyLevels", keyLevels),
        field(s, "controlInput", controlInput),
        field(s, "padConnected", padConnected),
        field(s, "padArrival", padArrival),
        field(s, "padArrivals", padArrivals),
        field(s, "paddleControl", paddleControl),
        field(s, "paddleWall", paddleWall),
        field(s, "paddleAssign", paddleAssign),
        field(s, "playerCount", playerCount),
        field(s, "playerControl", playerControl),
        field(s, "playerSize", playerSize),
        field(s, "playerColour", playerColour),
        field(s, "playerScore", playerScore),
        field(s, "ballPosition", ballPosition),
        field(s, "ballVelocity", ballVelocity),
        field(s, "bonusPosition", bonusPosition),
        field(s, "bonusVelocity", bonusVelocity),
        field(s, "bonusType", bonusType),
        field(s, "bonusMessageTime", bonusMessageTime),
        field(s, "bonusMessageType", bonusMessageType),
        field(s, "bonusMessageX", bonusMessageX),
        field(s, "bonusMessageColour", bonusMessageColour),
        field(s, "sparkPosition", sparkPosition),
        field(s, "sparkVelocity", sparkVelocity),
        field(s, "sparkPointSize", sparkPointSize),
        field(s, "sparkNextGroup", sparkNextGroup),
        field(s, "explosionPosition", explosionPosition),
        field(s, "explosionVelocity", explosionVelocity),
        field(s, "cameraOffset", cameraOffset, view),
        field(s, "cameraDistance", cameraDistance, view),
        field(s, "cameraDistanceTarget", cameraDistanceTarget, view),
        field(s, "cameraFocus", cameraFocus, view),
        field(s, "cameraFocusTarget", cameraFocusTarget, view),
        field(s, "cameraEye", cameraEye, view),
        field(s, "viewMode", viewMode, view),
        field(s, "introTime", introTime),
        field(s, "musicSection", musicSection),
        field(s, "goodbyeScroll", goodbyeScroll),
        field(s, "randomState", randomState),
    };
}

// The bytes of a field that are changed in turn: all of a small one; the
// first and last elements' of a long array (a hash that stops early or
// starts late is still seen).
std::vector<size_t> bytesToChange(const StateField& f)
{
    constexpr size_t whole = 256, ends = 96;
    std::vector<size_t> at;
    for (size_t b = 0; b < f.size; ++b)
        if (f.size <= whole || b < ends || b >= f.size - ends)
            at.push_back(f.offset + b);
    return at;
}

TEST(StateHash, TheTableNamesEveryFieldOnce)
{
    const std::vector<StateField> fields = everyField(gameState);
    size_t end = 0;
    for (const StateField& f : fields) {
        EXPECT_GE(f.offset, end) << f.name << " overlaps the field before it";
        end = f.offset + f.size;
    }
    EXPECT_LE(end, sizeof(GameState));
}

TEST(StateHash, EveryFieldChangesTheHashAndOnlyTheViewIsLeftOutOfTheShared)
{
    // A state with no zeros in it, so every byte can change alone.
    GameState state{};
    std::memset(static_cast<void*>(&state), 0x5A, sizeof state);
    const uint64_t whole = hashState(state, true);
    const uint64_t shared = hashSharedState(state);
    for (const StateField& f : everyField(state)) {
        int unseen = 0, seenInShared = 0;
        for (const size_t at : bytesToChange(f)) {
            GameState changed = state;
            reinterpret_cast<unsigned char*>(&changed)[at] ^= 0x01;
            unseen += hashState(changed, true) == whole;
            seenInShared += hashSharedState(changed) != shared;
        }
        EXPECT_EQ(unseen, 0) << f.name << ": bytes the hash does not read";
        if (f.view) {
            EXPECT_EQ(seenInShared, 0) << f.name << " is each site's own, yet changes the shared hash";
        } else {
            EXPECT_EQ(size_t(seenInShared), bytesToChange(f).size()) << f.name << ": bytes the shared hash does not read";
        }
    }
}

} // namespace
