// bounzer-xm-play: the `play` command of bounzer-xm as a program of its own, the only one of the two that
// links the sound output. bounzer-xm play starts it with the same arguments.
#include <cstdio>
#include <cstring>

#include "bounzer_version.h"
#include "xm_tool.h"

int main(int argc, char** argv)
{
    if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
        std::puts("bounzer-xm-play " BOUNZER_VERSION);
        return 0;
    }
    return runPlay(argc, argv);
}
