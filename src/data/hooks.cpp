/*
 * Gives both hook pointers a do-nothing lambda, convertible because it captures nothing.
 */
#include "data/hooks.h"

void (*Net_RegisterBufferAsyncFunctions)() = [] {};
void (*Net_ForgetAsyncLoadMap)() = [] {};
