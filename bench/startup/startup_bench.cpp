// Start-up to the first presented frame: the game's real start-up (effects
// synthesised, module loaded, music ring pre-filled, scene built, one frame
// drawn and presented, through bounzer-capture) against a bare SDL + OpenGL
// program that opens the same window and presents one frame. Both run as
// whole processes, alternately, and the medians are compared.
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

extern char** environ;

namespace {

double runOnce(const std::vector<std::string>& command)
{
    std::vector<char*> argv;
    for (const std::string& a : command)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    const auto start = std::chrono::steady_clock::now();
    pid_t pid;
    if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0)
        return -1;
    int status = 0;
    waitpid(pid, &status, 0);
    const auto end = std::chrono::steady_clock::now();
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return -1;
    return std::chrono::duration<double, std::milli>(end - start).count();
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s BOUNZER-CAPTURE BARE-WINDOW [RUNS]\n", argv[0]);
        return 2;
    }
    const int runs = argc > 3 ? std::max(1, std::atoi(argv[3])) : 15;
    const std::vector<std::string> game{argv[1], "--frames", "1"};
    const std::vector<std::string> bare{argv[2]};
    std::vector<double> gameMs, bareMs;
    for (int i = 0; i < runs; ++i) {
        const double g = runOnce(game);
        const double b = runOnce(bare);
        if (g < 0 || b < 0) {
            std::fprintf(stderr, "a run failed (is there a display?)\n");
            return 1;
        }
        gameMs.push_back(g);
        bareMs.push_back(b);
    }
    const double g = median(gameMs), b = median(bareMs);
    std::printf("start-up to first presented frame, median of %d runs\n", runs);
    std::printf("  game (bounzer-capture --frames 1): %8.1f ms\n", g);
    std::printf("  bare SDL + OpenGL window:          %8.1f ms\n", b);
    std::printf("  ratio: %.2f (goal: at most 1.2)\n", g / b);
    return 0;
}
