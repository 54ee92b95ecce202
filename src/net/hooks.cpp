/*
 * Starts each hook pointer off with an empty lambda, so a call made before its owner installs a
 * function simply returns.
 */
#include "net/hooks.h"

void (*PerformAsyncEvent)(int32_t) = [](int32_t) {};
void (*ProcessDebugPacket)(hbSocket*, IBuffer*, const uint8_t*, int32_t) = [](hbSocket*, IBuffer*,
                                                                              const uint8_t*, int32_t) {};
void (*Debug_SetConnected)(bool) = [](bool) {};
void (*Debug_ClientDisconnected)() = [] {};
void (*DebuggerDestroyIPSocket)() = [] {};
