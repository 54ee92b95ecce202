/*
 * Implements the script functions for platform queries, URLs, hashes, Base64, the GUI layer,
 * virtual keys and cloud requests, and registers them by name. InitHobbFunctions feeds the row
 * tables to Builtin_Register; a handler then reads its arguments through the Arg_ calls and, if it
 * has an answer, puts it in the result, mostly with SetReal or SetString. Pause state flows from
 * PauseEvent_Register through PauseEvent_Update to the paused flag that scripts query. At the end,
 * CloudFuncAsync turns a finished cloud request into a ds_map for the caller.
 */
#include "builtins/platform_functions.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "builtins/interaction_builtins.h"
#include "builtins/platform_builtins.h"
#include "builtins/platform_stubs.h"
#include "core/arg_access.h"
#include "core/base64.h"
#include "core/builtin_table.h"
#include "core/console.h"
#include "core/error_checking.h"
#include "core/game_header.h"
#include "core/load_save_file.h"
#include "core/md5.h"
#include "core/memory_manager.h"
#include "core/ref_array.h"
#include "core/runtime_builtins.h"
#include "core/runtime_error.h"
#include "core/rvalue.h"
#include "core/save_area.h"
#include "core/sha1.h"
#include "core/timing.h"
#include "core/utf8.h"
#include "data/ds_lock.h"
#include "data/ds_map.h"
#include "gfx/surface.h"
#include "input/input_recorder.h"
#include "input/io_state.h"
#include "input/virtual_keys.h"
#include "net/async_load.h"
#include "platform/linux_os.h"
#include "platform/linux_window.h"
#include "room/room_draw.h"
#include "room/window_mapping.h"

