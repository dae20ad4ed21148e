// bounzer: the game. No options.
#include "platform/platform.h"
#include "shell/shell.h"

int main()
{
    SdlPlatform platform(SdlWindowShown);
    return runProgram(platform);
}
