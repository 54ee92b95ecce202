// What the name linking of the core needs of the tables above it: scripts, native extension
// functions and assets, looked up by name. Each owner installs its lookup when its module starts.
// Scripts answer from the script table (script.h). Interim: until their owners land no extension
// function matches, no extension function has an argument count (-100) and no asset has the name.
#pragma once

// Scripts: the index of the script with exactly this name, searching from the last entry; -1 when
// none.
extern int (*Script_Find)(const char* name);
// Native extensions (subsystem 12, not built yet): the index of the extension function with this
// name across all packages; -1 when none.
extern int (*Extension_FindFunctionId)(const char* name);
// Native extensions (subsystem 12, not built yet): the argument count of extension function
// `index`; -100 when there is none.
extern int (*Extension_GetArgumentCount)(int index);
// Built-in library: the index of the asset with this name, trying the asset kinds in their fixed
// order and writing the kind that answered; negative (kind untouched) when none. Waits for the
// resource built-ins (subsystem 9).
extern int (*Asset_GetIndexByName)(const char* name, int* kind);
