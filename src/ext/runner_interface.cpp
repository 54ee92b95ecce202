/*
 * Fills the table of services for extension libraries and supplies the adapters behind part of it.
 * RunnerInterface_Fill points an entry either straight at a runtime function or at an adapter
 * here, which tests its input before it calls the runtime; a bad pointer, size or value kind gives
 * false, 0, -1, null or no action. Buffer content is copied in and out under BufferFrameMutex, and
 * the path functions share the lists g_ReadablePaths and g_WritablePaths. Functions that replace
 * an RValue release its old content first, so it must already be initialised.
 */
#include "ext/runner_interface.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "core/arg_access.h"
#include "core/array.h"
#include "core/base64.h"
#include "core/buffer.h"
#include "core/builtin_table.h"
#include "core/console.h"
#include "core/conversions.h"
#include "core/file_support.h"
#include "core/mutex.h"
#include "core/object_base.h"
#include "core/plain_object.h"
#include "core/ref_array.h"
#include "core/runtime_error.h"
#include "core/rvalue.h"
#include "core/save_area.h"
#include "core/script.h"
#include "core/timing.h"
#include "data/buffer_table.h"
#include "data/ds_map.h"
#include "data/ds_services.h"
#include "draw/sprite.h"

namespace {

// One variable for the whole process: each table filled gets the same address, so libraries see
// each other's writes.
int32_t g_libraryVariable = 0;
// The most that goes to the console in one call: a text of 1200 characters goes out as 512, 512
// and 176.
constexpr int kConsolePiece = 512;

// Writes the mapped path into a library's buffer of `size` bytes; an empty text and false when it
// does not fit.
bool CopyMappedPath(char* out, int size, const char* name, int (*map)(char*, const char*)) {
    if (!out || size <= 0) return false;
    // Emptied first, so that each later failure leaves a terminated empty text.
    out[0] = '\0';
    if (!name) return false;
    char mapped[LoadSave_PathBufferSize];
    // The mapping function gets a buffer of the size the save area code defines, not the library's
    // own, whose size it could not know.
    if (map(mapped, name) != 0) return false;
    const size_t length = strlen(mapped);
    // Equality is refused too, because the terminator needs a byte: a path of 7 characters needs
    // size 8. A path that does not fit is never shortened, as it would then name another file.
    if (length >= static_cast<size_t>(size)) return false;
    memcpy(out, mapped, length + 1);
    return true;
}

// Null for a null value and for any kind but a struct, which makes the Extension_StructAdd
// functions do nothing on a wrong target.
HbObjectBase* StructOf(RValue* value) {
    return value && value->Kind() == kValueStruct ? value->obj : nullptr;
}

}  // namespace

int32_t* RunnerInterface_LibraryVariable() {
    return &g_libraryVariable;
}

void Console_PrintfAnyLength(const char* format, ...) {
    if (!format) return;
    va_list args;
    va_start(args, format);
    // vsnprintf uses up the argument list it is given, so the measuring pass gets a copy and
    // `args` is left for the writing pass.
    va_list measure;
    va_copy(measure, args);
    const int length = vsnprintf(nullptr, 0, format, measure);
    va_end(measure);
    // A negative length reports a formatting error; then, as when the allocation fails, nothing is
    // printed.
    if (length >= 0) {
        auto* text = static_cast<char*>(Runtime_Alloc(static_cast<size_t>(length) + 1));
        if (text) {
            vsnprintf(text, static_cast<size_t>(length) + 1, format, args);
            // The console formats into a line buffer of its own: hand it the text in pieces.
            for (int at = 0; at < length; at += kConsolePiece)
                DebugConsole().Output("%.*s", length - at < kConsolePiece ? length - at : kConsolePiece,
                                      text + at);
            Runtime_Free(text);
        }
    }
    va_end(args);
}

double RValue_AsReal(const RValue* value) {
    if (!value) return 0;
    // A plain number is read directly; the other kinds go through the runtime's conversion.
    return value->Kind() == kValueNumber ? value->real : RValue_ToReal(value);
}

void RValue_Copy(RValue* destination, const RValue* source) {
    // Copying a value onto itself must stop here, since releasing the destination would release
    // the source before it is read.
    if (!destination || !source || destination == source) return;
    if (RValue_IsManaged(destination->kind)) RValue_FreeSlow(destination);
    RValue_CopyConstruct(destination, source);
}

uint32_t RValue_Kind(const RValue* value) {
    // Masked so that bits outside kValueKindMask do not reach the library. A null pointer counts
    // as undefined.
    return value ? value->kind & kValueKindMask : kValueUndefined;
}

