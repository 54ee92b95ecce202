/*
 * Defines both push entry points as functions that return at once.
 */
#include "net/net_seam.h"

void InitPushFunctions() {}

void Push_Process() {}
