// bounzer: the game. No options.
#include "platform/sdl_platform.h"
#include "shell/shell.h"

int main()
{
    SdlPlatform platform(SdlWindowShown);
    return runProgram(platform);
}