namespace {

using Handler = void (*)(RValue&, CInstance*, CInstance*, int, RValue*);

// A request waiting for the next PauseEvent_Update, which consumes it; g_Paused is the state that
// scripts see.
bool g_PauseRegistered = false;
bool g_Paused = false;
// Nothing on this platform sets these.
float g_Tilt[3] = {};
bool g_KeypadOpen = false;

void SetReal(RValue& result, double value) {
    // Whatever the result held before is released first, since the plain assignment that follows
    // would overwrite a string or array reference without giving it up.
    RValue_Free(&result);
    result = RValue_Real(value);
}

void SetString(RValue& result, const char* text) {
    // A null text becomes the empty string, so the platform queries may hand their pointer
    // straight in.
    RValue_AssignString(&result, text ? text : "");
}

// Platform and device queries.

void F_GetPlatform(RValue& result, CInstance*, CInstance*, int, RValue*) {
    SetReal(result, Hobb_GetPlatform());
}
void F_GetDevice(RValue& result, CInstance*, CInstance*, int, RValue*) {
    SetReal(result, Platform_GetDeviceType());
}
void F_GetCPUDetails(RValue& result, CInstance*, CInstance*, int, RValue*) {
    SetReal(result, Platform_GetCPUDetails());
}
void F_GetTimer(RValue& result, CInstance*, CInstance*, int, RValue*) {
    SetReal(result, static_cast<double>(Timing_Time()));
}
void F_GetConfig(RValue& result, CInstance*, CInstance*, int, RValue*) {
    const std::string& config = g_GameHeader.configName;
    // A game header without a configuration name reports "Default", so a script does not get an
    // empty string here.
    SetString(result, config.empty() ? "Default" : config.c_str());
}
void F_GetLanguage(RValue& result, CInstance*, CInstance*, int, RValue*) {
    SetString(result, Platform_GetLanguage());
}
void F_GetRegion(RValue& result, CInstance*, CInstance*, int, RValue*) {
    SetString(result, Platform_GetRegion());
}

// Extends the map from Platform_AddOSInfo with two more entries and returns its id. That call
// takes and drops the data structure lock itself, so the map is looked up again by id under a new
// lock, and a failed lookup skips the additions.
void F_GetInfo(RValue& result, CInstance*, CInstance*, int, RValue*) {
    const int id = Platform_AddOSInfo();
    {
        DsLockScope lock;
        if (CDS_Map* map = DsMap_Get(id)) {
            // Only the keyed hash of the machine identifier ever reaches a script.
            if (char* udid = Platform_GetDeviceID()) {
                // This text marks a machine without an identifier; the "udid" key is then left out
                // of the map, so a script has to test for the key.
                if (std::strcmp(udid, "NOT YET SUPPORTED") != 0) {
                    char text[2048];
                    std::snprintf(text, sizeof text, "%.*s", 2047, udid);
                    map->AddStringKey("udid", text, 0.0);
                }
                // The identifier buffer belongs to this function once returned, so it is freed
                // whether or not it was added to the map.
                MemoryManager::Free(udid);
            }
            // A null string makes this a numeric entry, with the value 1.
            map->AddStringKey("is64bit", nullptr, 1.0);
        }
    }
    SetReal(result, id);
}

void F_IsNetworkConnected(RValue& result, CInstance*, CInstance*, int, RValue*) {
    SetReal(result, Platform_IsNetworkConnected() ? 1.0 : 0.0);
}
void F_IsPaused(RValue& result, CInstance*, CInstance*, int, RValue*) {
    SetReal(result, g_Paused ? 1.0 : 0.0);
}
// Shared by the built-ins whose answer is fixed at 1 here: code_is_compiled and window_has_focus.
void F_One(RValue& result, CInstance*, CInstance*, int, RValue*) {
    SetReal(result, 1.0);
}
void F_DpiX(RValue& result, CInstance*, CInstance*, int, RValue*) {
    SetReal(result, Platform_GetDPIX());
}
void F_DpiY(RValue& result, CInstance*, CInstance*, int, RValue*) {
    SetReal(result, Platform_GetDPIY());
}
void F_UrlGetDomain(RValue& result, CInstance*, CInstance*, int, RValue*) {
    SetString(result, "localhost");
}
void F_EmptyString(RValue& result, CInstance*, CInstance*, int, RValue*) {
    SetString(result, "");
}
void F_TiltX(RValue& result, CInstance*, CInstance*, int, RValue*) {
    SetReal(result, g_Tilt[0]);
}
void F_TiltY(RValue& result, CInstance*, CInstance*, int, RValue*) {
    SetReal(result, g_Tilt[1]);
}
void F_TiltZ(RValue& result, CInstance*, CInstance*, int, RValue*) {
    SetReal(result, g_Tilt[2]);
}
void F_KeypadOpen(RValue& result, CInstance*, CInstance*, int, RValue*) {
    SetReal(result, g_KeypadOpen ? 1.0 : 0.0);
}

// URLs.

const char kProtocolMissing[] =
    "Protocol missing from URL. Should start with http, https, mailto etc or reference a saved or "
    "included file.";

// A text the opener must never see: an option, control characters, or a scheme with characters
// a scheme cannot have.
bool IsUnsafeUrl(const char* text, const char* colon) {
    if (text[0] == '-') return true;
    // The bytes are read as unsigned, because with a signed char the bytes of a UTF-8 sequence
    // would be negative and count as control characters.
    for (const unsigned char* c = reinterpret_cast<const unsigned char*>(text); *c; ++c) {
        if (*c < 0x20 || *c == 0x7F) return true;
    }
    if (!colon) return false;
    for (const char* c = text; c < colon; ++c) {
        // isalnum is undefined for negative values other than EOF, hence the cast.
        const unsigned char ch = static_cast<unsigned char>(*c);
        if (!std::isalnum(ch) && ch != '+' && ch != '-' && ch != '.') return true;
    }
    // A text such as ":page" has an empty scheme, which the loop above passes without looking at
    // any character.
    return colon == text;
}

// Sorts the text into a file name or a URL. A name is looked up in the save area, then in the
// bundle, and opened through a file URL built here; a URL goes to the platform as given. Text that
// is refused, or names no known file, raises the missing protocol error.
void OpenURL(const char* text) {
    const char* colon = std::strchr(text, ':');
    // A single character before the colon is read as a drive letter, not a scheme: "c:/notes.txt"
    // is looked up as a file, while "mailto:x" is a URL.
    const bool file_name = !colon || colon == text + 1;
    if (IsUnsafeUrl(text, file_name ? nullptr : colon)) {
        Runtime_Error("%s", kProtocolMissing);
        return;
    }
    if (file_name) {
        char path[LoadSave_PathBufferSize];
        path[0] = '\0';
        if (LoadSave_SaveFileExists(text)) {
            if (LoadSave_GetSaveFilePath(path, text) != 0) path[0] = '\0';
        } else if (LoadSave_BundleFileExists(text)) {
            if (LoadSave_GetBundleFilePath(path, text) != 0) path[0] = '\0';
        } else {
            Runtime_Error("%s", kProtocolMissing);
            return;
        }
        if (path[0]) {
            char url[1024];
            // An absolute path needs the empty host: "file:" "//" "/path".
            const int length = std::snprintf(url, sizeof url, "file:/%s%s", path[0] == '/' ? "/" : "", path);
            // snprintf returns the length the whole text would have had, so 1024 or more means it
            // was cut. A cut URL would name another file, so nothing is opened.
            if (length < 0 || static_cast<size_t>(length) >= sizeof url) {
                Console_Printf("url_open: the file URL of \"%.100s\" is too long\n", text);
                return;
            }
            Platform_OpenURL(url);
            return;
        }
    }
    // File URLs written by the script are turned down, in upper or lower case; those built above
    // have already been opened and do not come through here.
    if (strncasecmp(text, "file:/", 6) == 0) {
        Runtime_Error("file URI protocol not support.");
        return;
    }
    Platform_OpenURL(text);
}

// Common body of the URL built-ins. With `exact` one argument is required; otherwise extra
// arguments are accepted and ignored, which lets the two and three argument forms share a handler.
void UrlOpenWith(RValue& result, int argc, RValue* args, bool exact) {
    if (exact ? argc != 1 : argc < 1) {
        Runtime_Error("Illegal argument count");
        return;
    }
    if (args[0].Kind() != kValueString) {
        Runtime_Error("Illegal argument type");
        return;
    }
    // The text is copied before the result is written, so the URL does not depend on the
    // argument's storage while it is being opened.
    const std::string text = RValue_StringText(&args[0]);
    SetReal(result, 0.0);
    OpenURL(text.c_str());
}

void F_UrlOpen(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    UrlOpenWith(result, argc, args, true);
}
void F_UrlOpenExt(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    UrlOpenWith(result, argc, args, false);
}

void F_ShopLeaveRating(RValue&, CInstance*, CInstance*, int, RValue* args) {
    // The four strings are fetched but not passed on; the platform call takes no arguments.
    for (int i = 0; i < 4; ++i) Arg_GetString(args, i);
    Platform_ShopLeaveRating();
}

// Hashes and Base64.

std::string Md5Hex(MD5Context& context) {
    MD5Final(context);
    char hex[33];
    // Each digest byte becomes two digits and a terminator that the next byte overwrites. The last
    // one starts at offset 30 and ends the text at index 32, the final element of the array.
    for (int i = 0; i < 16; ++i) std::snprintf(hex + 2 * i, 3, "%02x", context.digest[i]);
    return hex;
}

std::string Sha1Hex(SHA1Context& context) {
    SHA1Result(context);
    char hex[41];
    // The hash is five 32-bit words of eight digits each, so the last starts at offset 32 and its
    // terminator lands at index 40. Zero padding keeps a small word from shortening the text.
    for (int i = 0; i < 5; ++i) std::snprintf(hex + 8 * i, 9, "%08x", context.hash[i]);
    return hex;
}

// Lets the string and file helpers work with either algorithm. Construction starts the digest, Add
// may be called any number of times, and Hex finishes it, so Hex comes last and once per object.
struct Hasher {
    virtual ~Hasher() = default;
    virtual void Add(const void* bytes, size_t length) = 0;
    virtual std::string Hex() = 0;
};
struct Md5Hasher : Hasher {
    Md5Hasher() { MD5Init(context); }
    void Add(const void* bytes, size_t length) override {
        MD5Update(context, bytes, static_cast<uint32_t>(length));
    }
    std::string Hex() override { return Md5Hex(context); }
    MD5Context context;
};
struct Sha1Hasher : Hasher {
    Sha1Hasher() { SHA1Reset(context); }
    void Add(const void* bytes, size_t length) override {
        SHA1Input(context, bytes, static_cast<int>(length));
    }
    std::string Hex() override { return Sha1Hex(context); }
    SHA1Context context;
};

// The 16-bit form: one unit below 0x10000, else the low 16 bits and then the bits above them.
std::vector<uint8_t> Utf16Bytes(const char* text) {
    // A first pass counts the units so that the buffer is reserved once; the second pass must stop
    // at the same places as this one for the count to hold.
    size_t units = 0;
    for (const char* cursor = text; *cursor;) {
        const uint32_t c = UTF8_Decode(&cursor);
        if (c == 0) break;
        units += c < 0x10000 ? 1 : 2;
    }
    std::vector<uint8_t> bytes;
    bytes.reserve(units * 2);
    // Units are stored low byte first whatever the machine's byte order, so the digests are the
    // same everywhere: 'A' gives the bytes 41 00.
    auto unit = [&bytes](uint32_t u) {
        bytes.push_back(static_cast<uint8_t>(u & 0xFF));
        bytes.push_back(static_cast<uint8_t>((u >> 8) & 0xFF));
    };
    for (const char* cursor = text; *cursor && bytes.size() < units * 2;) {
        const uint32_t c = UTF8_Decode(&cursor);
        if (c == 0) break;
        unit(c & 0xFFFF);
        // For the code point 0x1F600 the units are 0xF600 and 0x0001, giving the bytes 00 F6 01
        // 00.
        if (c >= 0x10000) unit(c >> 16);
    }
    return bytes;
}

// Hashes the bytes of the string as stored, without the terminator. The rvalue reference lets the
// callers pass a fresh hasher as a temporary, so no state carries over between calls.
void HashUtf8(RValue& result, RValue* args, Hasher&& hasher) {
    const char* text = Arg_GetString(args, 0);
    hasher.Add(text, std::strlen(text));
    SetString(result, hasher.Hex().c_str());
}

void HashUnicode(RValue& result, RValue* args, Hasher&& hasher) {
    const std::vector<uint8_t> bytes = Utf16Bytes(Arg_GetString(args, 0));
    // An empty string skips Add, and the result is then the digest of empty input, not an empty
    // text.
    if (!bytes.empty()) hasher.Add(bytes.data(), bytes.size());
    SetString(result, hasher.Hex().c_str());
}

// The digest of a save-area file, else of a bundle file; "" when it is in neither place or any
// read fails, so no partial digest is ever given.
std::string HashFile(const char* name, Hasher& hasher) {
    if (LoadSave_SaveFileExists(name)) {
        char path[LoadSave_PathBufferSize];
        if (LoadSave_GetSaveFilePath(path, name) != 0) return "";
        FILE* file = std::fopen(path, "rb");
        if (!file) return "";
        unsigned char block[2048];
        size_t got = 0;
        while ((got = std::fread(block, 1, sizeof block, file)) > 0) hasher.Add(block, got);
        // fread gives 0 both at the end of the file and on an error; ferror separates the two and
        // must be asked before the file is closed.
        const bool failed = std::ferror(file) != 0;
        std::fclose(file);
        return failed ? "" : hasher.Hex();
    }
    if (!LoadSave_BundleFileExists(name)) return "";
    LoadSaveFile* file = LoadSave_fopen(name, "rb");
    if (!file) return "";
    unsigned char block[2048];
    int32_t got = 0;
    while ((got = LoadSave_fread(block, 1, sizeof block, file)) > 0)
        hasher.Add(block, static_cast<size_t>(got));
    LoadSave_fclose(file);
    return hasher.Hex();
}

void F_Md5Utf8(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    HashUtf8(result, args, Md5Hasher());
}
void F_Sha1Utf8(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    HashUtf8(result, args, Sha1Hasher());
}
void F_Md5Unicode(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    HashUnicode(result, args, Md5Hasher());
}
void F_Sha1Unicode(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    HashUnicode(result, args, Sha1Hasher());
}
void F_Md5File(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    const std::string name = Arg_GetString(args, 0);
    Md5Hasher hasher;
    SetString(result, HashFile(name.c_str(), hasher).c_str());
}
void F_Sha1File(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    const std::string name = Arg_GetString(args, 0);
    Sha1Hasher hasher;
    SetString(result, HashFile(name.c_str(), hasher).c_str());
}

void F_Base64Encode(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    const char* text = Arg_GetString(args, 0);
    const size_t length = std::strlen(text);
    // Every started group of 3 bytes takes 4 characters, plus the terminator: 4 bytes make 2
    // groups, so 9 in all, and an empty string needs just 1.
    std::vector<char> out(4 * ((length + 2) / 3) + 1);
    Base64_Encode(text, length, out.data());
    SetString(result, out.data());
}

void F_Base64Decode(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    const char* text = Arg_GetString(args, 0);
    // Four characters carry at most 3 bytes, and the 4 extra leave room for rounding and the end:
    // "TWFu" gets 7 bytes for its 3. The same size is passed on as the limit for the decoder.
    const size_t size = std::strlen(text) * 3 / 4 + 4;
    std::vector<char> out(size);
    Base64_Decode(text, size, out.data(), true);
    // The output is taken as a C string, so decoded data is cut at its first zero byte.
    SetString(result, out.data());
}

// The GUI layer.

void F_SetGuiSize(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    Display_SetGuiSize(Arg_GetInt32(args, 0), Arg_GetInt32(args, 1));
    SetReal(result, 0.0);
}

void F_SetGuiMaximise(RValue&, CInstance*, CInstance*, int argc, RValue* args) {
    // Registered with two, read up to four: only what the caller passed.
    const float scale_x = argc > 0 ? Arg_GetFloat(args, 0) : 1.0f;
    const float scale_y = argc > 1 ? Arg_GetFloat(args, 1) : 1.0f;
    // kGuiOffsetNotGiven marks an omitted offset, so Display_SetGuiMaximise can tell it from an
    // offset of 0 that the script did pass.
    const double offset_x = argc > 2 ? Arg_GetFloat(args, 2) : kGuiOffsetNotGiven;
    const double offset_y = argc > 3 ? Arg_GetFloat(args, 3) : kGuiOffsetNotGiven;
    Display_SetGuiMaximise(scale_x, scale_y, offset_x, offset_y);
}

void F_GetGuiWidth(RValue& result, CInstance*, CInstance*, int, RValue*) {
    // A negative size means that no GUI size is set, and the application size is reported in its
    // place; a size of 0 counts as set.
    SetReal(result, g_GuiSettings.width >= 0 ? g_GuiSettings.width : g_ApplicationWidth);
}
void F_GetGuiHeight(RValue& result, CInstance*, CInstance*, int, RValue*) {
    SetReal(result, g_GuiSettings.height >= 0 ? g_GuiSettings.height : g_ApplicationHeight);
}

bool IsMouseDevice(int device) {
    return device >= 0 && device < kMouseDeviceCount;
}

// Takes the raw window position of a device through the inverse GUI matrix and returns one axis of
// it. A device number out of range leaves the result untouched.
void MouseToGui(RValue& result, RValue* args, bool want_y) {
    const int device = Arg_GetInt32(args, 0);
    if (!IsMouseDevice(device)) return;
    float gx = 0, gy = 0;
    Display_WindowToGUI(static_cast<float>(IO_GetRawMouseX(device)),
                        static_cast<float>(IO_GetRawMouseY(device)), &gx, &gy);
    // Both axes are computed in each call, because the matrix may mix x and y. floor rounds
    // towards minus infinity, so -0.5 becomes -1 and positions left of or above the origin do not
    // fall onto pixel 0.
    SetReal(result, std::floor(want_y ? gy : gx));
}
void F_MouseXToGui(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    MouseToGui(result, args, false);
}
void F_MouseYToGui(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    MouseToGui(result, args, true);
}
void F_MouseRawX(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    SetReal(result, IO_GetRawMouseX(Arg_GetInt32(args, 0)));
}
void F_MouseRawY(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    SetReal(result, IO_GetRawMouseY(Arg_GetInt32(args, 0)));
}

// Touch virtual keys.

void F_VirtualKeyAdd(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    const int32_t x = Arg_GetInt32(args, 0), y = Arg_GetInt32(args, 1);
    const int32_t width = Arg_GetInt32(args, 2), height = Arg_GetInt32(args, 3);
    const int32_t key = Arg_GetInt32(args, 4);
    VirtualKeyRecord* record = IO_FindFreeVirtualKey();
    if (!record) {
        SetReal(result, -1.0);
        return;
    }
    record->x = x;
    record->y = y;
    record->width = width;
    record->height = height;
    // The sums are made unsigned because signed overflow is undefined; x = 10 and width = 50 give
    // right = 60, and an excessive width wraps around.
    record->right = static_cast<int32_t>(static_cast<uint32_t>(x) + static_cast<uint32_t>(width));
    record->bottom = static_cast<int32_t>(static_cast<uint32_t>(y) + static_cast<uint32_t>(height));
    record->keyCode = key;
    record->reserved[0] = record->reserved[1] = 0;
    record->mouseButton = 0;
    record->flags = 1;  // in use, not shown
    // Handles start at 1, so record 0 is handle 1 and 0 is not a valid handle; VirtualKeyOf takes
    // the 1 off again.
    SetReal(result, record->index + 1);
}

// The record of a script handle; raises the handle error outside 1..128.
VirtualKeyRecord* VirtualKeyOf(RValue* args) {
    const int32_t handle = Arg_GetInt32(args, 0);
    VirtualKeyRecord* keys = IO_VirtualKeys();
    // The table pointer is tested as well, so a missing table raises the same error. Callers must
    // check for null, as the function returns after raising it.
    if (handle < 1 || handle > kVirtualKeyCount || !keys) {
        Runtime_Error("Illegal virtual key handle");
        return nullptr;
    }
    return &keys[handle - 1];
}

void F_VirtualKeyDelete(RValue&, CInstance*, CInstance*, int, RValue* args) {
    if (VirtualKeyRecord* record = VirtualKeyOf(args)) IO_DeleteVirtualKey(record->index);
}
void F_VirtualKeyShow(RValue&, CInstance*, CInstance*, int, RValue* args) {
    if (VirtualKeyRecord* record = VirtualKeyOf(args)) record->flags |= 2;
}
void F_VirtualKeyHide(RValue&, CInstance*, CInstance*, int, RValue* args) {
    // Clears just the shown bit: flags of 3 become 1, so the record stays in use and can be shown
    // again under the same handle.
    if (VirtualKeyRecord* record = VirtualKeyOf(args)) record->flags &= static_cast<uint16_t>(~2u);
}

// Other platform entries.

void F_PowersaveEnable(RValue&, CInstance*, CInstance*, int, RValue* args) {
    Platform_SetPowerSave(Arg_GetBool(args, 0));
}

void F_LockOrientation(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    // The requested orientation is read but not used; the platform call takes no value and the
    // result is always 0.
    Arg_GetReal(args, 0);
    Platform_SetOrientation();
    SetReal(result, 0.0);
}

void F_AnalyticsEvent(RValue&, CInstance*, CInstance*, int, RValue* args) {
    Arg_GetString(args, 0);
    Platform_AnalyticsEvent();
}

// Takes an event name and then string and number pairs. All pairs are checked before anything is
// sent, so a malformed one means no event at all.
void F_AnalyticsEventExt(RValue&, CInstance*, CInstance*, int argc, RValue* args) {
    if (argc < 1) return;
    Arg_GetString(args, 0);
    // With 6 arguments this is (6 - 1) / 2 = 2 pairs, at indexes 1-2 and 3-4; the odd one left at
    // index 5 is ignored. With a name alone there are no pairs and the plain event is sent.
    const int pairs = (argc - 1) / 2;
    for (int i = 0; i < pairs; ++i) {
        if (args[1 + 2 * i].Kind() != kValueString || args[2 + 2 * i].Kind() != kValueNumber) {
            Runtime_Error("malformed analytics parameter must be string, number pair");
            return;
        }
    }
    if (pairs > 0)
        Platform_AnalyticsEventExt();
    else
        Platform_AnalyticsEvent();
}

void F_ReleaseMode(RValue&, CInstance*, CInstance*, int, RValue* args) {
    // The sense is reversed on the way through: an argument of 0 passes true and 1 passes false.
    Runner_SetReleaseMode(Arg_GetReal(args, 0) < 0.5);
}

void F_SurfaceDrawEnable(RValue&, CInstance*, CInstance*, int, RValue* args) {
    g_ApplicationSurfaceDraw = Arg_GetReal(args, 0) > 0.5;
}
void F_SurfaceEnable(RValue&, CInstance*, CInstance*, int, RValue* args) {
    ApplicationSurface_SetEnabled(Arg_GetReal(args, 0) > 0.5);
}
void F_SurfaceIsEnabled(RValue& result, CInstance*, CInstance*, int, RValue*) {
    SetReal(result, g_ApplicationSurfaceEnabled ? 1.0 : 0.0);
}

// Returns the rectangle of the application surface in the window as an array of left, top, right
// and bottom; the last two are edges, not a width and height.
void F_GetPosition(RValue& result, CInstance*, CInstance*, int, RValue*) {
    const WindowRect rect = Window_GetAppSurfaceRect();
    RValue array;
    array.arr = RefDynamicArrayOfRValue::New();
    array.flags = 0;
    array.kind = kValueArray;
    // If the array cannot grow to four elements it is returned without them, so the script still
    // receives an array.
    if (array.arr->Resize(4)) {
        const int32_t sides[4] = {rect.left, rect.top, rect.right, rect.bottom};
        for (int i = 0; i < 4; ++i) *array.arr->ElementAt(i) = RValue_Real(sides[i]);
    }
    // The array is complete before the old result is released and replaced, so the result is not
    // left half built.
    RValue_Free(&result);
    result = array;
}

// Input recording for the online challenge service.
void F_RecordInputPlayback(RValue&, CInstance*, CInstance*, int, RValue* args) {
    g_InputRecorder.Record(Arg_GetInt32(args, 0));
}
void F_SaveInputPlayback(RValue&, CInstance*, CInstance*, int, RValue* args) {
    g_InputRecorder.Save(Arg_GetString(args, 0));
}
void F_InputPlayback(RValue&, CInstance*, CInstance*, int, RValue* args) {
    const std::string name = Arg_GetString(args, 0);
    // The recording has to be loaded before Play, which takes no name of its own.
    g_InputRecorder.Load(name.c_str());
    g_InputRecorder.Play();
}

// Cloud storage: this platform has none, so the request is handed to empty hooks and no answer
// ever arrives; the result is the request id counter as it stands.

bool CloudArgumentsOk(int argc, RValue* args) {
    if (argc != 2) {
        Runtime_Error("Illegal argument count");
        return false;
    }
    if (args[0].Kind() != kValueString && args[1].Kind() != kValueString) {
        Runtime_Error("Illegal argument type");
        return false;
    }
    return true;
}

// Finds the file in the save area first and then in the bundle, and requests a save only if it can
// be opened. A file that is missing or does not open is logged and gives 0.
void F_CloudFileSave(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    if (!CloudArgumentsOk(argc, args)) return;
    const std::string name = Arg_GetString(args, 0);
    char path[LoadSave_PathBufferSize];
    bool mapped = false;
    if (LoadSave_SaveFileExists(name.c_str()))
        mapped = LoadSave_GetSaveFilePath(path, name.c_str()) == 0;
    else if (LoadSave_BundleFileExists(name.c_str()))
        mapped = LoadSave_GetBundleFilePath(path, name.c_str()) == 0;
    else {
        Console_Printf("ERROR!!! :: Failed to open file: %s\n", name.c_str());
        SetReal(result, 0.0);
        return;
    }
    // The file is opened only to prove that it can be read; its contents are not used and it is
    // closed at once.
    FILE* file = mapped ? std::fopen(path, "rb") : nullptr;
    if (!file) {
        // When the mapping failed the path buffer may hold nothing usable, so the script's own
        // name is printed instead.
        Console_Printf("ERROR!!! :: Failed to open file: %s\n", mapped ? path : name.c_str());
        SetReal(result, 0.0);
        return;
    }
    std::fclose(file);
    Platform_CloudSave();
    SetReal(result, g_AsyncRequestId);
}

void F_CloudStringSave(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    if (!CloudArgumentsOk(argc, args)) return;
    Platform_CloudSave();
    SetReal(result, g_AsyncRequestId);
}

void F_CloudSynchronise(RValue& result, CInstance*, CInstance*, int, RValue*) {
    Platform_CloudSynchronise();
    SetReal(result, g_AsyncRequestId);
}

// One built-in: the name scripts use, its handler and the argument count given to
// Builtin_Register. Several names may share a handler, so a handler cannot tell from the table
// which of them was called.
struct Row {
    const char* name;
    Handler handler;
    int32_t argumentCount;
};

// Many functions appear under a Hobb_ name and a plain script name with the same handler and
// count; a change to one row of such a pair usually belongs in the other too.
const Row kRows[] = {
    {"Hobb_AddVirtualKey", F_VirtualKeyAdd, 5},
    {"Hobb_DeleteVirtualKey", F_VirtualKeyDelete, 1},
    {"Hobb_ShowVirtualKey", F_VirtualKeyShow, 1},
    {"Hobb_HideVirtualKey", F_VirtualKeyHide, 1},
    {"virtual_key_add", F_VirtualKeyAdd, 5},
    {"virtual_key_delete", F_VirtualKeyDelete, 1},
    {"virtual_key_show", F_VirtualKeyShow, 1},
    {"virtual_key_hide", F_VirtualKeyHide, 1},
    {"cloud_file_save", F_CloudFileSave, 2},
    {"cloud_string_save", F_CloudStringSave, 2},
    {"cloud_synchronise", F_CloudSynchronise, 0},
    {"Hobb_OpenURL", F_UrlOpen, 1},
    {"Hobb_OpenURL_ext", F_UrlOpenExt, 2},
    {"Hobb_OpenURL_full", F_UrlOpenExt, 3},
    {"url_open", F_UrlOpen, 1},
    {"url_open_ext", F_UrlOpenExt, 2},
    {"url_open_full", F_UrlOpenExt, 3},
    {"url_get_domain", F_UrlGetDomain, 1},
    {"shop_leave_rating", F_ShopLeaveRating, 4},
    {"Hobb_GetTimer", F_GetTimer, 0},
    {"Hobb_GetPlatform", F_GetPlatform, 0},
    {"Hobb_GetDevice", F_GetDevice, 0},
    {"Hobb_GetCPUDetails", F_GetCPUDetails, 0},
    {"Hobb_GetConfig", F_GetConfig, 0},
    {"get_timer", F_GetTimer, 0},
    {"os_get_config", F_GetConfig, 0},
    {"os_get_info", F_GetInfo, 0},
    {"os_get_language", F_GetLanguage, 0},
    {"os_get_region", F_GetRegion, 0},
    {"os_request_permission", PlatformStub_Zero, 1},
    {"os_check_permission", PlatformStub_Zero, 1},
    {"video_status", PlatformStub_Zero, 1},
    {"code_is_compiled", F_One, 0},
    {"display_get_dpi_x", F_DpiX, 0},
    {"display_get_dpi_y", F_DpiY, 0},
    {"display_set_gui_size", F_SetGuiSize, 2},
    {"display_get_gui_width", F_GetGuiWidth, 0},
    {"display_get_gui_height", F_GetGuiHeight, 0},
    {"display_set_gui_maximise", F_SetGuiMaximise, 2},
    {"display_set_gui_maximize", F_SetGuiMaximise, 2},
    {"Hobb_MouseCheckButton", F_DeviceMouseCheckButton, 2},
    {"Hobb_MouseCheckButtonPressed", F_DeviceMouseCheckButtonPressed, 2},
    {"Hobb_MouseCheckButtonReleased", F_DeviceMouseCheckButtonReleased, 2},
    {"Hobb_MouseX", F_DeviceMouseX, 1},
    {"Hobb_MouseY", F_DeviceMouseY, 1},
    {"Hobb_MouseXRaw", F_MouseRawX, 1},
    {"Hobb_MouseYRaw", F_MouseRawY, 1},
    {"Hobb_GetTiltX", F_TiltX, 0},
    {"Hobb_GetTiltY", F_TiltY, 0},
    {"Hobb_GetTiltZ", F_TiltZ, 0},
    {"Hobb_IsKeypadOpen", F_KeypadOpen, 0},
    {"device_mouse_check_button", F_DeviceMouseCheckButton, 2},
    {"device_mouse_check_button_pressed", F_DeviceMouseCheckButtonPressed, 2},
    {"device_mouse_check_button_released", F_DeviceMouseCheckButtonReleased, 2},
    {"device_mouse_x", F_DeviceMouseX, 1},
    {"device_mouse_y", F_DeviceMouseY, 1},
    {"device_mouse_raw_x", F_MouseRawX, 1},
    {"device_mouse_raw_y", F_MouseRawY, 1},
    {"device_mouse_x_to_gui", F_MouseXToGui, 1},
    {"device_mouse_y_to_gui", F_MouseYToGui, 1},
    {"device_get_tilt_x", F_TiltX, 0},
    {"device_get_tilt_y", F_TiltY, 0},
    {"device_get_tilt_z", F_TiltZ, 0},
    {"device_is_keypad_open", F_KeypadOpen, 0},
    {"os_is_paused", F_IsPaused, 0},
    {"window_has_focus", F_One, 0},
    {"base64_encode", F_Base64Encode, 1},
    {"base64_decode", F_Base64Decode, 1},
    {"md5_string_unicode", F_Md5Unicode, 1},
    {"md5_string_utf8", F_Md5Utf8, 1},
    {"md5_file", F_Md5File, 1},
    {"sha1_string_unicode", F_Sha1Unicode, 1},
    {"sha1_string_utf8", F_Sha1Utf8, 1},
    {"sha1_file", F_Sha1File, 1},
    {"os_is_network_connected", F_IsNetworkConnected, 0},
    {"os_powersave_enable", F_PowersaveEnable, 1},
    {"os_lock_orientation", F_LockOrientation, 1},
    {"analytics_event", F_AnalyticsEvent, 1},
    {"analytics_event_ext", F_AnalyticsEventExt, -1},
    {"tsk_release_mode", F_ReleaseMode, 1},
    {"application_surface_draw_enable", F_SurfaceDrawEnable, 1},
    {"application_get_position", F_GetPosition, 0},
    {"application_surface_enable", F_SurfaceEnable, 1},
    {"application_surface_is_enabled", F_SurfaceIsEnabled, 0},
    {"extension_stubfunc_real", PlatformStub_Zero, 0},
    {"extension_stubfunc_string", F_EmptyString, 0},
};

// Last of the family's own names, next to the other platforms' names.
const Row kInputPlaybackRows[] = {
    {"nimbo_record_input_playback", F_RecordInputPlayback, 1},
    {"nimbo_save_input_playback", F_SaveInputPlayback, 1},
    {"nimbo_input_playback", F_InputPlayback, 1},
};

// The array length is deduced from the table, so a row can be added without a separate count to
// keep in step.
template <size_t N>
void RegisterRows(const Row (&rows)[N]) {
    for (const Row& row : rows) Builtin_Register(row.name, row.handler, row.argumentCount);
}

}  // namespace

