// bounzer-xm info: prints everything the loader made of a module, one fact per line, and what of it the
// player ignores.
#include <cstdio>
#include <cstring>

#include "music/music.h"
#include "xm_tool.h"

namespace {

// Any loop type other than the three known constants prints "?".
const char* loopName(uint8_t loopType)
{
    switch (loopType) {
    case LoopForward:
        return "forward";
    case LoopBidirectional:
        return "bidirectional";
    case LoopNone:
        return "none";
    default:
        return "?";
    }
}

void printEnvelope(const char* name, const Envelope& envelope)
{
    const int flags = envelope.flags;
    const int count = envelope.pointCount;
    std::printf("  %s envelope: %s", name, (flags & EnvelopeOn) ? "on" : "off");
    if (flags & EnvelopeSustain)
        std::printf(", sustain at point %d", envelope.sustain);
    if (flags & EnvelopeLoop)
        std::printf(", loop points %d..%d", envelope.loopStart, envelope.loopEnd);
    std::printf(", %d points:", count);
    // Stops at maxEnvelopePoints even when pointCount claims more, so the count printed can exceed
    // the points listed.
    for (int i = 0; i < count && i < maxEnvelopePoints; ++i)
        std::printf(" (%d,%d)", envelope.points[i].time, envelope.points[i].value);
    std::printf("\n");
}

void printSong(const Song& song)
{
    std::printf("channels %d\n", song.channelCount);
    std::printf("song length %d, restart position %d\n", song.songLength, song.restartPosition);
    std::printf("orders:");
    // Entries are printed as the loader stored them, without checking them against patternCount.
    for (int i = 0; i < song.songLength; ++i)
        std::printf(" %d", song.orderTable[i]);
    std::printf("\n");
    std::printf("flags 0x%04x (%s frequencies)\n", song.songFlags,
                (song.songFlags & SongLinearFrequencies) ? "linear" : "Amiga");
    std::printf("speed %d, bpm %d\n", song.defaultSpeed, song.defaultBpm);
    std::printf("patterns %d (orders name %d)\n", song.patternCount, song.referencedPatternCount);
    for (int p = 0; p < song.patternCount; ++p) {
        const Pattern& pattern = song.patterns[p];
        int notes = 0;
        // Cells are stored row by row, channelCount per row; a cell counts as a note when its note
        // is non-zero.
        for (int c = 0; c < pattern.rowCount * song.channelCount; ++c)
            notes += pattern.cells[c].note != 0;
        std::printf("pattern %d: %d rows, %d notes\n", p, pattern.rowCount, notes);
    }
    std::printf("instruments %d\n", song.instrumentCount);
    for (int i = 0; i < song.instrumentCount; ++i) {
        const Instrument& instrument = song.instruments[i];
        // Instruments are numbered from 1, the same numbering printIgnored uses.
        std::printf("instrument %d: %d samples, fadeout %d, auto-vibrato type %d sweep %d depth %d rate %d\n", i + 1,
                    instrument.sampleCount, instrument.fadeout, instrument.vibratoType, instrument.vibratoSweep,
                    instrument.vibratoDepth, instrument.vibratoRate);
        // An instrument without samples gets only this line, without its envelopes or samples.
        if (instrument.sampleCount == 0)
            continue;
        printEnvelope("volume", instrument.volumeEnvelope);
        printEnvelope("panning", instrument.panningEnvelope);
        for (int s = 0; s < instrument.sampleCount; ++s) {
            const Sample& sample = *instrument.samples[s];
            std::printf("  sample %d: %d frames, %d bits stored, loop %s start %d length %d, volume %d, finetune %d, "
                        "panning %d, relative note %d\n",
                        s, sample.length, sample.storedBits, loopName(sample.loopType), sample.loopStart,
                        sample.loopLength, sample.volume, sample.finetune, sample.panning, sample.relativeNote);
        }
    }
}

// E sub-effects by their x in Exy, as the format names them.
const char* const extendedEffectNames[16] = {
    "filter",           "fine portamento up", "fine portamento down", "glissando control",
    "vibrato waveform", "set finetune",       "pattern loop",         "tremolo waveform",
    "set panning",      "retrigger note",     "fine volume slide up", "fine volume slide down",
    "note cut",         "note delay",         "pattern delay",        "set active macro",
};
// By effectName's lettering 0x0E prints as E and 0x21 (33, 'A' plus 23) as X.
constexpr uint8_t extendedEffect = 0x0E;
constexpr uint8_t extraFinePortamento = 0x21;
// Auto-vibrato types from this value up are reported as ignored.
constexpr int autoVibratoTypes = 4; // sine, square, ramp down, ramp up

// One kind of thing the player leaves out, with how often the song asks for it and where first.
struct Ignored {
    // How many cells ask for it; order, row and channel (counted from 1) give the first of them.
    int cells = 0;
    int order = 0;
    int row = 0;
    int channel = 0;
};

// The effect as a tracker shows it: a digit or a letter, with the sub-effect's digit for E and X.
void effectName(char* text, size_t size, uint8_t effect, uint8_t parameter)
{
    // Effects 0 to 9 become digits and 10 to 35 the letters A to Z, so 15 gives F; 36 and above
    // print as hex, for example 0x2A.
    const char letter = effect < 10 ? char('0' + effect) : effect < 36 ? char('A' + effect - 10) : '?';
    // For E and X the parameter's high nibble names the sub-effect, so effect 0x0E with parameter
    // 0xC3 prints "EC".
    if (effect == extendedEffect || effect == extraFinePortamento)
        std::snprintf(text, size, "%c%X", letter, parameter >> 4);
    else if (letter != '?')
        std::snprintf(text, size, "%c", letter);
    else
        std::snprintf(text, size, "0x%02X", effect);
}

// What of the song the player ignores, one line each: pattern effects it does not act on (in the patterns
// the orders play) and auto-vibrato waveforms outside the format's four.
void printIgnored(const Song& song)
{
    // Keyed by effect number and, for E and X, the parameter's high nibble.
    static Ignored effects[256][16];
    // The table is static, so it is cleared on each call and no count carries over from an earlier
    // song.
    std::memset(effects, 0, sizeof effects);
    // A pattern named by several orders is scanned once, at its first order, so counts cover
    // distinct patterns and the position reported is that first appearance.
    bool seen[256] = {};
    for (int order = 0; order < song.songLength; ++order) {
        const int number = song.orderTable[order];
        // Orders naming a pattern beyond patternCount are skipped.
        if (number >= song.patternCount || seen[number])
            continue;
        seen[number] = true;
        const Pattern& pattern = song.patterns[number];
        for (int row = 0; row < pattern.rowCount; ++row) {
            for (int channel = 0; channel < song.channelCount; ++channel) {
                const PatternCell& cell = pattern.cells[row * song.channelCount + channel];
                // Only cells that playerKnowsEffect rejects are counted.
                if (playerKnowsEffect(cell.effect, cell.effectParam))
                    continue;
                const bool bySubEffect = cell.effect == extendedEffect || cell.effect == extraFinePortamento;
                // E and X get one slot per sub-effect; all other effects share slot 0.
                Ignored& ignored = effects[cell.effect][bySubEffect ? cell.effectParam >> 4 : 0];
                // The first cell of a kind records its place; the initialiser sets cells to 1, the
                // same value the post-increment left.
                if (ignored.cells++ == 0)
                    ignored = Ignored{1, order, row, channel + 1};
            }
        }
    }
    // Counts the lines printed, so "ignored: nothing" appears only when there are none.
    int lines = 0;
    for (int effect = 0; effect < 256; ++effect) {
        for (int sub = 0; sub < 16; ++sub) {
            const Ignored& ignored = effects[effect][sub];
            if (ignored.cells == 0)
                continue;
            char name[8];
            // Shifting sub back into the high nibble lets effectName print the same sub-effect
            // digit; other effects ignore the parameter.
            effectName(name, sizeof name, uint8_t(effect), uint8_t(sub << 4));
            const char* what = effect == extendedEffect        ? extendedEffectNames[sub]
                               : effect == extraFinePortamento ? "not an extra fine portamento"
                                                               : "not an effect of the format";
            std::printf("ignored: effect %s (%s), %d cell%s, first at order %d row %d channel %d\n", name, what,
                        ignored.cells, ignored.cells == 1 ? "" : "s", ignored.order, ignored.row, ignored.channel);
            ++lines;
        }
    }
    for (int i = 0; i < song.instrumentCount; ++i) {
        const Instrument& instrument = song.instruments[i];
        // Types below four are skipped, and so is any type with depth zero; type 5 with depth 3
        // prints a line.
        if (instrument.vibratoType < autoVibratoTypes || instrument.vibratoDepth == 0)
            continue;
        std::printf("ignored: auto-vibrato type %d of instrument %d (not a waveform of the format)\n",
                    instrument.vibratoType, i + 1);
        ++lines;
    }
    if (lines == 0)
        std::printf("ignored: nothing\n");
}

const char* const infoUsage = "usage: bounzer-xm info FILE.xm|--embedded\n";
const char* const infoHelp =
    "\n"
    "Prints what the game's loader made of a module, one fact per line: channels, song length and restart\n"
    "position, the orders, flags (linear or Amiga frequencies), speed and BPM, each pattern's rows and\n"
    "notes, each instrument with its envelopes and auto-vibrato, and each sample's length, stored bits and\n"
    "loop.\n"
    "\n"
    "Then one line \"ignored: ...\" for each thing the module asks for that the game's player leaves out,\n"
    "so that it sounds different elsewhere: E effects, effects outside the format, X other than X1 and X2\n"
    "(with how many cells of the patterns the orders play ask for it, and where first), auto-vibrato\n"
    "waveforms beyond the four; or \"ignored: nothing\". A module the loader refuses, one with more than\n"
    "32 channels for instance, gets one line naming the file and the reason instead.\n"
    "\n"
    "  FILE.xm|--embedded  an XM file, or the module the game carries\n"
    "\n"
    "Exit status 0 when printed, 1 when the module is refused, 2 for a usage error.\n";

} // namespace

int runInfo(int argc, char** argv)
{
    // A non-negative result is an exit status for help or a usage error and is returned at once.
    const int answered = answerHelpOrUsage(infoUsage, infoHelp, argc, argv, 1, 1);
    if (answered >= 0)
        return answered;
    // The argument is a file path or --embedded; a refused module gives null and exit status 1.
    Song* song = loadSongArgument(argv[1]);
    if (song == nullptr)
        return 1;
    printSong(*song);
    printIgnored(*song);
    // The song is freed only here, after both listings.
    freeSong(song);
    return 0;
}
