// The captions as the player reads them, converted to glyph strings at compile
// time. The menu lines start with the digits and symbols of the start state:
// view mode 0 (shown as 1), three players, controllers arrows, mouse, W/A/S/D.
#include "data/captions.h"

#include <array>
#include <cstddef>

namespace {

// Caption text to glyph string; N counts the literal's closing NUL, which
// becomes glyphEnd.
template <size_t N>
consteval std::array<uint8_t, N> glyphString(const char (&text)[N])
{
    std::array<uint8_t, N> glyphs{};
    for (size_t i = 0; i + 1 < N; ++i)
        glyphs[i] = glyphOf(text[i]);
    glyphs[N - 1] = glyphEnd;
    return glyphs;
}

// A menu line: the leading byte 7 - (glyph count), then the glyph string.
template <size_t N>
consteval std::array<uint8_t, N + 1> menuLine(const char (&text)[N])
{
    std::array<uint8_t, N + 1> line{};
    line[0] = uint8_t(7 - int(N - 1));
    const std::array<uint8_t, N> glyphs = glyphString(text);
    for (size_t i = 0; i < N; ++i)
        line[i + 1] = glyphs[i];
    return line;
}

// A menu line with room for `room` more glyphs than it starts with.
template <size_t room, size_t N>
consteval std::array<uint8_t, N + 1 + room> menuLineWithRoom(const char (&text)[N])
{
    std::array<uint8_t, N + 1 + room> line{};
    const std::array<uint8_t, N + 1> start = menuLine(text);
    for (size_t i = 0; i < line.size(); ++i)
        line[i] = i < start.size() ? start[i] : glyphEnd;
    return line;
}

constexpr auto title = glyphString("CUBE");
constexpr auto subtitle = glyphString("RALLY!");
constexpr auto status = glyphString("ENTER=MENU");

// The menu lines as they start; the menu rewrites copies of them.
constexpr auto mainStartImage = menuLine("START");
constexpr auto mainViewImage = menuLine("VIEW 1");
constexpr auto mainOptionsImage = menuLine("OPTIONS");
constexpr auto mainQuitImage = menuLine("BYE");

// The digit comes first, so the word after it has to read right for 1, 2 and 3.
constexpr auto optionsPlayersImage = menuLine("3 PLAYING");
// Room for a pad's number after its symbol.
constexpr auto optionsPlayer1Image = menuLineWithRoom<1>("PLAYER 1 ^");
constexpr auto optionsPlayer2Image = menuLineWithRoom<1>("PLAYER 2 @");
constexpr auto optionsPlayer3Image = menuLineWithRoom<1>("PLAYER 3 #");
constexpr auto optionsBackImage = menuLine("BACK");

constinit auto mainStart = mainStartImage;
constinit auto mainView = mainViewImage;
constinit auto mainOptions = mainOptionsImage;
constinit auto mainQuit = mainQuitImage;

constinit auto optionsPlayers = optionsPlayersImage;
constinit auto optionsPlayer1 = optionsPlayer1Image;
constinit auto optionsPlayer2 = optionsPlayer2Image;
constinit auto optionsPlayer3 = optionsPlayer3Image;
constinit auto optionsBack = optionsBackImage;

constexpr auto padUnplugged = glyphString("%1 UNPLUGGED");

constexpr auto bonusSmall = glyphString("SMALLER!");
constexpr auto bonusFaster = glyphString("FASTER");
constexpr auto bonusLarge = glyphString("BIGGER");
constexpr auto bonusSlower = glyphString("SLOWER");
constexpr auto bonusPoints = glyphString("+10!");

// Lines enter the screen large (about nine glyphs wide) and shrink as they
// rise, so they are kept short.
constexpr const char* goodbyeLines[] = {
    "THANKS FOR",
    "PLAYING",
    "BOUNZER!",
    "",
    "ESC: QUIT NOW", // the text runs for about 97 s
    "",
    "HOW TO PLAY",
    "",
    "KEEP THE BALL",
    "IN THE CUBE.",
    "EVERY WALL",
    "HAS A PADDLE.",
    "A HIT SCORES,",
    "A MISS COSTS",
    "ONE POINT.",
    "MISS AT ZERO",
    "AND IT IS OVER!",
    "",
    "CATCH THE",
    "FLYING PYRAMID",
    "FOR A SURPRISE.",
    "",
    "CONTROLS",
    "",
    "^ ARROW KEYS",
    "# W/A/S/D KEYS",
    "@ MOUSE",
    "* COMPUTER",
    "",
    "ENTER: MENU",
    "UP/DOWN: CHOOSE",
    "ESC: BACK",
    "1-4: VIEW",
    "",
    "1-3 PLAYERS",
    "SHARE SIX WALLS.",
    "",
    "WHO MADE WHAT",
    "",
    "CODE:",
    "THE BOUNZER TEAM",
    "",
    "MUSIC:",
    "OUR OWN TUNE,",
    "PLAYED BY THE",
    "GAME ITSELF",
    "",
    "SOUND EFFECTS:",
    "BUILT BY THE",
    "GAME AT START",
    "",
    "FONT:",
    "DRAWN PIXEL",
    "BY PIXEL",
    "",
    "SEE YOU SOON!",
    "",
    "BYE!",
};

consteval size_t goodbyeSize()
{
    size_t size = 1; // glyphBlockEnd
    for (const char* line : goodbyeLines) {
        while (*line++ != 0)
            ++size;
        ++size; // glyphEnd
    }
    return size;
}

consteval std::array<uint8_t, goodbyeSize()> goodbyeBlock()
{
    std::array<uint8_t, goodbyeSize()> block{};
    size_t at = 0;
    for (const char* line : goodbyeLines) {
        for (; *line != 0; ++line)
            block[at++] = glyphOf(*line);
        block[at++] = glyphEnd;
    }
    block[at] = glyphBlockEnd;
    return block;
}

constexpr auto goodbye = goodbyeBlock();

} // namespace

constinit const uint8_t* const titleCaption = title.data();
constinit const uint8_t* const subtitleCaption = subtitle.data();
constinit const uint8_t* const statusCaption = status.data();

constinit uint8_t* const mainMenuCaptions[5] = {mainStart.data(), mainView.data(), mainOptions.data(), mainQuit.data(),
                                                nullptr};
constinit uint8_t* const optionsMenuCaptions[6] = {optionsPlayers.data(), optionsPlayer1.data(), optionsPlayer2.data(),
                                                   optionsPlayer3.data(), optionsBack.data(),    nullptr};

constinit const uint8_t* const bonusCaptions[5] = {bonusSmall.data(), bonusFaster.data(), bonusLarge.data(),
                                                   bonusSlower.data(), bonusPoints.data()};

constinit const uint8_t* const padUnpluggedCaption = padUnplugged.data();

constinit const uint8_t* const goodbyeText = goodbye.data();

void resetMenuCaptions()
{
    mainStart = mainStartImage;
    mainView = mainViewImage;
    mainOptions = mainOptionsImage;
    mainQuit = mainQuitImage;
    optionsPlayers = optionsPlayersImage;
    optionsPlayer1 = optionsPlayer1Image;
    optionsPlayer2 = optionsPlayer2Image;
    optionsPlayer3 = optionsPlayer3Image;
    optionsBack = optionsBackImage;
}
