// Points the core's hooks the data structures serve at them: Value_CompareSlow as RValue_Compare, so
// the comparison operators of compiled code use the full rules, and the grids as the grids of the
// core's CSV reader. Called once at start-up, before any script runs.
#pragma once

void Data_InstallHooks();