void RValue_FreeToUndefined(RValue* value) {
    if (!value) return;
    // Only managed kinds have something to release; for the others it is enough to overwrite the
    // value.
    if (RValue_IsManaged(value->kind)) RValue_FreeSlow(value);
    RValue_MakeUndefined(value);
}

void RValue_CreateArrayFromReals(RValue* out, int count, const double* reals) {
    if (!out) return;
    RValue_FreeToUndefined(out);
    RefDynamicArrayOfRValue* array = RefDynamicArrayOfRValue::New();
    // `out` becomes a holder of the new array, so one reference is taken for it.
    array->IncRef();
    out->arr = array;
    out->flags = 0;
    out->kind = kValueArray;
    // With null `reals`, or a count of 0 or less, the result is an empty array.
    if (!reals) return;
    for (int i = 0; i < count; ++i) {
        const RValue element = RValue_Real(reals[i]);
        // `out` must be a complete array value by now, because each element is stored through it.
        // That is why its fields are set before the loop.
        Array_SetValue(out, &element, nullptr, i);
    }
}

void* Extension_MutexCreate(const char*) {
    // The library's name for the mutex is ignored; they all get this one.
    return new Mutex("ExtensionMutex");
}

void Extension_MutexDestroy(void* mutex) {
    // The cast back matters, since delete needs the real type to run the destructor. Null is
    // allowed and does nothing.
    delete static_cast<Mutex*>(mutex);
}

bool Extension_MutexLock(void* mutex) {
    return mutex && static_cast<Mutex*>(mutex)->Lock();
}

void Extension_MutexUnlock(void* mutex) {
    if (mutex) static_cast<Mutex*>(mutex)->Unlock();
}

bool Extension_MapAddInt64(int map_id, const char* key, int64_t value) {
    return key && DsMap_AddInt64(map_id, key, value);
}

bool Extension_BufferGetContent(int buffer_id, void** data, int* size) {
    if (!data || !size) return false;
    // Held until the copy is complete, so that code taking the same mutex cannot change the buffer
    // between the lookup and the memcpy.
    MutexGuard lock(&BufferFrameMutex());
    IBuffer* buffer = Buffer_Get(buffer_id);
    if (!buffer) return false;
    // Read once, so the allocation, the copy and the reported size agree. An empty buffer is a
    // success with a null block and size 0.
    const int32_t used = buffer->used_size;
    void* block = nullptr;
    if (used > 0 && buffer->data) {
        block = Runtime_Alloc(static_cast<size_t>(used));
        // The outputs are written only on success, so here they keep the caller's values.
        if (!block) return false;
        memcpy(block, buffer->data, static_cast<size_t>(used));
    }
    *data = block;
    *size = block ? used : 0;
    return true;
}

int Extension_BufferWriteContent(int buffer_id, int offset, const void* data, int size, bool grow,
                                 bool wrap) {
    // A null block is accepted only with size 0. These tests need no buffer, so they come before
    // the lock.
    if (offset < 0 || size < 0 || (!data && size > 0)) return -1;
    MutexGuard lock(&BufferFrameMutex());
    IBuffer* buffer = Buffer_Get(buffer_id);
    if (!buffer) return -1;
    return Buffer_CopyFromMemory(buffer, data, size, 0, size, offset, grow, wrap, false);
}

bool Extension_GetBundlePath(char* out, int size, const char* name) {
    return CopyMappedPath(out, size, name, LoadSave_GetBundleFilePath);
}

bool Extension_GetSavePath(char* out, int size, const char* name) {
    return CopyMappedPath(out, size, name, LoadSave_GetSaveFilePath);
}

bool Extension_Base64Encode(const void* data, size_t length, char* out, size_t out_size) {
    if (!out || (!data && length > 0)) return false;
    // Three bytes become four characters, and a started group counts as a whole one. Adding the
    // remainder test cannot overflow, as (length + 2) / 3 could for a huge length.
    const size_t groups = length / 3 + (length % 3 != 0);
    // Asks for one group more than the text, which leaves room for a terminator, and divides
    // out_size so that no product can overflow. Ten bytes make 4 groups or 16 characters, so
    // out_size / 4 must reach 5: 20 passes and 19 does not.
    if (groups + 1 > out_size / 4) return false;
    Base64_Encode(data, length, out);
    return true;
}

void Extension_AddOpenPrefix(const char* path) {
    // A path that an entry already covers is not added again. The last argument marks the new
    // entry as a prefix.
    if (path && !LoadSave_PathListMatchPrefix(g_ReadablePaths, path))
        LoadSave_PathListAdd(&g_ReadablePaths, path, true);
}

