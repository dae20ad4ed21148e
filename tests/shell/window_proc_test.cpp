/*
 * Tests how windowProc turns key, destroy and activation messages into game state. Each case runs
 * its messages through windowProc, then the frame side through takeQueuedKeys and applyKeys, and
 * compares a snapshot of the written gameState and runControl fields. Key effects only reach the
 * state when a frame applies them, while Destroy and activation change runControl directly. The
 * snapshot is compared as text, so a mismatch prints every field at once. Cases start from a reset
 * state with a chosen menu level and game-over timer, and give only the fields that differ from
 * the defaults.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "shell/shell.h"

namespace {

// The GameState fields windowProc writes.
struct Fields {
    int32_t arrowHorizontal = 0;
    int32_t arrowVertical = 0;
    int32_t wasdHorizontal = 0;
    int32_t wasdVertical = 0;
    // MenuIntro and windowActive 1 are the defaults, so cases that end in the intro with the
    // window active leave these unset.
    int8_t menuLevel = MenuIntro;
    uint32_t menuCursor = 0;
    int32_t menuSelect = 0;
    float menuZoom = 0.0f;
    float gameOverTimer = 0.0f;
    int32_t quitFlags = 0;
    int32_t windowActive = 1;
};

// Copies the fields from both globals, gameState and runControl, into one comparable snapshot.
Fields readFields()
{
    Fields f;
    f.arrowHorizontal = gameState.keyLevels.arrowHorizontal;
    f.arrowVertical = gameState.keyLevels.arrowVertical;
    f.wasdHorizontal = gameState.keyLevels.wasdHorizontal;
    f.wasdVertical = gameState.keyLevels.wasdVertical;
    f.menuLevel = gameState.menuLevel;
    f.menuCursor = gameState.menuCursor;
    f.menuSelect = gameState.menuSelect;
    f.menuZoom = gameState.menuZoom;
    f.gameOverTimer = gameState.gameOverTimer;
    f.quitFlags = runControl.quitFlags;
    f.windowActive = runControl.windowActive;
    return f;
}

// Compared as a single string so a failing EXPECT_EQ shows all fields; std::to_string prints
// floats with six decimals, so values closer than that compare equal.
std::string describe(const Fields& f)
{
    return "arrows " + std::to_string(f.arrowHorizontal) + "," + std::to_string(f.arrowVertical) + " wasd " +
           std::to_string(f.wasdHorizontal) + "," + std::to_string(f.wasdVertical) + " level " +
           std::to_string(f.menuLevel) + " cursor " + std::to_string(f.menuCursor) + " select " +
           std::to_string(f.menuSelect) + " zoom " + std::to_string(f.menuZoom) + " timer " +
           std::to_string(f.gameOverTimer) + " quit " + std::to_string(f.quitFlags) + " active " +
           std::to_string(f.windowActive);
}

PlatformMessage down(uint32_t key)
{
    return {MessageKeyDown, key};
}
PlatformMessage up(uint32_t key)
{
    return {MessageKeyUp, key};
}

// startLevel and startTimer set the menu level and game-over timer before the messages; expected
// is the whole snapshot afterwards.
struct Case {
    const char* name;
    int8_t startLevel;
    float startTimer;
    std::vector<PlatformMessage> messages;
    Fields expected;
};

// Starts from the defaults and lets a captureless lambda, which converts to this function pointer,
// change only the fields a case expects to differ.
Fields with(void (*change)(Fields&))
{
    Fields f;
    change(f);
    return f;
}

// The messages through the window procedure, then the keys as the next frame
// takes and applies them.
void deliver(const std::vector<PlatformMessage>& messages)
{
    for (const PlatformMessage& m : messages)
        windowProc(m.message, m.wParam);
    FrameInput input{};
    takeQueuedKeys(input);
    applyKeys(input);
}

class WindowProcTest : public ::testing::Test {
protected:
    void SetUp() override { resetGameState(gameState); }
    void TearDown() override
    {
        resetGameState(gameState);
        runControl.quitFlags = 0;
        runControl.windowActive = 1;
        dropQueuedKeys();
    }
};

TEST_F(WindowProcTest, KeySequences)
{
    const Case cases[] = {
        {"left, right, release right leaves no horizontal arrow",
         MenuPlay,
         0.0f,
         {down(KeyLeft), down(KeyRight), up(KeyRight)},
         with([](Fields& f) { f.menuLevel = MenuPlay; })},
        {"left held", MenuPlay, 0.0f, {down(KeyLeft)}, with([](Fields& f) {
             f.menuLevel = MenuPlay;
             // Left gives +1 and right -1, so left then right, with right released, leaves 0 as in
             // the first case.
             f.arrowHorizontal = +1;
         })},
        {"right held", MenuPlay, 0.0f, {down(KeyRight)}, with([](Fields& f) {
             f.menuLevel = MenuPlay;
             f.arrowHorizontal = -1;
         })},
        {"up during play moves the cursor silently", MenuPlay, 0.0f, {down(KeyUp)}, with([](Fields& f) {
             f.menuLevel = MenuPlay;
             f.arrowVertical = +1;
             // Up moves the cursor back by one from 0 and the unsigned value wraps to 0xFFFFFFFF,
             // even during play.
             f.menuCursor = 0xFFFFFFFFu;
         })},
        {"down twice by key repeat, then released",
         MenuMain,
         0.0f,
         {down(KeyDown), down(KeyDown), up(KeyDown)},
         with([](Fields& f) {
             f.menuLevel = MenuMain;
             // Each key-down, repeats included, moves the cursor: 0 becomes 2, and the key-up
             // moves nothing.
             f.menuCursor = 2;
         })},
        {"up released by down's release", MenuPlay, 0.0f, {down(KeyUp), up(KeyDown)}, with([](Fields& f) {
             f.menuLevel = MenuPlay;
             // Releasing down clears the vertical arrow level that up had set, while the cursor
             // move stays.
             f.menuCursor = 0xFFFFFFFFu;
         })},
        {"a and w", MenuPlay, 0.0f, {down(KeyA), down(KeyW)}, with([](Fields& f) {
             f.menuLevel = MenuPlay;
             f.wasdHorizontal = +1;
             // A and W give +1, D and S give -1, mirroring the arrow signs.
             f.wasdVertical = +1;
         })},
        {"d and s", MenuPlay, 0.0f, {down(KeyD), down(KeyS)}, with([](Fields& f) {
             f.menuLevel = MenuPlay;
             f.wasdHorizontal = -1;
             f.wasdVertical = -1;
         })},
        {"a then d, release a", MenuPlay, 0.0f, {down(KeyA), down(KeyD), up(KeyA)}, with([](Fields& f) {
             f.menuLevel = MenuPlay;
         })},
        {"w released by s's release", MenuPlay, 0.0f, {down(KeyW), up(KeyS)}, with([](Fields& f) {
             // Releasing S clears the vertical level that W had set.
             f.menuLevel = MenuPlay;
         })},
        {"enter asks for a selection", MenuIntro, 0.0f, {down(KeyReturn)}, with([](Fields& f) { f.menuSelect = 1; })},
        {"escape in the intro changes zoom and timer only", MenuIntro, 0.0f, {down(KeyEscape)}, with([](Fields& f) {
             // In the intro, escape sets the zoom to 2 and leaves the level where it is.
             f.menuZoom = 2.0f;
         })},
        {"escape during a game-over explosion stops it", MenuPlay, 1.5f, {down(KeyEscape)}, with([](Fields& f) {
             // A positive game-over timer makes escape leave play for the intro and clear the
             // timer to 0.
             f.menuLevel = MenuIntro;
             f.menuZoom = 2.0f;
         })},
        {"escape in the main menu returns to play on line 2", MenuMain, 0.0f, {down(KeyEscape)}, with([](Fields& f) {
             f.menuLevel = MenuPlay;
             f.menuCursor = 2;
             f.menuZoom = 2.0f;
         })},
        {"escape in the options menu", MenuOptions, 0.0f, {down(KeyEscape)}, with([](Fields& f) {
             f.menuLevel = MenuMain;
             f.menuZoom = 2.0f;
         })},
        {"escape in the goodbye sequence ends the program", MenuGoodbye, 0.0f, {down(KeyEscape)}, with([](Fields& f) {
             f.menuLevel = MenuGoodbye;
             f.menuZoom = 2.0f;
             // In the goodbye sequence, escape keeps the level and sets QuitByGame.
             f.quitFlags = QuitByGame;
         })},
        {"escape twice from the main menu stops at the intro",
         MenuMain,
         0.0f,
         {down(KeyEscape), down(KeyEscape)},
         with([](Fields& f) {
             // The first escape goes from the main menu to play with cursor 2; the second leaves
             // play for the intro with the cursor and zoom untouched.
             f.menuCursor = 2;
             f.menuZoom = 2.0f;
         })},
        {"window destroyed", MenuPlay, 0.0f, {{MessageDestroy, 0}}, with([](Fields& f) {
             f.menuLevel = MenuPlay;
             // Destroy sets QuitByWindow and changes nothing else.
             f.quitFlags = QuitByWindow;
         })},
        {"window destroyed during goodbye escape keeps both bits",
         MenuGoodbye,
         0.0f,
         {down(KeyEscape), {MessageDestroy, 0}},
         with([](Fields& f) {
             f.menuLevel = MenuGoodbye;
             f.menuZoom = 2.0f;
             // The two quit bits are combined, so neither overwrites the other.
             f.quitFlags = QuitByGame | QuitByWindow;
         })},
        {"focus lost", MenuPlay, 0.0f, {{MessageActivateApp, 0}}, with([](Fields& f) {
             f.menuLevel = MenuPlay;
             // ActivateApp with 0 clears windowActive; the next case shows 1 restores it.
             f.windowActive = 0;
         })},
        {"focus lost and gained",
         MenuPlay,
         0.0f,
         {{MessageActivateApp, 0}, {MessageActivateApp, 1}},
         with([](Fields& f) { f.menuLevel = MenuPlay; })},
        {"keypad digits, other keys and key-ups of unread keys are ignored",
         MenuMain,
         0.0f,
         {down(97),
          down(98),
          down(0x60),
          down(32),
          down(48),
          down(53),
          up(KeyReturn),
          up(KeyEscape),
          up(Key1),
          {MessageOther, KeyEscape}},
         with([](Fields& f) { f.menuLevel = MenuMain; })},
    };
    // runControl is set per case too, since the destroy and activation cases change it.
    for (const Case& c : cases) {
        resetGameState(gameState);
        gameState.menuLevel = c.startLevel;
        gameState.gameOverTimer = c.startTimer;
        runControl.quitFlags = 0;
        runControl.windowActive = 1;
        deliver(c.messages);
        EXPECT_EQ(describe(readFields()), describe(c.expected)) << c.name;
    }
}

TEST_F(WindowProcTest, MainRowDigitsChooseTheViewMode)
{
    struct Case {
        uint32_t key;
        int32_t viewMode; // after the key, starting from mode 2
    } cases[] = {
        {Key1, 0}, {Key2, 1}, {Key3, 2}, {Key4, 3},
        {97, 2},   {98, 2},   {99, 2},   {100, 2}, // the keypad's 1 to 4 are not read
        {48, 2},   {53, 2},                        // 0 and 5 are no view keys
    };
    for (const Case& c : cases) {
        // Every key starts from mode 2, so a key that is not read shows as mode 2 staying put.
        setViewMode(2);
        deliver({{MessageKeyDown, c.key}});
        EXPECT_EQ(gameState.viewMode, c.viewMode) << "key " << c.key;
        // Odd modes aim the camera at distance 1.0 and even ones at 0.125, e.g. Key2 gives mode 1
        // and 1.0.
        EXPECT_EQ(gameState.cameraDistanceTarget, c.viewMode % 2 ? 1.0f : 0.125f) << "key " << c.key;
        // Releasing the key must not change the mode again.
        deliver({{MessageKeyUp, c.key}});
        EXPECT_EQ(gameState.viewMode, c.viewMode) << "key-up of " << c.key;
    }
}

TEST_F(WindowProcTest, EscapeLeavesScoresAndBallAlone)
{
    gameState.menuLevel = MenuPlay;
    // A positive timer makes this escape the game-over case, which clears the timer but must leave
    // scores and ball alone.
    gameState.gameOverTimer = 2.0f;
    gameState.playerScore[1] = 7;
    gameState.ballVelocity = {0.1f, 0.2f, 0.3f};
    deliver({{MessageKeyDown, KeyEscape}});
    EXPECT_EQ(gameState.playerScore[1], 7);
    EXPECT_EQ(gameState.ballVelocity.z, 0.3f);
    EXPECT_EQ(gameState.gameOverTimer, 0.0f);
}

} // namespace