// Registers all the built-ins of this family in a fixed sequence. The playback rows come directly
// before the stubs, which is the placement their table relies on.
void InitHobbFunctions() {
    Platform_RegisterFunctions();
    RegisterRows(kRows);
    RegisterRows(kInputPlaybackRows);
    PlatformStubs_Register();
    JS_RegisterRuntimeBuiltins();
}

// Ignores the test override, so Hobb_GetPlatform always reports Linux to scripts;
// OS_GetPlatformType is the one that honours it.
int Hobb_GetPlatform() {
    return kPlatformTypeLinux;
}

namespace {
// Any negative value means no override. 0 is a valid platform type to set, which is why it cannot
// serve as the empty mark.
double g_PlatformTypeForTests = -1;
}  // namespace

double OS_GetPlatformType() {
    return g_PlatformTypeForTests >= 0 ? g_PlatformTypeForTests : kPlatformTypeLinux;
}

void OS_SetPlatformTypeForTests(double type) {
    g_PlatformTypeForTests = type;
}

// Only records the request; the paused state changes at the next PauseEvent_Update, so scripts do
// not see it flip halfway between two updates.
void PauseEvent_Register() {
    g_PauseRegistered = true;
}

// Moves the pause state on by one step. A registration makes the game paused until the first
// update that finds no new one: register once, and the next update pauses while the one after
// resumes. To stay paused, the event must be registered again before each update.
void PauseEvent_Update() {
    // The poll runs first, so a registration made during it already counts in this update.
    Platform_PollPauseEvent();
    if (g_PauseRegistered) {
        DebugConsole().Output("Pause event has been registered for this frame\n");
        g_Paused = true;
        g_PauseRegistered = false;
    } else if (g_Paused) {
        DebugConsole().Output("Pause event has been unregistered\n");
        g_Paused = false;
    }
}

