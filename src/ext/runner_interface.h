// The table of runtime services a native extension library receives through its initialiser
// "_Z21HbExtensionInitialisePK17HbRunnerInterfacem" (HbExtensionInitialise(const
// HbRunnerInterface*, unsigned long)). It lives on the caller's stack for that one call: a library
// copies what it needs; the entries themselves stay valid for the whole run. Every id, buffer,
// size and text a library passes back is checked like any outside input.
#pragma once

#include <cstddef>
#include <cstdint>

#include "ext/hooks.h"

// Names are enough here, because the table passes these types only by pointer.
struct RValue;
struct SpriteLoadRequest;
class HbObjectBase;
class IBuffer;

// A library compiled against this struct finds a service by its position, so the order is a binary
// contract: inserting or removing a field shifts all entries after it. Each member is one pointer,
// so entry n lies at n * sizeof(void*); with 8-byte pointers entry 54 is at byte 432. The numbers
// at the line ends count from 0.
struct HbRunnerInterface {
    void (*Console_Printf)(const char* format, ...);  // 0
    // Measures the text first and prints it in pieces, so its length is limited only by memory.
    void (*Console_PrintfAnyLength)(const char* format, ...);
    void (*ShowMessage)(const char* text);
    void (*Runtime_Error)(const char* format, ...);
    void* (*Runtime_Alloc)(size_t size);
    void* (*Runtime_Realloc)(void* block, size_t size);  // 5
    // Also releases the block that Extension_BufferGetContent hands over.
    void (*Runtime_Free)(void* block);
    char* (*String_Duplicate)(const char* text);
    bool (*Arg_GetBool)(const RValue* args, int index);
    float (*Arg_GetFloat)(const RValue* args, int index);
    double (*Arg_GetReal)(const RValue* args, int index);  // 10
    int32_t (*Arg_GetInt32)(const RValue* args, int index);
    uint32_t (*Arg_GetUint32)(const RValue* args, int index);
    int64_t (*Arg_GetInt64)(const RValue* args, int index);
    void* (*Arg_GetPtr)(const RValue* args, int index);
    int64_t (*Arg_GetPtrOrInt)(const RValue* args, int index);  // 15
    const char* (*Arg_GetString)(const RValue* args, int index);
    bool (*RValue_ToBool)(const RValue* value);
    double (*RValue_AsReal)(const RValue* value);
    void* (*RValue_ToPtr)(const RValue* value);
    int64_t (*RValue_ToInt64)(const RValue* value);  // 20
    int32_t (*RValue_ToInt32)(const RValue* value);
    uint32_t (*RValue_ToHash)(const RValue* value);
    void (*Array_SetElement)(RValue* target, const RValue* value, HbObjectBase* self, int32_t index);
    bool (*Array_GetElementRef)(RValue* result, RValue* source, HbObjectBase* self, int32_t index, bool write,
                                bool grow);
    // The destination must be an initialised value, because its old content is released according
    // to its kind. Null pointers make the call do nothing.
    void (*RValue_Copy)(RValue* destination, const RValue* source);  // 25
    uint32_t (*RValue_Kind)(const RValue* value);
    void (*RValue_FreeToUndefined)(RValue* value);
    void (*RValue_AssignString)(RValue* value, const char* text);
    // `reals` must hold `count` numbers, or be null for an empty array.
    void (*RValue_CreateArrayFromReals)(RValue* out, int count, const double* reals);
    int32_t (*Script_FindId)(const char* name);  // 30
    // Keeps entry 32 and those after it in their places. It is null in a filled table.
    void* unused31;
    bool (*Builtin_FindId)(const char* name, int32_t* id);
    void (*Http_Get)(const char* url, int flags, ExtAsyncCompletion completion, ExtAsyncCleanup cleanup,
                     void* user_data);
    void (*Http_Post)(const char* url, const char* body, ExtAsyncCompletion completion,
                      ExtAsyncCleanup cleanup, void* user_data);
    // The body is a block with its own length and may contain zero bytes, while Http_Post takes a
    // text.
    void (*Http_Request)(const char* url, const char* method, const char* header_text, const void* body,
                         ExtAsyncCompletion completion, ExtAsyncCleanup cleanup, void* user_data,
                         int body_length);  // 35
    // An image download into a new sprite: the request from Sprite_CreateAsyncLoad goes to
    // Http_Get with these two as its completion and cleanup.
    ExtAsyncCompletion Sprite_HttpLoaded;
    ExtAsyncCleanup Sprite_HttpRequestDone;
    SpriteLoadRequest* (*Sprite_CreateAsyncLoad)(int32_t* index, int32_t x_origin, int32_t y_origin,
                                                 int32_t image_count, uint32_t flags);
    int64_t (*Timing_Time)();
    void (*Timing_Sleep)(int64_t microseconds, bool precise);  // 40
    // The result is an opaque pointer, meant only for the next three entries; the library ends its
    // life with Extension_MutexDestroy.
    void* (*Extension_MutexCreate)(const char* name);
    void (*Extension_MutexDestroy)(void* mutex);
    bool (*Extension_MutexLock)(void* mutex);
    void (*Extension_MutexUnlock)(void* mutex);
    void (*Async_PostMapEvent)(int map_id, int kind);  // 45
    void (*Async_PostMapBufferEvent)(int map_id, int buffer_id, int kind);
    int (*DsMap_CreateWithPairs)(int n, ...);
    bool (*DsMap_AddReal)(int map_id, const char* key, double value);
    bool (*DsMap_AddString)(int map_id, const char* key, const char* value);
    bool (*Extension_MapAddInt64)(int map_id, const char* key, int64_t value);  // 50
    // On success `data` receives a copy that the library owns, or null with size 0 for an empty
    // buffer. On false both outputs are untouched.
    bool (*Extension_BufferGetContent)(int buffer_id, void** data, int* size);
    // Returns -1 for a negative offset or size, for a null block with a size above 0 and for an
    // unknown id; otherwise the result of the runtime's copy.
    int (*Extension_BufferWriteContent)(int buffer_id, int offset, const void* data, int size, bool grow,
                                        bool wrap);
    int32_t (*Buffer_Create)(int32_t size, int32_t kind, int32_t alignment);
    // Shared by all libraries that receive a table, not one for each.
    int32_t* libraryVariable;
    int32_t* asyncRequestId;  // 55
    int (*DsList_Create)();
    void (*DsMap_AddList)(int map_id, const char* key, int list_id);
    void (*DsList_AddMap)(int list_id, int map_id);
    void (*DsMap_Clear)(int map_id);
    void (*DsList_Clear)(int list_id);  // 60
    bool (*LoadSave_BundleFileExists)(const char* name);
    // `size` includes the terminator. False when the name cannot be mapped or the path does not
    // fit; `out` is then an empty text if it has any room. Entry 64 does the same for the save
    // area.
    bool (*Extension_GetBundlePath)(char* out, int size, const char* name);
    bool (*LoadSave_SaveFileExists)(const char* name);
    bool (*Extension_GetSavePath)(char* out, int size, const char* name);
    // out_size must be at least four times the number of three-byte groups, rounded up, plus four:
    // 100 bytes make 34 groups and need 140. With less it returns false and writes nothing.
    bool (*Extension_Base64Encode)(const void* data, size_t length, char* out, size_t out_size);  // 65
    void (*DsList_AddInt64)(int list_id, int64_t value);
    void (*Extension_AddOpenPrefix)(const char* path);
    void (*Extension_AddOpenPath)(const char* path);
    void (*Extension_AddSavePrefix)(const char* path);
    void (*Extension_AddSavePath)(const char* path);  // 70
    const char* (*RValue_KindName)(const RValue* value);
    // Returns an int, unlike the other adders with a result; a null key gives 0.
    int (*Extension_MapAddBool)(int map_id, const char* key, bool value);
    void (*Extension_MapAddValue)(int map_id, const char* key, const RValue* value);
    void (*Extension_MapDestroy)(int map_id);
    // `out` must be initialised. The five entries after this one do nothing unless their target
    // holds a struct, so this one comes first.
    void (*Extension_StructCreate)(RValue* out);  // 75
    void (*Extension_StructAddBool)(RValue* target, const char* name, bool value);
    void (*Extension_StructAddReal)(RValue* target, const char* name, double value);
    void (*Extension_StructAddInt)(RValue* target, const char* name, int32_t value);
    void (*Extension_StructAddValue)(RValue* target, const char* name, const RValue* value);
    void (*Extension_StructAddString)(RValue* target, const char* name, const char* text);  // 80
    bool (*Extension_OpenPathAllowed)(const char* path);
    bool (*Extension_SavePathAllowed)(const char* path);
    // The general form of entries 67 and 68, with the choice between prefix and single path as an
    // argument and no test for an existing match.
    void (*Extension_AddOpenEntry)(const char* path, bool prefix);
    bool (*Path_DirectoryExists)(const char* path);
    // The pointer is meant for the next two entries. Both accept null, so an unknown id leads to
    // position 0 and null data.
    IBuffer* (*Buffer_Get)(int32_t id);  // 85
    int (*Extension_BufferTell)(IBuffer* buffer);
    void* (*Extension_BufferData)(IBuffer* buffer);
    const char* (*Platform_GetSavePrePend)();
};

