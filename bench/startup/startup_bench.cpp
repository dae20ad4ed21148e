// Start-up to the first presented frame: the game's real start-up (effects
// synthesised, module loaded, music ring pre-filled, scene built, one frame
// drawn and presented, through bounzer-capture) against a bare SDL + OpenGL
// program that opens the same window and presents one frame, and against the
// same program drawing one triangle, the floor for any picture at all, which
// the game is held to. Each
// program writes a line to its standard output once its frame is presented
// (the capture's trace line); the time from spawning the process to reading
// that line is what counts, so no program's teardown is measured. They run
// in turn and the medians are compared.
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

extern char** environ;

namespace {

// Milliseconds from spawning command to the first line on its standard
// output, or -1 when it fails or never writes one.
double runOnce(const std::vector<std::string>& command)
{
    std::vector<char*> argv;
    for (const std::string& a : command)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0)
        return -1;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, pipeEnds[0]);
    const auto start = std::chrono::steady_clock::now();
    pid_t pid;
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(pipeEnds[1]);
    if (spawned != 0) {
        close(pipeEnds[0]);
        return -1;
    }
    double presentedMs = -1;
    char byte;
    ssize_t got;
    while ((got = read(pipeEnds[0], &byte, 1)) == 1 && byte != '\n') {
    }
    if (got == 1)
        presentedMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    while (read(pipeEnds[0], &byte, 1) == 1) {
    }
    close(pipeEnds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return -1;
    return presentedMs;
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
    const std::vector<std::string> game{argv[1], "--frames", "1", "--trace", "/dev/stdout"};
    const std::vector<std::string> bare{argv[2]};
    const std::vector<std::string> triangle{argv[2], "--triangle"};
    std::vector<double> gameMs, bareMs, triangleMs;
    for (int i = 0; i < runs; ++i) {
        const double g = runOnce(game);
        const double b = runOnce(bare);
        const double t = runOnce(triangle);
        if (g < 0 || b < 0 || t < 0) {
            std::fprintf(stderr, "a run failed (is there a display?)\n");
            return 1;
        }
        gameMs.push_back(g);
        bareMs.push_back(b);
        triangleMs.push_back(t);
    }
    const double g = median(gameMs), b = median(bareMs), t = median(triangleMs);
    std::printf("start-up to first presented frame, median of %d runs\n", runs);
    std::printf("  game (bounzer-capture --frames 1):  %8.1f ms\n", g);
    std::printf("  bare SDL + OpenGL window, cleared:  %8.1f ms\n", b);
    std::printf("  the same with one shaded triangle:  %8.1f ms\n", t);
    std::printf("  game / triangle: %.2f (goal: at most 1.1); game / bare: %.2f; triangle / bare: %.2f\n", g / t, g / b,
                t / b);
    return 0;
}
