// bounzer-xm render: plays a module through the game's own block renderer (its
// ticks, mixer and PCM conversion) into a 44100 Hz stereo 16-bit WAV file.
// Without --seconds it renders one pass of the song: up to the first row tick
// that plays an order and row already played.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "audio/audio.h"
#include "music/music.h"
#include "xm_tool.h"

namespace {

constexpr int32_t renderRate = 44100;        // frames per second
constexpr int32_t blockFrames = blockFramesFor(renderRate);  // rendered in the music stream's blocks
constexpr double longestPassSeconds = 3600;  // a pass that never ends is cut here

const char* const renderUsage = "usage: bounzer-xm render FILE.xm|--embedded OUT.wav [--seconds S] [--order N]\n";

// Where play stands, as seen by the tick routine wrapped around the player's.
struct PassWatch {
  bool played[maxOrders * maxRows];
  int64_t tickFrame;  // output frame at which the current tick begins
  int64_t endFrame;   // first frame of the repeated row; -1 until found
};
PassWatch watch;

void watchedTick(Song* song) {
  const bool rowTick = song->tick == 0;
  playerTick(song);
  if (rowTick && watch.endFrame < 0 && song->currentOrder >= 0 && song->currentOrder < maxOrders &&
      song->currentRow >= 0 && song->currentRow < maxRows) {
    bool& played = watch.played[song->currentOrder * maxRows + song->currentRow];
    if (played) watch.endFrame = watch.tickFrame;
    played = true;
  }
  // The block renderer waits samplesPerTick frames, as read after this tick.
  watch.tickFrame += song->samplesPerTick > 0 ? song->samplesPerTick : 1;
}

void put16(std::FILE* file, uint32_t value) {
  std::fputc(int(value & 0xFF), file);
  std::fputc(int((value >> 8) & 0xFF), file);
}
void put32(std::FILE* file, uint32_t value) {
  put16(file, value & 0xFFFF);
  put16(file, value >> 16);
}

bool writeWav(const char* path, const std::vector<int16_t>& pcm) {
  std::FILE* file = std::fopen(path, "wb");
  if (file == nullptr) return false;
  const uint32_t dataBytes = uint32_t(pcm.size() * 2);
  std::fwrite("RIFF", 1, 4, file);
  put32(file, 36 + dataBytes);
  std::fwrite("WAVEfmt ", 1, 8, file);
  put32(file, 16);
  put16(file, 1);  // PCM
  put16(file, 2);
  put32(file, renderRate);
  put32(file, renderRate * 4);
  put16(file, 4);
  put16(file, 16);
  std::fwrite("data", 1, 4, file);
  put32(file, dataBytes);
  for (int16_t sample : pcm) put16(file, uint16_t(sample));
  const bool written = std::ferror(file) == 0;
  return std::fclose(file) == 0 && written;
}

}  // namespace

int runRender(int argc, char** argv) {
  if (argc < 3) {
    std::fputs(renderUsage, stderr);
    return 2;
  }
  double seconds = -1;
  long order = 0;
  for (int i = 3; i < argc; ++i) {
    char* end = nullptr;
    if (std::strcmp(argv[i], "--seconds") == 0 && i + 1 < argc) {
      seconds = std::strtod(argv[++i], &end);
      if (*end != '\0' || !(seconds > 0) || seconds > longestPassSeconds) {
        std::fprintf(stderr, "bounzer-xm: --seconds takes a number above 0, at most %.0f\n", longestPassSeconds);
        return 2;
      }
    } else if (std::strcmp(argv[i], "--order") == 0 && i + 1 < argc) {
      order = std::strtol(argv[++i], &end, 10);
      if (*end != '\0' || order < 0 || order >= maxOrders) {
        std::fputs("bounzer-xm: --order takes an order 0..255\n", stderr);
        return 2;
      }
    } else {
      std::fputs(renderUsage, stderr);
      return 2;
    }
  }
  Song* song = loadSongArgument(argv[1]);
  if (song == nullptr) return 1;
  if (order >= song->songLength && order > 0) {
    std::fprintf(stderr, "bounzer-xm: %s: order %ld is beyond the song's %d orders\n", argv[1], order,
                 song->songLength);
    freeSong(song);
    return 1;
  }

  initMixer(renderRate);
  resetPlayback(song, int32_t(order), renderRate);
  std::memset(&watch, 0, sizeof watch);
  watch.endFrame = -1;
  song->tickCallback = watchedTick;

  const int64_t wanted = seconds > 0 ? int64_t(seconds * renderRate + 0.5) : int64_t(longestPassSeconds * renderRate);
  std::vector<float> block(size_t(blockFrames) * 2);
  std::vector<int16_t> pcm;
  int64_t rendered = 0;
  while (rendered < wanted && (seconds > 0 || watch.endFrame < 0 || rendered < watch.endFrame)) {
    mixBlock(song, block.data(), blockFrames);
    const size_t start = pcm.size();
    pcm.resize(start + block.size());
    convertToPcm16(pcm.data() + start, block.data(), blockFrames);
    rendered += blockFrames;
  }
  int64_t frames = wanted;
  if (seconds <= 0 && watch.endFrame >= 0) frames = watch.endFrame;
  if (frames > rendered) frames = rendered;
  pcm.resize(size_t(frames) * 2);
  freeSong(song);

  if (!writeWav(argv[2], pcm)) {
    std::fprintf(stderr, "bounzer-xm: %s: cannot write\n", argv[2]);
    return 1;
  }
  const bool cut = seconds <= 0 && watch.endFrame < 0;
  std::printf("%lld frames, %.3f s%s\n", static_cast<long long>(frames), double(frames) / renderRate,
              cut ? " (the pass did not end; cut)" : "");
  return 0;
}
