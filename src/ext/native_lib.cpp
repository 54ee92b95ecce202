/*
 * Binds functions of shared libraries to integer indexes and calls them with script values. A
 * binding maps the library name to an absolute path, opens it or reuses a handle from g_Functions,
 * looks up the symbol and stores a record whose position is the index. A call fetches the record,
 * sorts the arguments into numbers and texts and passes them to a shape chosen by count and types,
 * while a handler gets them untouched. Reuse, repeated binding and freeing all compare
 * libraryPath. Freeing clears only handles, so indexes stay valid until NativeLib_Reset empties
 * the table.
 */
#include "ext/native_lib.h"

#include <dlfcn.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/arg_access.h"
#include "core/console.h"
#include "core/memory_manager.h"
#include "core/runner_options.h"
#include "core/save_area.h"
#include "data/ds_map.h"
#include "data/ds_services.h"
#include "ext/hooks.h"
#include "ext/native_call_shapes.h"

namespace {

// Tried in this order with the file name's stem when the name itself does not load.
constexpr const char* kNamePatterns[16] = {
    "%s.so",
    "lib%s.so",
    "%s_linux.so",
    "lib%s_linux.so",
    "%s_arm.so",
    "lib%s_arm.so",
    "lib%s_linux_arm.so",
    "%s_armeabi-v7a.so",
    "lib%s_armeabi-v7a.so",
    "lib%s_linux_armeabi-v7a.so",
    "%s_arm64.so",
    "lib%s_arm64.so",
    "lib%s_linux_arm64.so",
    "%s_arm64-v8a.so",
    "lib%s_arm64-v8a.so",
    "lib%s_linux_arm64-v8a.so",
};

// The handler-signature name of a symbol.
constexpr const char* kHandlerNameFormat = "_Z%zu%sR6RValueP9CInstanceS2_iPS_";
// A name that would not fit is dropped by External_Define and not looked up in a cut form. The
// length before the symbol is part of the mangled name: "foo" gives
// _Z3fooR6RValueP9CInstanceS2_iPS_.
constexpr size_t kHandlerNameSize = 512;

// Holds pointers, so growth of the vector moves no record and a pointer from NativeFunction_Get
// stays good until NativeLib_Reset.
std::vector<NativeFunction*> g_Functions;

void LogLoadFailure(const char* path, const char* reason) {
    DebugConsole().Output("error trying to load %s - %s\n", path, reason);
}

void CopyPath(char* out, const std::string& path) {
    std::snprintf(out, kNativePathSize, "%s", path.c_str());
}

// Matches only a component of exactly two dots: "a/../b" is found at its second slash with p -
// part == 2, while "a..b" passes.
bool HasDotDotComponent(const char* name) {
    const char* part = name;
    for (const char* p = name;; ++p) {
        if (*p == '/' || *p == '\\' || *p == '\0') {
            if (p - part == 2 && part[0] == '.' && part[1] == '.') return true;
            // Tested after the component check, so that a trailing ".." still counts.
            if (*p == '\0') return false;
            part = p + 1;
        }
    }
}

// realpath needs the file to exist; the empty string stands for failure.
std::string RealPath(const std::string& path) {
    char resolved[PATH_MAX];
    return realpath(path.c_str(), resolved) ? std::string(resolved) : std::string();
}

std::string WorkingDirectory() {
    char cwd[PATH_MAX];
    return getcwd(cwd, sizeof cwd) ? std::string(cwd) : std::string();
}

std::string ProgramDirectory() {
    char exe[PATH_MAX];
    // readlink writes no terminator, so one byte is kept back for the one added below.
    const ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
    if (n <= 0) return std::string();
    exe[n] = '\0';
    const char* slash = std::strrchr(exe, '/');
    return slash ? std::string(exe, slash - exe) : std::string();
}

// stat follows links, so a link to a regular file counts and a directory does not. Resolve
// therefore compares real paths afterwards.
bool IsFile(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// kNo lets the search go on; kEscapes ends it, because a file exists but its real path is not
// below the root or could not be resolved.
enum class Found { kNo, kInside, kEscapes };

// The file at `path` when it exists, resolved; it must lie inside `root`.
Found Resolve(const std::string& path, const std::string& root, std::string* resolved) {
    if (!IsFile(path)) return Found::kNo;
    // The root is resolved too, so that a root reached through a link compares in the same form as
    // the file.
    const std::string real_root = RealPath(root);
    *resolved = RealPath(path);
    if (real_root.empty() || resolved->empty()) return Found::kEscapes;
    // The slash after the prefix matters: with the root /g/assets, /g/assets2/x.so shares the
    // first nine characters but has a '2' where the separator must be.
    if (resolved->size() > real_root.size() && resolved->compare(0, real_root.size(), real_root) == 0 &&
        (*resolved)[real_root.size()] == '/')
        return Found::kInside;
    return Found::kEscapes;
}

// The absolute path of a library name: the bundle's file, else the program folder's file, else
// the (missing) file in the program folder. False with `reason` for a name that is refused.
bool MapLibraryPath(const char* name, std::string* path, const char** reason) {
    *path = name ? name : "";
    if (!name || !*name) {
        *reason = "no library name";
        return false;
    }
    if (name[0] == '/' || name[0] == '\\') {
        *reason = "absolute library names are refused";
        return false;
    }
    if (HasDotDotComponent(name)) {
        *reason = "library names with \"..\" are refused";
        return false;
    }
    const std::string cwd = WorkingDirectory();
    char bundle[LoadSave_PathBufferSize];
    // Success is 0 here. The result is joined to the working directory, because dlopen needs a
    // path with a slash to keep from searching the loader's directories.
    if (!cwd.empty() && LoadSave_GetBundleFilePath(bundle, name) == 0) {
        std::string resolved;
        switch (Resolve(cwd + "/" + bundle, cwd + "/" + Platform_GetBundlePrefix(), &resolved)) {
            case Found::kInside:
                *path = resolved;
                return true;
            case Found::kEscapes:
                *path = cwd + "/" + bundle;
                *reason = "the library lies outside the game's folders";
                return false;
            case Found::kNo:
                break;
        }
    }
    const std::string program = ProgramDirectory();
    if (program.empty()) {
        *reason = "the program's folder is unknown";
        return false;
    }
    std::string resolved;
    switch (Resolve(program + "/" + name, program, &resolved)) {
        case Found::kInside:
            *path = resolved;
            return true;
        case Found::kEscapes:
            *path = program + "/" + name;
            *reason = "the library lies outside the game's folders";
            return false;
        case Found::kNo:
            *path = program + "/" + name;  // dlopen gives the reason
            return true;
    }
    return true;
}

// Opens the name, else the stem through the patterns; null when none loads.
void* OpenWithPatterns(const char* file_name, char* path) {
    // Each attempt rewrites `path`, so on success it names the library that did load, and
    // External_Define uses it as its key. Each failed attempt logs its own line, up to 17 for a
    // name with a dot.
    if (void* handle = NativeLib_Open(file_name, path)) return handle;
    const char* dot = file_name ? std::strrchr(file_name, '.') : nullptr;
    // Without a dot the patterns are not tried. "foo.dll" has the stem "foo" and leads to foo.so,
    // then libfoo.so and so on.
    if (!dot) return nullptr;
    const std::string stem(file_name, dot - file_name);
    for (const char* pattern : kNamePatterns) {
        char candidate[kNativePathSize];
        const int n = std::snprintf(candidate, sizeof candidate, pattern, stem.c_str());
        // A candidate that was cut short would name another file, so it is passed over.
        if (n < 0 || static_cast<size_t>(n) >= sizeof candidate) continue;
        if (void* handle = NativeLib_Open(candidate, path)) return handle;
    }
    return nullptr;
}

void PostMapEvent(int map_id, int kind) {
    Extension_PostMapEvent(map_id, kind);
}

using RegisterCallbacksFunction = void (*)(void (*post)(int, int), int (*create)(int, ...),
                                           bool (*add_real)(int, const char*, double),
                                           bool (*add_string)(int, const char*, const char*));

}  // namespace

void* NativeLib_Open(const char* name, char* path) {
    std::string mapped;
    const char* reason = nullptr;
    const bool ok = MapLibraryPath(name, &mapped, &reason);
    // Copied before the check, so the log line and the caller have a terminated text even for a
    // refused name.
    CopyPath(path, mapped);
    if (!ok) {
        LogLoadFailure(path, reason);
        return nullptr;
    }
    void* reused = nullptr;
    // The last match decides. The open records of one path share one handle, because dlopen runs
    // again only after that path was freed.
    for (const NativeFunction* f : g_Functions)
        if (std::strcmp(f->libraryPath, path) == 0) reused = f->handle;
    if (reused) return reused;
    void* handle = dlopen(path, RTLD_LAZY);
    if (!handle) {
        const char* error = dlerror();
        LogLoadFailure(path, error ? error : "unknown error");
    }
    return handle;
}

int External_Define(const char* file_name, const char* symbol, int call_kind, int argc,
                    const int32_t* arg_is_string, int returns_string) {
    // The record has room for kNativeMaxArguments flags, so a larger count must stop here. A
    // negative count passes, and the loops below then run zero times.
    if (argc > kNativeMaxArguments || !symbol) return -1;
    // Above four arguments only numbers are accepted: five reals can bind, four reals and a string
    // return -1 before any library is opened.
    if (argc > 4 && arg_is_string)
        for (int i = 0; i < argc; ++i)
            if (arg_is_string[i]) return -1;

    char path[kNativePathSize];
    void* handle = OpenWithPatterns(file_name, path);
    if (!handle) return -1;

    // A symbol already bound from the same path keeps its index. Its argument layout is
    // overwritten below, while callKind and function stay as first stored.
    int index = -1;
    for (size_t i = 0; i < g_Functions.size(); ++i)
        if (std::strcmp(g_Functions[i]->libraryPath, path) == 0 &&
            std::strcmp(g_Functions[i]->symbolName, symbol) == 0)
            index = static_cast<int>(i);

    NativeFunction* record = nullptr;
    if (index >= 0) {
        record = g_Functions[index];
    } else {
        void* function = dlsym(handle, symbol);
        int kind = call_kind;
        if (!function) {
            char handler_name[kHandlerNameSize];
            const int n = std::snprintf(handler_name, sizeof handler_name, kHandlerNameFormat,
                                        std::strlen(symbol), symbol);
            // The plain name is missing, so the C++ name with the handler signature is tried. A
            // hit counts as a handler whatever call_kind asked for.
            if (n > 0 && static_cast<size_t>(n) < sizeof handler_name) function = dlsym(handle, handler_name);
            kind = kNativeCallHandler;
        }
        if (!function) return -1;
        if (g_Functions.size() == g_Functions.capacity()) g_Functions.reserve(g_Functions.size() + 5);
        record = new NativeFunction();
        record->libraryPath = String_Duplicate(path);
        record->handle = handle;
        record->symbolName = String_Duplicate(symbol);
        record->function = function;
        record->callKind = kind;
        // Taken before the push, while the size still equals the new record's position.
        index = static_cast<int>(g_Functions.size());
        g_Functions.push_back(record);
    }

    record->argCount = argc;
    for (int i = 0; i < argc; ++i) record->argIsString[i] = arg_is_string ? arg_is_string[i] : 0;
    record->returnsString = returns_string;

    // A symbol containing this text is called at once on each successful bind, so it must have the
    // signature of RegisterCallbacksFunction.
    if (std::strstr(symbol, "RegisterCallbacks") && record->function) {
        reinterpret_cast<RegisterCallbacksFunction>(record->function)(PostMapEvent, DsMap_CreateWithPairs,
                                                                      DsMap_AddReal, DsMap_AddString);
    }
    return index;
}

void NativeLib_Call(CInstance* self, CInstance* other, int native_index, int argc, RValue* args,
                    RValue* result) {
    // The result is set first, so that the early returns below leave real 0.
    RValue_Free(result);
    *result = RValue_Real(0.0);
    NativeFunction* f = NativeFunction_Get(native_index);
    if (!f || !f->handle) return;
    if (f->callKind == kNativeCallHandler) {
        reinterpret_cast<BuiltinHandler>(f->function)(*result, self, other, argc, args);
        return;
    }
    // The negative test is needed beside the comparison: External_Define can store -1, and a call
    // with -1 would then match.
    if (argc != f->argCount || argc < 0 || argc > kNativeMaxArguments) return;
    double reals[kNativeMaxArguments] = {};
    const char* texts[kNativeMaxArguments] = {};
    unsigned string_mask = 0;
    for (int i = 0; i < argc; ++i) {
        switch (args[i].Kind()) {
            case kValueNumber:
            case kValueInt32:
            case kValueInt64:
            case kValueBool:
                reals[i] = Arg_GetReal(args, i);
                break;
            case kValuePtr:
                texts[i] = static_cast<const char*>(args[i].ptr);
                break;
            case kValueString:
                texts[i] = args[i].str ? args[i].str->m_text : nullptr;
                break;
            default:
                break;
        }
        // The mask follows the declared types, not the values passed: strings declared at
        // positions 0 and 2 give binary 101, which is 5.
        if (f->argIsString[i]) string_mask |= 1u << i;
    }
    if (RunnerOptions.noExtensions) return;
    // The result becomes a string without text before the call, and stays so when no shape fits.
    if (f->returnsString) {
        result->kind = kValueString;
        result->flags = 0;
        result->v64 = 0;
    }
    const NativeCallShape shape = NativeCall_Shape(argc, string_mask, f->returnsString != 0);
    if (shape) shape(f->function, reals, texts, result);
}

void External_Free(const char* path) {
    if (!path) return;
    bool closed = false;
    for (NativeFunction* f : g_Functions) {
        if (!f->handle || std::strcmp(f->libraryPath, path) != 0) continue;
        // Only the first record met closes the shared handle; the others just forget it.
        if (!closed) dlclose(f->handle);
        closed = true;
        // NativeLib_Call tests this null, since `function` still holds the old address.
        f->handle = nullptr;
    }
}

void External_FreeAll() {
    // Freeing one path clears all its records, so the later ones are skipped here.
    for (NativeFunction* f : g_Functions)
        if (f->handle) External_Free(f->libraryPath);
}

NativeFunction* NativeFunction_Get(int native_index) {
    if (native_index < 0 || static_cast<size_t>(native_index) >= g_Functions.size()) return nullptr;
    return g_Functions[native_index];
}

int NativeFunction_Count() {
    return static_cast<int>(g_Functions.size());
}

int NativeLib_CallSymbol(const char* file_name, const char* symbol, const char* argument) {
    char path[kNativePathSize];
    void* handle = OpenWithPatterns(file_name, path);
    if (!handle || !symbol) return -1;
    void* function = dlsym(handle, symbol);
    if (!function) return -1;
    // The function must take one C string; a null argument reaches it as an empty text.
    reinterpret_cast<void (*)(const char*)>(function)(argument ? argument : "");
    return 0;
}

void NativeLib_Reset() {
    // Must come first, because closing compares the paths that the loop then frees.
    External_FreeAll();
    for (NativeFunction* f : g_Functions) {
        MemoryManager::Free(f->libraryPath);
        MemoryManager::Free(f->symbolName);
        delete f;
    }
    // Indexes handed out earlier are void from here; the next bind starts again at 0.
    g_Functions.clear();
    g_Functions.shrink_to_fit();
}