bool PauseEvent_IsPaused() {
    return g_Paused;
}

bool PauseEvent_IsRegistered() {
    return g_PauseRegistered;
}

// Drops the pending request as well as the state; otherwise the next update would pause again.
void PauseEvent_Reset() {
    g_PauseRegistered = false;
    g_Paused = false;
}

void Hobb_EventHook() {
    Platform_ServicesInit();
}

void Hobb_Shutdown() {
    Platform_ServicesShutdown();
}

void Display_WindowToGUI(float x, float y, float* gui_x, float* gui_y) {
    // The point is a row vector with z = 0 and w = 1, so row 3 holds the translation. With a scale
    // of 0.5 and m[3][0] = -10, and no mixing of axes, x = 100 becomes 40.
    const auto& m = g_GuiInverseMatrix.m;
    *gui_x = x * m[0][0] + y * m[1][0] + m[3][0];
    *gui_y = x * m[0][1] + y * m[1][1] + m[3][1];
}

// Splits the downloaded bytes at the offset into a description and a text, and stores them with
// the id and status in a new map whose id goes to the caller. The text is filed by status: below 0
// under "errorString", exactly 0 under "resultString". Above 0 it appears under neither key,
// though the description is still given.
int32_t CloudFuncAsync(const CloudRequestResult& request, int32_t* async_map) {
    // A null buffer or a negative count becomes 0 bytes, so the lengths derived below cannot be
    // negative.
    const int32_t received = request.bytes && request.received > 0 ? request.received : 0;
    // The offset is held within 0 to the received count: for 10 bytes, an offset of 4 gives a
    // description of 4 and a text of 6, while 15 is cut to 10 and leaves the text empty.
    const int32_t split = request.split < 0 ? 0 : (request.split > received ? received : request.split);
    const char* bytes = reinterpret_cast<const char*>(request.bytes);
    // The received bytes need not end in a zero byte: print them by their length.
    Console_Printf("CloudFuncAsync. nDownloadBufferSize: %d. nDownloadOffset: %d. Buffer: %.*s.\n", received,
                   split, received, received ? bytes : "");
    // Both strings are built with explicit lengths, so zero bytes do not end the copy early,
    // though the map receives them as C strings. They must outlive the map call below, which is
    // given pointers into them.
    const std::string description(bytes ? bytes : "", static_cast<size_t>(split));
    const std::string text(bytes ? bytes + split : "", static_cast<size_t>(received - split));
    const bool failed = request.status < 0;
    *async_map = DsMap_CreateWithPairs(5, "id", static_cast<double>(request.id), nullptr, "errorString", 0.0,
                                       failed ? text.c_str() : nullptr, "resultString", 0.0,
                                       request.status == 0 ? text.c_str() : nullptr, "status",
                                       static_cast<double>(request.status), nullptr, "description", 0.0,
                                       failed ? nullptr : description.c_str());
    return 67;
}
