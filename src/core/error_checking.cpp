#include "core/error_checking.h"

#include "core/hooks.h"

bool ErrorChecking = true;

void Runner_SetReleaseMode(bool checks) {
    // The flag first: the grid accessors and warnings read it on each access.
    ErrorChecking = checks;
    DsGrid_SelectAccessors(checks);
    VertexBuffer_SelectWriters(checks);
}
