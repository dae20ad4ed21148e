#include "game/menu.h"

#include <atomic>

#include "game/game.h"
#include "music/music.h"

Song* gameSong = nullptr;
MusicStream gameMusic;

namespace {

constexpr int8_t menuMusic = 17;
constexpr int8_t playMusic = 0;
constexpr float goodbyeZoomOutPerMs = 1.0f / 1024.0f;
constexpr float goodbyeEndDistance = 95.0f;
constexpr uint32_t optionsLines = 5;
constexpr uint32_t optionsBackLine = 4;
// The longest menu line: leading byte, 10 glyphs, glyphEnd.
constexpr int lineBytes = 16;

// Walls w, w + playerCount, ... take the controllers of players 0, 1, ...; with
// three players each takes the two walls of one axis instead.
void handWallsToPlayers()
{
    GameState& g = gameState;
    const uint32_t players = g.playerCount;
    for (uint32_t w = 0; w < uint32_t(wallCount); w += players)
        for (uint32_t i = 0; i < players && w + i < uint32_t(wallCount); ++i)
            g.paddleAssign[w + i].controller = g.playerControl[i];
    if (players == 3)
        for (int w = 0; w < wallCount; ++w)
            g.paddleAssign[w].controller = g.playerControl[w / 2];
}

// The same split for the walls' owners (which player a hit scores for).
void assignWallOwners()
{
    GameState& g = gameState;
    const uint32_t players = g.playerCount;
    for (uint32_t w = 0; w < uint32_t(wallCount); w += players)
        for (uint32_t i = 0; i < players && w + i < uint32_t(wallCount); ++i)
            g.paddleAssign[w + i].owner = uint8_t(i);
    if (players == 3)
        for (int w = 0; w < wallCount; ++w)
            g.paddleAssign[w].owner = uint8_t(w / 2);
}

// The options cursor brought into the menu's 5 lines, skipping the lines of
// absent players (a cursor beyond playerCount rests on the back line, 4).
uint32_t optionsMenuCursor(uint32_t cursor, uint32_t playerCount)
{
    cursor %= optionsLines;
    return cursor > playerCount ? optionsBackLine : cursor;
}

void runMainMenuLine(uint32_t line)
{
    GameState& g = gameState;
    switch (line) {
    case 0: // start a game
        g.menuZoom.store(16.0f);
        g.menuLevel.store(MenuPlay);
        for (int32_t& score : g.playerScore)
            score = 3;
        resetBallVelocity();
        handWallsToPlayers();
        break;
    case 1: // view mode
        setViewMode(g.viewMode.load() + 1);
        break;
    case 2: // options
        g.menuZoom.store(2.0f);
        g.menuLevel.store(MenuOptions);
        break;
    case 3: // quit
        g.menuLevel.store(MenuGoodbye);
        setViewMode(0);
        break;
    default: // Up or Down moved the cursor after the last frame; nothing is selected
        break;
    }
}

void runOptionsMenuLine(uint32_t line)
{
    GameState& g = gameState;
    if (line == 0) {
        g.playerCount = g.playerCount >= uint32_t(maxPlayers) ? 1 : g.playerCount + 1;
        optionsMenuCaptions[0][optionsCountDigitAt] = uint8_t(glyphDigit0 + g.playerCount);
        assignWallOwners();
    } else if (line <= 3) {
        uint8_t& control = g.playerControl[line - 1];
        control = uint8_t((control + 1) & 3); // arrows, W/A/S/D, mouse, computer, arrows ...
    } else {
        g.menuZoom.store(2.0f);
        g.menuCursor.store(2);
        g.menuLevel.store(MenuMain);
    }
}

// The lines of a menu, each drawn at the zoom as it stands and then shrinking
// it; returns how many were drawn.
uint32_t drawMenuLines(uint8_t* const* lines)
{
    GameState& g = gameState;
    float y = 0.75f;
    uint32_t i = 0;
    for (; lines[i] != nullptr; ++i) {
        // The key handler may rewrite the view-mode digit meanwhile: copy the
        // line with atomic byte loads.
        uint8_t line[lineBytes];
        for (int k = 0; k < lineBytes; ++k) {
            line[k] = std::atomic_ref<uint8_t>(lines[i][k]).load(std::memory_order_relaxed);
            if (line[k] == glyphEnd && k > 0)
                break;
        }
        line[lineBytes - 1] = glyphEnd;
        const float zoom = g.menuZoom.load();
        drawMenuLine(line, y, zoom, g.menuCursor.load() == i);
        y -= 0.4f;
        g.menuZoom.store(zoom * 0.98f);
    }
    return i;
}

} // namespace

void runMenu()
{
    GameState& g = gameState;
    const int32_t selected = g.menuSelect.exchange(0);

    int8_t level = g.menuLevel.load();
    if (level <= MenuPlay) {
        startMusicSection(playMusic);
        if (selected != 0) {
            ++level; // goodbye to intro, intro to play, play to the main menu
            g.menuLevel.store(level);
        }
        if (level == MenuGoodbye) {
            const float target = g.cameraDistanceTarget.load() + float(g.frameMs) * goodbyeZoomOutPerMs;
            g.cameraDistanceTarget.store(target);
            if (target > goodbyeEndDistance)
                g.quitFlags.store(QuitByGame);
        }
        return;
    }

    startMusicSection(menuMusic);
    // The game behind the menu plays itself.
    for (PaddleAssignment& wall : g.paddleAssign)
        wall.controller = ControllerComputer;

    uint8_t* const* lines;
    if (level == MenuMain) {
        lines = mainMenuCaptions;
        if (selected != 0)
            runMainMenuLine(g.menuCursor.load());
    } else {
        lines = optionsMenuCaptions;
        g.menuCursor.store(optionsMenuCursor(g.menuCursor.load(), g.playerCount));
        for (int line = 1; line <= 3; ++line)
            optionsMenuCaptions[line][optionsControllerAt] = uint8_t(glyphController0 + g.playerControl[line - 1]);
        if (selected != 0)
            runOptionsMenuLine(g.menuCursor.load());
    }

    const uint32_t drawn = drawMenuLines(lines);
    g.menuCursor.store(g.menuCursor.load() % drawn);
}

void startMusicSection(int8_t order)
{
    if (order != gameState.musicSection) {
        startSong(gameMusic, gameSong, order); // without a song nothing starts; the result is not needed
        frameEvents.musicStarted = order;
    }
    gameState.musicSection = order;
}

void writeViewModeDigit(int mode)
{
    std::atomic_ref<uint8_t>(mainMenuCaptions[1][mainViewDigitAt])
        .store(uint8_t(glyphDigit0 + 1 + (mode & 3)), std::memory_order_relaxed);
}
