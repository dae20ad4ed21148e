#include "xm_tool.h"
int runPlay(int, char**) { return 2; }