void Extension_AddOpenPath(const char* path) {
    // Tested with LoadSave_PathListMatch and stored as a single path, where
    // Extension_AddOpenPrefix uses the prefix match and a prefix entry.
    if (path && !LoadSave_PathListMatch(g_ReadablePaths, path))
        LoadSave_PathListAdd(&g_ReadablePaths, path, false);
}

void Extension_AddSavePrefix(const char* path) {
    if (path && !LoadSave_PathListMatchPrefix(g_WritablePaths, path))
        LoadSave_PathListAdd(&g_WritablePaths, path, true);
}

void Extension_AddSavePath(const char* path) {
    if (path && !LoadSave_PathListMatch(g_WritablePaths, path))
        LoadSave_PathListAdd(&g_WritablePaths, path, false);
}

bool Extension_OpenPathAllowed(const char* path) {
    return path && LoadSave_PathListMatchPrefix(g_ReadablePaths, path);
}

bool Extension_SavePathAllowed(const char* path) {
    return path && LoadSave_PathListMatch(g_WritablePaths, path);
}

void Extension_AddOpenEntry(const char* path, bool prefix) {
    // Adds without looking for an existing match, unlike the four functions above that add paths,
    // so the same path can be listed twice.
    if (path) LoadSave_PathListAdd(&g_ReadablePaths, path, prefix);
}

int Extension_MapAddBool(int map_id, const char* key, bool value) {
    return key ? DsMap_AddBoolChecked(map_id, key, value) : 0;
}

void Extension_MapAddValue(int map_id, const char* key, const RValue* value) {
    if (key && value) DsMap_AddRValue(map_id, key, value);
}

void Extension_MapDestroy(int map_id) {
    DsMap_Destroy(map_id);
}

void Extension_StructCreate(RValue* out) {
    if (!out) return;
    // Releases whatever `out` held before the new struct takes its place.
    RValue_FreeToUndefined(out);
    RValue_NewStruct(out);
    out->flags = 0;
    // Needs the object that RValue_NewStruct has just put into `out`, so it comes last.
    Object_InitPlain(out->obj);
}

void Extension_StructAddBool(RValue* target, const char* name, bool value) {
    if (HbObjectBase* object = StructOf(target); object && name) object->DefineBool(name, value, 0);
}

void Extension_StructAddReal(RValue* target, const char* name, double value) {
    if (HbObjectBase* object = StructOf(target); object && name) object->DefineReal(name, value, 0);
}

void Extension_StructAddInt(RValue* target, const char* name, int32_t value) {
    // Stored as a real, like other script numbers; a double holds each 32-bit integer exactly.
    if (HbObjectBase* object = StructOf(target); object && name) object->DefineReal(name, value, 0);
}

void Extension_StructAddValue(RValue* target, const char* name, const RValue* value) {
    // `value` is dereferenced for the call, so it is tested along with the target and the name.
    if (HbObjectBase* object = StructOf(target); object && name && value)
        object->DefineValue(name, *value, 0);
}

void Extension_StructAddString(RValue* target, const char* name, const char* text) {
    if (HbObjectBase* object = StructOf(target); object && name) object->DefineString(name, text, 0);
}

int Extension_BufferTell(IBuffer* buffer) {
    return buffer ? buffer->position : 0;
}

void* Extension_BufferData(IBuffer* buffer) {
    // Points into the buffer's own storage, where Extension_BufferGetContent returns a copy.
    return buffer ? buffer->data : nullptr;
}