// Entries 0 to 88, with unused31 counted.
constexpr int kRunnerInterfaceEntries = 89;
// With 8-byte pointers the table has 89 * 8 = 712 bytes; the first half lets other pointer sizes
// pass.
static_assert(sizeof(void*) != 8 || sizeof(HbRunnerInterface) == 712);
// Fails to compile when a field is added without raising the count, or when a field of another
// size or padding gets in.
static_assert(sizeof(HbRunnerInterface) == kRunnerInterfaceEntries * sizeof(void*));

// Fills every entry.
void RunnerInterface_Fill(HbRunnerInterface* table);
// The variable behind entry 54: 0 at start, never read or written by the runtime.
int32_t* RunnerInterface_LibraryVariable();

// The adapters, callable directly by the runtime's own tests.
void Console_PrintfAnyLength(const char* format, ...) __attribute__((format(printf, 1, 2)));
double RValue_AsReal(const RValue* value);
void RValue_Copy(RValue* destination, const RValue* source);
uint32_t RValue_Kind(const RValue* value);
// Leaves a value that can be reused or released again without harm, as undefined owns nothing.
void RValue_FreeToUndefined(RValue* value);
void RValue_CreateArrayFromReals(RValue* out, int count, const double* reals);
void* Extension_MutexCreate(const char* name);
// Takes only a pointer from Extension_MutexCreate, or null.
void Extension_MutexDestroy(void* mutex);
// False for null, otherwise the answer of Mutex::Lock, so the result must be looked at before
// shared data is touched.
bool Extension_MutexLock(void* mutex);
void Extension_MutexUnlock(void* mutex);
bool Extension_MapAddInt64(int map_id, const char* key, int64_t value);
bool Extension_BufferGetContent(int buffer_id, void** data, int* size);
int Extension_BufferWriteContent(int buffer_id, int offset, const void* data, int size, bool grow, bool wrap);
bool Extension_GetBundlePath(char* out, int size, const char* name);
bool Extension_GetSavePath(char* out, int size, const char* name);
bool Extension_Base64Encode(const void* data, size_t length, char* out, size_t out_size);
void Extension_AddOpenPrefix(const char* path);
// Null paths are ignored here and in the other functions that add paths, and no result tells
// whether an entry was made.
void Extension_AddOpenPath(const char* path);
void Extension_AddSavePrefix(const char* path);
void Extension_AddSavePath(const char* path);
int Extension_MapAddBool(int map_id, const char* key, bool value);
void Extension_MapAddValue(int map_id, const char* key, const RValue* value);
void Extension_MapDestroy(int map_id);
void Extension_StructCreate(RValue* out);
void Extension_StructAddBool(RValue* target, const char* name, bool value);
// The target is changed in place and stays with the caller. A wrong target or a null name is not
// reported.
void Extension_StructAddReal(RValue* target, const char* name, double value);
void Extension_StructAddInt(RValue* target, const char* name, int32_t value);
void Extension_StructAddValue(RValue* target, const char* name, const RValue* value);
void Extension_StructAddString(RValue* target, const char* name, const char* text);
// Only asks the list and changes nothing; null gives false.
bool Extension_OpenPathAllowed(const char* path);
bool Extension_SavePathAllowed(const char* path);
void Extension_AddOpenEntry(const char* path, bool prefix);
int Extension_BufferTell(IBuffer* buffer);
void* Extension_BufferData(IBuffer* buffer);
