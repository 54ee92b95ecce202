#include "ext/hooks.h"

void (*Extension_PostMapEvent)(int, int) = [](int, int) {};
