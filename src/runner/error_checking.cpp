/*
 * Holds the one definition of the switch, on from program start.
 */
#include "runner/error_checking.h"

bool ErrorChecking = true;
