#include "core/error_checking.h"

bool ErrorChecking = true;

void Runner_SetReleaseMode(bool checks) {
    // The grid accessors read the flag on each access, so storing it selects them.
    ErrorChecking = checks;
}