// The table is cleared first, which leaves unused31 null. A new service needs a field in
// HbRunnerInterface, an assignment here and new numbers in the size checks; a field without an
// assignment would stay null without any error.
void RunnerInterface_Fill(HbRunnerInterface* t) {
    *t = HbRunnerInterface{};
    t->Console_Printf = Console_Printf;
    t->Console_PrintfAnyLength = Console_PrintfAnyLength;
    t->ShowMessage = ShowMessage;
    t->Runtime_Error = Runtime_Error;
    t->Runtime_Alloc = Runtime_Alloc;
    t->Runtime_Realloc = Runtime_Realloc;
    t->Runtime_Free = Runtime_Free;
    t->String_Duplicate = String_Duplicate;
    t->Arg_GetBool = Arg_GetBool;
    t->Arg_GetFloat = Arg_GetFloat;
    t->Arg_GetReal = Arg_GetReal;
    t->Arg_GetInt32 = Arg_GetInt32;
    t->Arg_GetUint32 = Arg_GetUint32;
    t->Arg_GetInt64 = Arg_GetInt64;
    t->Arg_GetPtr = Arg_GetPtr;
    t->Arg_GetPtrOrInt = Arg_GetPtrOrInt;
    t->Arg_GetString = Arg_GetString;
    t->RValue_ToBool = RValue_ToBool;
    // The adapter and not RValue_ToReal, so that a null pointer gives 0.
    t->RValue_AsReal = RValue_AsReal;
    t->RValue_ToPtr = RValue_ToPtr;
    t->RValue_ToInt64 = RValue_ToInt64;
    t->RValue_ToInt32 = RValue_ToInt32;
    t->RValue_ToHash = RValue_ToHash;
    t->Array_SetElement = Array_SetElement;
    t->Array_GetElementRef = Array_GetElementRef;
    t->RValue_Copy = RValue_Copy;
    t->RValue_Kind = RValue_Kind;
    t->RValue_FreeToUndefined = RValue_FreeToUndefined;
    t->RValue_AssignString = RValue_AssignString;
    t->RValue_CreateArrayFromReals = RValue_CreateArrayFromReals;
    t->Script_FindId = Script_FindId;
    t->Builtin_FindId = Builtin_FindId;
    // The field is named for the service and the function differs; the same goes for the next two
    // and for the Async_ entries below.
    t->Http_Get = Extension_HttpGet;
    t->Http_Post = Extension_HttpPost;
    t->Http_Request = Extension_HttpRequest;
    t->Sprite_HttpLoaded = Sprite_HttpLoaded;
    t->Sprite_HttpRequestDone = Sprite_HttpRequestDone;
    t->Sprite_CreateAsyncLoad = Sprite_CreateAsyncLoad;
    t->Timing_Time = Timing_Time;
    t->Timing_Sleep = Timing_Sleep;
    t->Extension_MutexCreate = Extension_MutexCreate;
    t->Extension_MutexDestroy = Extension_MutexDestroy;
    t->Extension_MutexLock = Extension_MutexLock;
    t->Extension_MutexUnlock = Extension_MutexUnlock;
    t->Async_PostMapEvent = Extension_PostMapEvent;
    t->Async_PostMapBufferEvent = Extension_PostMapBufferEvent;
    t->DsMap_CreateWithPairs = DsMap_CreateWithPairs;
    t->DsMap_AddReal = DsMap_AddReal;
    t->DsMap_AddString = DsMap_AddString;
    t->Extension_MapAddInt64 = Extension_MapAddInt64;
    t->Extension_BufferGetContent = Extension_BufferGetContent;
    t->Extension_BufferWriteContent = Extension_BufferWriteContent;
    t->Buffer_Create = Buffer_Create;
    // This entry and the next are addresses of integers, not functions, so a library reads and
    // writes the runtime's own variable.
    t->libraryVariable = &g_libraryVariable;
    t->asyncRequestId = Extension_AsyncRequestIdAddress();
    t->DsList_Create = DsList_Create;
    t->DsMap_AddList = DsMap_AddList;
    t->DsList_AddMap = DsList_AddMap;
    t->DsMap_Clear = DsMap_Clear;
    t->DsList_Clear = DsList_Clear;
    t->LoadSave_BundleFileExists = LoadSave_BundleFileExists;
    t->Extension_GetBundlePath = Extension_GetBundlePath;
    t->LoadSave_SaveFileExists = LoadSave_SaveFileExists;
    t->Extension_GetSavePath = Extension_GetSavePath;
    t->Extension_Base64Encode = Extension_Base64Encode;
    t->DsList_AddInt64 = DsList_AddInt64;
    t->Extension_AddOpenPrefix = Extension_AddOpenPrefix;
    t->Extension_AddOpenPath = Extension_AddOpenPath;
    t->Extension_AddSavePrefix = Extension_AddSavePrefix;
    t->Extension_AddSavePath = Extension_AddSavePath;
    t->RValue_KindName = RValue_KindName;
    t->Extension_MapAddBool = Extension_MapAddBool;
    t->Extension_MapAddValue = Extension_MapAddValue;
    t->Extension_MapDestroy = Extension_MapDestroy;
    t->Extension_StructCreate = Extension_StructCreate;
    t->Extension_StructAddBool = Extension_StructAddBool;
    t->Extension_StructAddReal = Extension_StructAddReal;
    t->Extension_StructAddInt = Extension_StructAddInt;
    t->Extension_StructAddValue = Extension_StructAddValue;
    t->Extension_StructAddString = Extension_StructAddString;
    t->Extension_OpenPathAllowed = Extension_OpenPathAllowed;
    t->Extension_SavePathAllowed = Extension_SavePathAllowed;
    t->Extension_AddOpenEntry = Extension_AddOpenEntry;
    t->Path_DirectoryExists = Path_DirectoryExists;
    t->Buffer_Get = Buffer_Get;
    t->Extension_BufferTell = Extension_BufferTell;
    t->Extension_BufferData = Extension_BufferData;
    t->Platform_GetSavePrePend = Platform_GetSavePrePend;
}
