// Where every file name of the game goes: the read-only bundle "assets/" beside the game and the
// per-game save area "$HOME/.config/<display name>//". Holds the name mapping, the whole-file
// primitives (read, write, test, delete) and the two lists of paths the user picked in file
// dialogs or that native extensions added.
#pragma once

#include <cstddef>

// The game's display name, set by the header reader. Setting it forgets a save prefix built for
// an earlier one, so a game loaded on restart gets its own save area.
void Game_SetDisplayName(const char* name);
const char* Game_GetDisplayName();

// The options chunk's unrestricted-file-access flag: save-area names are used unchanged.
extern bool UnrestrictedFileAccess;

// "assets/", the bundle folder (also the text of working_directory).
const char* Platform_GetBundlePrefix();

// The save-area prefix "$HOME/.config/<display name>//" (the doubled slash is part of it), built,
// created with its parents and logged at the first call that has both HOME and a display name,
// then kept. "" while HOME is unset or the display name is empty; that empty answer is never kept.
const char* Platform_GetSavePrePend();

// One entry of a path list. Lists are pushed at the head and live for the whole run.
struct PathListEntry {
    PathListEntry* next;
    char* path;   // owned copy
    bool prefix;  // true: matches every path that starts with it; false: matches one path exactly
};

// Paths picked in the open-file dialogs and added by extensions; consulted only by extensions.
extern PathListEntry* g_ReadablePaths;
// Paths picked in the save-file dialogs and added by extensions: save-area names used unchanged.
extern PathListEntry* g_WritablePaths;

void LoadSave_PathListAdd(PathListEntry** list, const char* path, bool prefix);
// An exact entry equal to the path, or a prefix entry equal to the path's beginning over the
// entry's length in code points.
bool LoadSave_PathListMatch(const PathListEntry* list, const char* path);
// As LoadSave_PathListMatch, looking at prefix entries only.
bool LoadSave_PathListMatchPrefix(const PathListEntry* list, const char* path);

// Mapped paths are built in buffers of this size; a longer result is refused, never cut.
constexpr size_t LoadSave_PathBufferSize = 2048;

// Maps a name into the save area: a leading "assets/" or save prefix is replaced by the save
// prefix, and the rest lower-cased (ASCII letters only). Names listed in g_WritablePaths, and
// every name while UnrestrictedFileAccess is set, are used unchanged. Backslashes become '/'.
// 0, or -1 with an empty result for null, a name with a ".." component or a result that does not
// fit. `out` holds LoadSave_PathBufferSize bytes.
int LoadSave_GetSaveFilePath(char* out, const char* name);
// True when a mapped path lies in the save area: it starts with the save prefix (which is not
// empty) and has no ".." component. Names used unchanged (UnrestrictedFileAccess, g_WritablePaths)
// may lie anywhere; callers that must stay in the save area test the mapped path with this.
bool LoadSave_IsInSaveArea(const char* path);
// Maps a name into the bundle: "assets/" and the lower-cased name (a leading "assets/" dropped
// first), backslashes as '/'. Fails as LoadSave_GetSaveFilePath does.
int LoadSave_GetBundleFilePath(char* out, const char* name);

// Reads a whole file by its real path into a block of size + 1 bytes ending in a zero byte
// (memory manager; the caller frees it); null when it cannot be opened. `size` may be null.
char* LoadSave_ReadFile(const char* path, size_t* size);
// As LoadSave_ReadFile, refusing (null) a file of more than `limit` bytes before anything is read.
char* LoadSave_ReadFileLimited(const char* path, size_t limit, size_t* size);
char* LoadSave_ReadSaveFile(const char* name, size_t* size);
char* LoadSave_ReadBundleFile(const char* name, size_t* size);
// A file a script names, from the save area when it is there, else from the bundle, read by its
// resolved path only when that lies inside the root: names with ".." components, names the save
// area would use unchanged and symlinks leading out of the root are refused (null, size 0).
char* LoadSave_ReadScriptFile(const char* name, size_t* size);
bool LoadSave_SaveFileExists(const char* name);
bool LoadSave_BundleFileExists(const char* name);
// A script-named file, whole, from the save area, else the bundle (as LoadSave_ReadFileLimited);
// a file whose real path, symlinks resolved, leaves the root it was found in is not read. Null
// when neither holds it.
char* LoadSave_ReadGameFile(const char* name, size_t limit, size_t* size);

// Writes the block as the whole save-area file, creating missing parent directories. The bytes go
// to a temporary file in the same directory, which is synced and renamed over the old file only
// when all of them are written, so a failure or a crash never leaves a cut file. False when any
// step fails; the old file is then unchanged.
bool LoadSave_WriteFile(const char* name, const void* data, size_t length);
// The same by a path used as given (no mapping, no directories created).
bool LoadSave_ReplaceFile(const char* path, const void* data, size_t length);
// Removes the save-area file; true when it was removed.
bool LoadSave_DeleteFile(const char* name);
