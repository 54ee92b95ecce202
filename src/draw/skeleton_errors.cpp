/*
 * Defines the error count and last message, zero and empty at start.
 */
#include "draw/skeleton_errors.h"

int Spine_ErrorCount = 0;
std::string Spine_LastError;
