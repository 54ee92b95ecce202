#include "ext/extension_seam.h"

bool Extension_CallInitFunctions() {
    return true;
}

bool Extension_CallFinalFunctions() {
    return true;
}

bool Extension_Prepare() {
    return true;
}
