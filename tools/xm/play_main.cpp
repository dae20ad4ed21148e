// bounzer-xm-play: the `play` command of bounzer-xm as a program of its own, the only one of the two that
// links the sound output. bounzer-xm play starts it with the same arguments.
#include "xm_tool.h"

int main(int argc, char** argv)
{
    return runPlay(argc, argv);
}
