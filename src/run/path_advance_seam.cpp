// Interim: there are no paths yet, so no instance is on one and a step along it does nothing.
// Path following replaces this file.
#include "run/instance.h"

bool CInstance::AdvancePath() {
    return false;
}
