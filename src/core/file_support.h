// The platform's small file-system and process queries: path splitting, directory tests and
// creation, existence across the save area and the bundle, temporary names and the environment.
// Every returned text is a new copy from the memory manager that the caller frees
// (MemoryManager::Free).
#pragma once

// True when the file exists in the save area, or else in the bundle.
bool File_ExistsAnywhere(const char* name);

// True when stat succeeds and the entry is a directory.
bool Path_DirectoryExists(const char* path);

// Creates the directory and its missing parents (mode 0775). One trailing '/' or '\' is removed
// from the caller's text first (texts of 2 or more characters). An empty parent counts as
// existing, so relative and top-level paths can be created; a path shorter than 3 characters is
// created like any other unless it already exists. False for null or "", or when an entry of that
// name exists and is no directory.
bool Path_CreateDirectories(char* path);

// Creates every missing directory of the file path's directory part (up to its last '/' or '\');
// true at once when the path has no separator. False when the directory part does not fit 2048
// bytes or cannot be created. Kept in the core: the save area's writer uses it.
bool Path_CreateParentDirectories(const char* file_path);

// The part after the last '/' or '\' ("" when the path ends in one); the whole path without either.
char* Path_ExtractName(const char* path);
// From the last '.' to the end, the dot included; "" when there is no dot.
char* Path_ExtractExtension(const char* name);
// A copy of the whole path: Linux paths have no drive part.
char* Path_ExtractDrive(const char* path);
// For 0 < position < length: the character there is '/' or '\'.
bool Path_IsSeparatorAt(const char* text, int position);
// Removes one trailing '/' or '\' from a text of 2 or more characters; returns the text.
char* Path_RemoveTrailingSeparator(char* text);

// A name in the temporary directory that exists neither in the save area nor in the bundle.
char* Temp_UniqueName(const char* suffix);
// The temporary directory: TMPDIR when set and not empty, else the C library's P_tmpdir.
char* Temp_GetDirectory();

// A copy of the variable's value (an empty copy when it is set empty); null when it is not set.
char* Platform_GetEnv(const char* name);
// directory_destroy removes nothing on this platform.
void Platform_RemoveDirectory(const char* path);
// Start-up and shutdown hooks of the platform layer; nothing to do on Linux.
void Platform_Init();
void Platform_Shutdown();
