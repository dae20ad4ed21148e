// The state as a value: restore and a canonical hash. The hash reads every
// field in a fixed order, each as one or more 32-bit words (floats as their
// bits, small integers widened), so it depends on no compiler's layout,
// padding or byte order: native and browser builds of the rules agree.
#include <bit>

#include "game/game.h"
#include "game/menu.h"

namespace {

// 64-bit FNV-1a, a 32-bit word at a time.
struct StateHasher {
    // The running hash: each word is folded in as it arrives, so the order of the add calls is
    // part of the result and reordering them changes every hash.
    uint64_t h = 0xCBF29CE484222325ull;

    // The whole word is XORed in at once, and the multiply wraps modulo 2^64 in uint64_t.
    void word(uint32_t v) { h = (h ^ v) * 0x100000001B3ull; }
    void add(float v) { word(std::bit_cast<uint32_t>(v)); }
    void add(int32_t v) { word(uint32_t(v)); }
    void add(uint32_t v) { word(v); }
    // Sign-extended: an int8_t of -1 hashes as 0xFFFFFFFF, while a uint8_t of 255 hashes as
    // 0x000000FF.
    void add(int8_t v) { word(uint32_t(int32_t(v))); }
    void add(uint8_t v) { word(v); }
    void add(const Vector3& v)
    {
        add(v.x);
        add(v.y);
        add(v.z);
    }
    // Element by element in index order; the length itself is not hashed, as N is fixed by the
    // type.
    template <typename T, int N> void add(const T (&values)[N])
    {
        for (const T& v : values)
            add(v);
    }
};

} // namespace

// Copies the whole state, then rewrites the digits in the menu captions, which live outside
// gameState and would otherwise still show the previous view mode and player count.
void restoreState(const GameState& saved)
{
    gameState = saved;
    writeMenuDigits(saved);
}

// Keeps only the current view mode and the camera's distance and focus targets; the camera's
// present distance, focus and eye come from saved.
void restoreStateKeepingView(const GameState& saved)
{
    const int32_t viewMode = gameState.viewMode;
    const float distanceTarget = gameState.cameraDistanceTarget;
    const Vector3 focusTarget = gameState.cameraFocusTarget;
    restoreState(saved);
    gameState.viewMode = viewMode;
    gameState.cameraDistanceTarget = distanceTarget;
    gameState.cameraFocusTarget = focusTarget;
    // restoreState wrote the saved view mode's digit, so the kept mode's digit is written over it.
    writeViewModeDigit(viewMode);
}

// Leaves the seven camera and view fields out when withView is false, so states that differ only
// in how they are viewed hash alike.
uint64_t hashState(const GameState& s, bool withView)
{
    StateHasher h;
    h.add(s.menuLevel);
    h.add(s.menuCursor);
    h.add(s.menuSelect);
    h.add(s.menuZoom);
    h.add(s.gameOverTimer);
    h.add(s.lastFrameTime);
    h.add(s.frameMs);
    h.add(s.cursorPos.x);
    h.add(s.cursorPos.y);
    h.add(s.keyLevels.arrowVertical);
    h.add(s.keyLevels.arrowHorizontal);
    h.add(s.keyLevels.wasdVertical);
    h.add(s.keyLevels.wasdHorizontal);
    for (const ControlInput& c : s.controlInput) {
        h.add(c.vertical);
        h.add(c.horizontal);
    }
    h.add(s.padConnected);
    h.add(s.padArrival);
    h.add(s.padArrivals);
    for (const PaddleControl& c : s.paddleControl) {
        h.add(c.xForZWalls);
        h.add(c.zForXWalls);
        h.add(c.yForXZWalls);
        h.add(c.xForYWalls);
        h.add(c.zForYWalls);
    }
    for (const PaddleWall& w : s.paddleWall) {
        h.add(w.normalPos);
        h.add(w.springVel);
    }
    for (const PaddleAssignment& a : s.paddleAssign) {
        h.add(a.controller);
        h.add(a.owner);
    }
    h.add(s.playerCount);
    h.add(s.playerControl);
    h.add(s.playerSize);
    // Only the red and green of each colour are read.
    for (const PlayerColour& c : s.playerColour) {
        h.add(c.red);
        h.add(c.green);
    }
    h.add(s.playerScore);
    h.add(s.ballPosition);
    h.add(s.ballVelocity);
    h.add(s.bonusPosition);
    h.add(s.bonusVelocity);
    h.add(s.bonusType);
    h.add(s.bonusMessageTime);
    h.add(s.bonusMessageType);
    h.add(s.bonusMessageX);
    h.add(s.bonusMessageColour);
    h.add(s.sparkPosition);
    h.add(s.sparkVelocity);
    h.add(s.sparkPointSize);
    h.add(s.sparkNextGroup);
    h.add(s.explosionPosition);
    h.add(s.explosionVelocity);
    if (withView) {
        h.add(s.cameraOffset);
        h.add(s.cameraDistance);
        h.add(s.cameraDistanceTarget);
        h.add(s.cameraFocus);
        h.add(s.cameraFocusTarget);
        h.add(s.cameraEye);
        h.add(s.viewMode);
    }
    h.add(s.introTime);
    h.add(s.musicSection);
    h.add(s.goodbyeScroll);
    h.add(s.randomState);
    return h.h;
}

// frame / 3 * 50 plus 0, 17 or 34: frames 0, 1, 2, 3, 4 fall at 0, 17, 34, 50, 67 ms, steps of 17,
// 17 and 16 ms that keep every three frames to exactly 50 ms.
uint32_t fixedStepTime(uint64_t frame)
{
    static constexpr uint32_t withinThree[3] = {0, 17, 34};
    return uint32_t(frame / 3 * 50 + withinThree[frame % 3]);
}
