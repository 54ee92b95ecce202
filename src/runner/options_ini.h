// The runner's settings of the section "Linux" of options.ini.
#pragma once

class IniFile;
// Reads the section "Linux" of options.ini (exact, case-sensitive keys; missing keys change nothing).
void RunnerOptions_ReadIni(const IniFile& ini);
