// bounzer-xm info: prints everything the loader made of a module, one fact per line.
#include <cstdio>

#include "music/music.h"
#include "xm_tool.h"

namespace {

const char* loopName(uint8_t loopType) {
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

void printEnvelope(const char* name, const Envelope& envelope) {
  const int flags = envelope.flags;
  const int count = envelope.pointCount;
  std::printf("  %s envelope: %s", name, (flags & EnvelopeOn) ? "on" : "off");
  if (flags & EnvelopeSustain) std::printf(", sustain at point %d", envelope.sustain);
  if (flags & EnvelopeLoop) std::printf(", loop points %d..%d", envelope.loopStart, envelope.loopEnd);
  std::printf(", %d points:", count);
  for (int i = 0; i < count && i < maxEnvelopePoints; ++i)
    std::printf(" (%d,%d)", envelope.points[i].time, envelope.points[i].value);
  std::printf("\n");
}

void printSong(const Song& song) {
  std::printf("channels %d\n", song.channelCount);
  std::printf("song length %d, restart position %d\n", song.songLength, song.restartPosition);
  std::printf("orders:");
  for (int i = 0; i < song.songLength; ++i) std::printf(" %d", song.orderTable[i]);
  std::printf("\n");
  std::printf("flags 0x%04x (%s frequencies)\n", song.songFlags,
              (song.songFlags & SongLinearFrequencies) ? "linear" : "Amiga");
  std::printf("speed %d, bpm %d\n", song.defaultSpeed, song.defaultBpm);
  std::printf("patterns %d (orders name %d)\n", song.patternCount, song.referencedPatternCount);
  for (int p = 0; p < song.patternCount; ++p) {
    const Pattern& pattern = song.patterns[p];
    int notes = 0;
    for (int c = 0; c < pattern.rowCount * song.channelCount; ++c) notes += pattern.cells[c].note != 0;
    std::printf("pattern %d: %d rows, %d notes\n", p, pattern.rowCount, notes);
  }
  std::printf("instruments %d\n", song.instrumentCount);
  for (int i = 0; i < song.instrumentCount; ++i) {
    const Instrument& instrument = song.instruments[i];
    std::printf("instrument %d: %d samples, fadeout %d, auto-vibrato type %d sweep %d depth %d rate %d\n", i + 1,
                instrument.sampleCount, instrument.fadeout, instrument.vibratoType, instrument.vibratoSweep,
                instrument.vibratoDepth, instrument.vibratoRate);
    if (instrument.sampleCount == 0) continue;
    printEnvelope("volume", instrument.volumeEnvelope);
    printEnvelope("panning", instrument.panningEnvelope);
    for (int s = 0; s < instrument.sampleCount; ++s) {
      const Sample& sample = *instrument.samples[s];
      std::printf(
          "  sample %d: %d frames, %d bits stored, loop %s start %d length %d, volume %d, finetune %d, "
          "panning %d, relative note %d\n",
          s, sample.length, sample.storedBits, loopName(sample.loopType), sample.loopStart, sample.loopLength,
          sample.volume, sample.finetune, sample.panning, sample.relativeNote);
    }
  }
}

}  // namespace

int runInfo(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: bounzer-xm info FILE.xm|--embedded\n");
    return 2;
  }
  Song* song = loadSongArgument(argv[1]);
  if (song == nullptr) return 1;
  printSong(*song);
  freeSong(song);
  return 0;
}
