// The score. Two pieces share the module:
//   orders 1..20, A minor, the music of play and of the menus. 1..16 drive (groove, theme A, theme B,
//   breakdown, climax); 17..20 start quiet and build back up, because the menus restart the song at
//   order 17 and play runs on from there into order 1.
//   orders 22..30, C major, a calmer closing piece in half time.
// Orders 0 and 21 are the one-row pattern without notes. A row is a sixteenth note, a pattern four bars.
#include "score.h"

#include <string>
#include <vector>

#include "arrangement.h"
#include "instruments.h"
#include "notation.h"

namespace compose {

namespace {

// ---- A minor: the music of play and of the menus ----

const Bars barsA = {"Am", "F", "C", "G"};
const Bars barsA2 = {"Am", "F", "C", "E"};
const Bars barsB = {"Dm", "G", "C", "Am"};
const Bars barsB2 = {"Dm", "G", "E", "E"};
const Bars barsBreak = {"F", "G", "Am", "Am"};
const Bars barsBreak2 = {"F", "G", "E", "E"};

const std::string kickDrive = four("x...x...x...x...");
const std::string snareBackbeat = four("....x.......x...");
const std::string hatOffbeat = four("..x...x...x...x.");
const std::string hatSixteenths = four("4.x.4.x.4.x.4.x.");
const std::string bassDrive = "R.O.R.O.R.O.R.O.";
const std::string bassPush = "R.RO.RR.O.R.RO.R";
const std::string bassWalk = "R.O.5.O.R.O.5.O."; // theme B: the fifth moves the line on

const std::string themeA = "A-4 . . C-5 . . E-5 . A-5 . . G-5 . E-5 . . "
                           "F-5 . . . E-5 . C-5 . . . A-4 . C-5 . . . "
                           "G-5 . . E-5 . . C-5 . E-5 . . D-5 . C-5 . . "
                           "D-5 . . . . . B-4 . . . . . off . . .";
const std::string themeA2 = "A-4 . . C-5 . . E-5 . A-5 . . G-5 . E-5 . . "
                            "F-5 . . . A-5 . . . G-5 . F-5 . E-5 . . . "
                            "E-5 . . C-5 . . G-4 . C-5 . . D-5 . E-5 . . "
                            "E-5 . . . . . . . D-5 . . . B-4 . G#4 .";
const std::string themeB = "F-5 . . . E-5 . D-5 . . . A-4 . D-5 . F-5 . "
                           "G-5 . . . F-5 . D-5 . . . B-4 . D-5 . G-5 . "
                           "E-5 . . . D-5 . C-5 . . . G-4 . C-5 . E-5 . "
                           "A-5 . . . . . . . G-5 . . . E-5 . . .";
const std::string themeB2 = "F-5 . . . E-5 . D-5 . . . A-4 . D-5 . F-5 . "
                            "G-5 . . . F-5 . D-5 . . . B-4 . D-5 . G-5 . "
                            "G#5 . . . B-5 . . . G#5 . E-5 . D-5 . B-4 . "
                            "E-5 . . . . . . . . . . . off . . .";
const std::string counterA = "E-6 . . . . . . . . . . . D-6 . . . "
                             "C-6 . . . . . . . . . . . A-5 . . . "
                             "G-5 . . . . . . . C-6 . . . . . . . "
                             "B-5 . . . . . . . D-6 . . . . . . .";
const std::string counterA2 = "E-6 . . . . . . . . . . . D-6 . . . "
                              "C-6 . . . . . . . . . . . F-6 . . . "
                              "E-6 . . . . . . . G-6 . . . . . . . "
                              "G#5 . . . . . . . B-5 . . . . . . .";
const std::string counterB = "A-5 . . . . . . . F-5 . . . . . . . "
                             "B-5 . . . . . . . G-5 . . . . . . . "
                             "C-6 . . . . . . . E-6 . . . . . . . "
                             "E-6 . . . . . . . C-6 . . . . . . .";
const std::string counterB2 = "A-5 . . . . . . . F-5 . . . . . . . "
                              "B-5 . . . . . . . G-5 . . . . . . . "
                              "B-5 . . . . . . . G#5 . . . . . . . "
                              "E-6 . . . . . . . D-6 . . . . . . .";

// Order 1: the groove alone.
Pattern groove()
{
    Pattern p = blank();
    drums(p, kickDrive, snareBackbeat, hatOffbeat);
    crash(p, 0);
    bass(p, barsA, bassDrive, 64);
    pads(p, barsA, 42);
    return p;
}

// Order 2: the groove with sixteenth hats and a bell arpeggio; ends on E to lead into the theme.
Pattern grooveArpeggio()
{
    Pattern p = blank();
    drums(p, kickDrive, snareBackbeat, hatSixteenths);
    bass(p, barsA2, bassDrive, 64);
    pads(p, barsA2, 40);
    arpeggio(p, ChArp, barsA2, "0.2.1.3.0.2.1.3.", 42, 1);
    writeHits(p, ChPerc, InstrumentSnare, note("C-4"), std::string(48, '.') + "........3.4.5.67");
    return p;
}

// Theme A, first statement and its answer.
Pattern themeAFirst()
{
    Pattern p = blank();
    drums(p, kickDrive, snareBackbeat, hatOffbeat);
    crash(p, 0, 48);
    bass(p, barsA, bassDrive, 64);
    pads(p, barsA, 37);
    leadWithEcho(p, themeA, 60);
    return p;
}

Pattern themeAAnswer()
{
    Pattern p = blank();
    drums(p, kickDrive, snareBackbeat, hatOffbeat);
    bass(p, barsA2, bassDrive, 64);
    pads(p, barsA2, 37);
    leadWithEcho(p, themeA2, 60);
    return p;
}

// Theme A again with the bell's counter-line; the answer ends in a snare fill.
Pattern themeACounter()
{
    Pattern p = blank();
    drums(p, kickDrive, snareBackbeat, hatSixteenths);
    crash(p, 0, 48);
    bass(p, barsA, bassPush, 64);
    pads(p, barsA, 36);
    leadWithEcho(p, themeA, 60);
    counterLine(p, counterA, 34);
    return p;
}

Pattern themeACounterAnswer()
{
    Pattern p = blank();
    drums(p, kickDrive, snareBackbeat.substr(0, 48) + "....x...x.x.xx.x", hatSixteenths);
    bass(p, barsA2, bassPush, 64);
    pads(p, barsA2, 36);
    leadWithEcho(p, themeA2, 60);
    counterLine(p, counterA2, 34);
    writeHits(p, ChPerc, InstrumentKick, note("G-4"), std::string(56, '.') + "..6.5.4.");
    return p;
}

// Theme B: the sequence climbing through D minor and G.
Pattern themeBFirst()
{
    Pattern p = blank();
    drums(p, kickDrive, snareBackbeat, hatSixteenths);
    crash(p, 0, 48);
    bass(p, barsB, bassWalk, 64);
    pads(p, barsB, 37);
    leadWithEcho(p, themeB, 60);
    arpeggio(p, ChArp, barsB, "..2...3...2...1.", 38, 1);
    counterLine(p, counterB, 30);
    return p;
}

// Theme B turning to E major, with a rising snare build.
Pattern themeBTurn()
{
    Pattern p = blank();
    drums(p, kickDrive, snareBackbeat.substr(0, 48) + "x...x...x.x.xxxx", hatSixteenths);
    bass(p, barsB2, bassWalk, 64);
    pads(p, barsB2, 37);
    leadWithEcho(p, themeB2, 60);
    counterLine(p, counterB2, 30);
    return p;
}

// Breakdown: no kick, long lead notes over sixteenth bells.
Pattern breakdown()
{
    Pattern p = blank();
    drums(p, std::string(64, '.'), four("........4......."), hatOffbeat);
    crash(p, 0, 40);
    bass(p, barsBreak, "R.......r.......", 62);
    pads(p, barsBreak, 42, 16);
    arpeggio(p, ChArp, barsBreak, "0213", 40, 1);
    writeTrack(p, ChLead, InstrumentLead,
               "C-5v48 . . . . . . . . . . . A-4v44 . . . "
               "B-4v48 . . . . . . . . . . . D-5v44 . . . "
               "C-5v48 . . . . . . . . . . . . . . . "
               "E-5v48 . . . . . . . D-5v44 . . . C-5v44 . . .");
    echo(p, ChLead, ChEcho, 6, 20);
    return p;
}

// Breakdown build: the kick returns in eighths and the snare rolls up to the climax.
Pattern breakdownBuild()
{
    Pattern p = blank();
    drums(p, std::string(32, '.') + "x.......x...x...x...x...x...x...",
          std::string(32, '.') + "....4.......5.......6...6...7.7.", hatOffbeat);
    writeTrack(p, ChPerc, InstrumentSnare,
               rests(56) + "C-4v20R93 C-4v24R93 C-4v28R93 C-4v32R93 C-4v36R93 C-4v40R93 C-4v44R93 C-4v48R93");
    bass(p, barsBreak2, "R.......r.......R.......r.......R.r.R.r.R.r.R.r.O.o.O.o.O.o.O.o.", 62);
    pads(p, barsBreak2, 42, 16);
    arpeggio(p, ChArp, barsBreak2, "0213", 40, 1);
    writeTrack(p, ChLead, InstrumentLead,
               "A-4v48 . . . . . . . C-5v44 . . . . . . . "
               "B-4v48 . . . . . . . D-5v44 . . . . . . . "
               "G#4v48 . . . . . . . B-4v44 . . . . . . . "
               "E-5v52 . . . . . . . . . . . off . . .");
    echo(p, ChLead, ChEcho, 6, 20);
    return p;
}

// Climax: theme A with everything: counter-line, sixteenth bells, open hats.
Pattern climax()
{
    Pattern p = blank();
    drums(p, kickDrive, snareBackbeat, hatSixteenths);
    openHats(p, four("..4...4...4...4."));
    crash(p, 0);
    bass(p, barsA, bassPush, 64);
    pads(p, barsA, 36, 16, 12);
    leadWithEcho(p, themeA, 64);
    arpeggio(p, ChCounter, barsA, "0213", 34, 1);
    return p;
}

Pattern climaxAnswer()
{
    Pattern p = blank();
    drums(p, kickDrive, snareBackbeat, hatSixteenths);
    openHats(p, four("..4...4...4...4."));
    bass(p, barsA2, bassPush, 64);
    pads(p, barsA2, 36, 16, 12);
    leadWithEcho(p, themeA2, 64);
    arpeggio(p, ChCounter, barsA2, "0213", 34, 1);
    return p;
}

// Theme B's turn once more, with a tom fill into the climax.
Pattern themeBTurnFill()
{
    Pattern p = blank();
    drums(p, kickDrive.substr(0, 48) + "x...x...x.......", snareBackbeat.substr(0, 48) + "....x...........",
          hatSixteenths);
    writeTrack(p, ChPerc, InstrumentKick, rests(56) + "C-5v50 . A#4v50 . G-4v54 . E-4v58 .");
    bass(p, barsB2, bassPush, 64);
    pads(p, barsB2, 37);
    leadWithEcho(p, themeB2, 62);
    counterLine(p, counterB2, 32);
    return p;
}

// The end of play's loop: the drums thin out over the last bar and hand over to the quiet section.
Pattern playEnding()
{
    Pattern p = blank();
    const Bars bars = {"F", "G", "Am", "E"};
    drums(p, kickDrive.substr(0, 48) + "x...............", snareBackbeat.substr(0, 48) + "................",
          hatSixteenths.substr(0, 48) + "3...3...3...3...");
    bass(p, bars, bassDrive.substr(0, 16) + bassDrive + bassDrive + "R.......r.....-.", 64);
    pads(p, bars, 39, 16);
    writeTrack(p, ChLead, InstrumentLead,
               "A-4v52 . . C-5 . . F-5 . . . E-5 . C-5 . . . "
               "D-5v52 . . B-4 . . G-4 . . . B-4 . D-5 . . . "
               "C-5v52 . . . . . B-4 . . . A-4 . . . . . "
               "B-4v48 . . . . . . . . . . . off . . .");
    for (int row = 0; row < 64; ++row) {
        Cell& cell = p.at(row, ChLead);
        if (cell.note && cell.note != noteKeyOff && cell.volumeColumn == 0)
            setVolume(cell, 52);
    }
    echo(p, ChLead, ChEcho, 3, 26);
    return p;
}

// Order 17, where the menus begin: pads and a slow bell arpeggio, long bass notes.
Pattern menuOpening()
{
    Pattern p = blank();
    pads(p, barsA, 43, 16);
    bass(p, barsA, "R.............-.", 56);
    arpeggio(p, ChArp, barsA, "0...2...1...3...", 42, 1);
    return p;
}

// The bell plays theme A's outline, soft hats come in.
Pattern menuMelody()
{
    Pattern p = blank();
    writeHits(p, ChSnare, InstrumentHat, note("C-4"), four("..3...3...3...3."));
    pads(p, barsA2, 43, 16);
    bass(p, barsA2, "R.......r.....-.", 56);
    arpeggio(p, ChArp, barsA2, "0...2...1...3...", 38, 1);
    writeTrack(p, ChCounter, InstrumentBell,
               "A-5v40 . . . . . . . E-5v34 . . . . . . . "
               "F-5v40 . . . . . . . C-5v34 . . . . . . . "
               "G-5v40 . . . . . . . E-5v34 . . . . . . . "
               "G#5v40 . . . . . . . B-5v34 . . . . . . .");
    return p;
}

// The beat returns in half time under theme B on the bell.
Pattern menuRise()
{
    Pattern p = blank();
    drums(p, four("x.......x......."), std::string(64, '.'), hatOffbeat);
    pads(p, barsB, 42, 16);
    bass(p, barsB, "R.O.R.O.R.O.R.O.", 58);
    arpeggio(p, ChArp, barsB, "0.2.1.3.0.2.1.3.", 38, 1);
    counterLine(p, themeB, 36);
    return p;
}

// Full drums and a snare roll into order 1; the last row jumps back to order 1.
Pattern menuBuild()
{
    Pattern p = blank();
    drums(p, kickDrive, snareBackbeat.substr(0, 48) + "5...5...6.6.7.7.", hatSixteenths);
    writeTrack(p, ChPerc, InstrumentSnare,
               rests(56) + "C-4v24R93 C-4v28R93 C-4v32R93 C-4v36R93 C-4v40R93 C-4v44R93 C-4v48R93 C-4v52R93");
    writeTrack(p, ChCounter, 0, rests(63) + ".B01");
    pads(p, barsB2, 39);
    bass(p, barsB2, bassDrive.substr(0, 16) + bassDrive + bassDrive + "R.O.R.O.R.O.R..-", 62);
    leadWithEcho(p, themeB2, 52);
    return p;
}

// ---- C major: the closing piece, in half time ----

const Bars barsC = {"C", "G", "Am", "F"};
const Bars barsC2 = {"F", "G", "Em", "Am"};
const Bars barsC3 = {"F", "G", "C", "Am"};
const Bars barsC4 = {"F", "G", "C", "G"};
const std::string kickHalf = four("x.........x.....");
const std::string snareHalf = four("........x.......");

Pattern closingIntro()
{
    Pattern p = blank();
    drums(p, kickHalf, snareHalf, hatOffbeat);
    crash(p, 0, 40);
    pads(p, barsC, 42, 16);
    bass(p, barsC, "R.....O.....R...", 60);
    arpeggio(p, ChArp, barsC, "0.1.2.3.2.1.0.2.", 40, 1);
    return p;
}

Pattern closingTheme()
{
    Pattern p = blank();
    drums(p, kickHalf, snareHalf, hatOffbeat);
    pads(p, barsC, 39, 16);
    bass(p, barsC, "R.....O.....R...", 60);
    leadWithEcho(p,
                 "G-5 . . . . . E-5 . . . G-5 . C-6 . . . "
                 "B-5 . . . . . . . A-5 . G-5 . D-5 . . . "
                 "C-6 . . . . . A-5 . . . E-5 . . . A-5 . "
                 "G-5 . . . . . F-5 . . . E-5 . . . . .",
                 58);
    arpeggio(p, ChArp, barsC, "..2...3...2...1.", 36, 1);
    return p;
}

Pattern closingThemeTwo()
{
    Pattern p = blank();
    drums(p, kickHalf, snareHalf, hatSixteenths);
    pads(p, barsC2, 39, 16);
    bass(p, barsC2, "R.....O.....R.o.", 60);
    leadWithEcho(p,
                 "A-5 . . . . . C-6 . . . A-5 . F-5 . . . "
                 "G-5 . . . . . D-5 . . . G-5 . B-5 . . . "
                 "B-5 . . . . . G-5 . . . E-5 . B-4 . . . "
                 "C-6 . . . . . . . B-5 . . . A-5 . . .",
                 58);
    writeTrack(p, ChCounter, InstrumentBell,
               "C-5v30 . . . . . . . F-5v26 . . . . . . . "
               "D-5v30 . . . . . . . G-5v26 . . . . . . . "
               "E-5v30 . . . . . . . G-5v26 . . . . . . . "
               "E-5v30 . . . . . . . C-5v26 . . . . . . .");
    return p;
}

Pattern closingBridge()
{
    Pattern p = blank();
    drums(p, four("x.....x...x....."), snareHalf, hatSixteenths);
    crash(p, 0, 44);
    pads(p, barsC3, 40, 16, 12);
    bass(p, barsC3, "R.....O.....R.O.", 62);
    leadWithEcho(p,
                 "F-6 . . . E-6 . C-6 . . . . . A-5 . . . "
                 "D-6 . . . . . B-5 . . . G-5 . . . . . "
                 "E-6 . . . D-6 . C-6 . . . G-5 . . . . . "
                 "A-5 . . . . . . . . . . . off . . .",
                 56);
    arpeggio(p, ChArp, barsC3, "0213", 34, 1);
    return p;
}

// The close of the closing loop: ends on G and jumps back to its own start (order 22).
Pattern closingTurn()
{
    Pattern p = blank();
    drums(p, kickHalf, snareHalf.substr(0, 48) + "........x...5.6.", hatSixteenths);
    pads(p, barsC4, 40, 16);
    bass(p, barsC4, std::string("R.....O.....R.O.") + "R.....O.....R.O." + "R.....O.....R.O." + "R.....O.....R.-.", 56);
    leadWithEcho(p,
                 "A-5 . . . G-5 . F-5 . . . A-5 . C-6 . . . "
                 "B-5 . . . . . D-6 . . . B-5 . G-5 . . . "
                 "C-6 . . . . . . . . . . . E-6 . . . "
                 "D-6 . . . . . . . . . . . off . . .",
                 58);
    arpeggio(p, ChArp, barsC4, four("0.1.2.3.2.1.0.2.").substr(0, 48) + "0.1.2.3.........", 36, 1);
    writeTrack(p, ChPerc, 0, rests(63) + ".B16");
    return p;
}

} // namespace

void writeScore(ModuleDraft& module)
{
    module.speed = 6;
    module.bpm = 125;
    module.restartPosition = 0;

    std::vector<Pattern>& patterns = module.patterns;
    patterns.clear();
    patterns.push_back(blank(1)); // 0: one row, no notes: the lead-in of both pieces
    auto add = [&](Pattern p) {
        patterns.push_back(std::move(p));
        return static_cast<uint8_t>(patterns.size() - 1);
    };
    uint8_t groove1 = add(groove()), groove2 = add(grooveArpeggio());
    uint8_t a1 = add(themeAFirst()), a2 = add(themeAAnswer());
    uint8_t a3 = add(themeACounter()), a4 = add(themeACounterAnswer());
    uint8_t b1 = add(themeBFirst()), b2 = add(themeBTurn());
    uint8_t break1 = add(breakdown()), break2 = add(breakdownBuild());
    uint8_t climax1 = add(climax()), climax2 = add(climaxAnswer());
    uint8_t b3 = add(themeBTurnFill()), ending = add(playEnding());
    uint8_t menu1 = add(menuOpening()), menu2 = add(menuMelody()), menu3 = add(menuRise()), menu4 = add(menuBuild());
    uint8_t c1 = add(closingIntro()), c2 = add(closingTheme()), c3 = add(closingThemeTwo());
    uint8_t c4 = add(closingBridge()), c5 = add(closingTurn());
    while (patterns.size() < 32)
        patterns.push_back(blank()); // stored empty, never ordered

    module.orders = {0,      groove1, groove2, a1, a2,      a3,     a4,    b1,    b2,    b1,    break1,
                     break2, climax1, climax2, b3, climax1, ending, menu1, menu2, menu3, menu4, 0,
                     c1,     c2,      c3,      c2, c4,      c1,     c3,    c2,    c5};
}

} // namespace compose
