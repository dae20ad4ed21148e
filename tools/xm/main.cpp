// bounzer-xm: looks at XM modules through the game's own loader.
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

#include "music/music.h"
#include "xm_tool.h"

namespace {

constexpr std::streamoff largestFile = 64 << 20;  // far beyond any module; keeps a stray argument harmless

void usage() {
  std::fprintf(stderr,
               "usage: bounzer-xm info FILE.xm|--embedded\n"
               "       bounzer-xm render FILE.xm|--embedded OUT.wav [--seconds S] [--order N]\n"
               "  info    prints the loaded song: header, orders, patterns, instruments, envelopes, samples\n"
               "  render  plays the song through the game's player and mixer into a 44100 Hz stereo 16-bit WAV;\n"
               "          without --seconds, one pass: until play comes back to an order and row already played\n");
}

}  // namespace

Song* loadSongArgument(const char* source) {
  const char* reason = "cannot load";
  Song* song = nullptr;
  if (std::strcmp(source, "--embedded") == 0) {
    song = createSong(0);
    reason = "the embedded module does not load";
  } else {
    std::ifstream file(source, std::ios::binary | std::ios::ate);
    if (!file) {
      reason = "cannot open";
    } else if (file.tellg() > largestFile) {
      reason = "file too large";
    } else {
      std::vector<uint8_t> bytes(static_cast<size_t>(file.tellg()));
      file.seekg(0);
      if (!file.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size())))
        reason = "cannot read";
      else
        song = loadSongFromMemory(bytes.data(), bytes.size(), &reason);
    }
  }
  if (song == nullptr) std::fprintf(stderr, "bounzer-xm: %s: %s\n", source, reason);
  return song;
}

int main(int argc, char** argv) {
  if (argc >= 2 && std::strcmp(argv[1], "info") == 0) return runInfo(argc - 1, argv + 1);
  if (argc >= 2 && std::strcmp(argv[1], "render") == 0) return runRender(argc - 1, argv + 1);
  usage();
  return 2;
}
