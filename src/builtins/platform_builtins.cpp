/*
 * Answers script calls with data from the Linux desktop: OpenGL strings, matching files, the
 * window handle and mouse state. Platform_FindFiles maps two patterns to real paths and sends each
 * through GlobInto, which converts the names with ToUtf8 and appends them to the caller's list.
 * One iconv descriptor is opened per search and serves both passes. The mouse handlers only unpack
 * their arguments and pass them on to the window and interaction code.
 */
#include "builtins/platform_builtins.h"

#include <glob.h>
#include <iconv.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "builtins/file_builtins.h"
#include "builtins/interaction_builtins.h"
#include "core/arg_access.h"
#include "core/console.h"
#include "core/rvalue.h"
#include "core/save_area.h"
#include "data/ds_lock.h"
#include "data/ds_map.h"
#include "data/ds_services.h"
#include "gfx/gl_info.h"
#include "platform/linux_window.h"
#include "room/window_mapping.h"

namespace {

// The character set after the '.' of LANG, without a "@modifier"; UTF-8 when LANG is unset.
std::string LocaleCharset() {
    const char* lang = std::getenv("LANG");
    if (!lang) return "UTF-8";
    const char* dot = std::strchr(lang, '.');
    if (!dot) return "UTF-8";
    std::string charset(dot + 1);
    size_t at = charset.find('@');
    if (at != std::string::npos) charset.resize(at);
    // A LANG such as "en_US." leaves nothing after the dot, and iconv_open needs a real name, so
    // UTF-8 stands in.
    return charset.empty() ? "UTF-8" : charset;
}

// Converts with `cd` into UTF-8; false for a byte sequence the character set does not have.
bool ToUtf8(iconv_t cd, const char* name, std::vector<char>* out) {
    size_t in_left = std::strlen(name);
    // No character set needs more than 4 bytes of UTF-8 per input byte.
    out->assign(in_left * 4 + 1, '\0');
    char* in = const_cast<char*>(name);
    char* at = out->data();
    // One byte is held back for the terminator: a 3-byte name gets a 13-byte buffer, of which
    // iconv may fill 12.
    size_t out_left = out->size() - 1;
    // The descriptor is reused for name after name, so any shift state left by the previous one,
    // perhaps a failed conversion, is cleared first.
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    if (iconv(cd, &in, &in_left, &at, &out_left) == static_cast<size_t>(-1)) return false;
    // A stateful character set may still hold output back; this call flushes it before the
    // terminator is written.
    if (iconv(cd, nullptr, nullptr, &at, &out_left) == static_cast<size_t>(-1)) return false;
    *at = '\0';
    return true;
}

void GlobInto(FileFindList* list, const char* pattern, iconv_t cd) {
    glob_t found;
    // No match also gives a nonzero result, so an empty search adds nothing and is not reported as
    // an error.
    if (glob(pattern, 0, nullptr, &found) != 0) {
        globfree(&found);
        return;
    }
    std::vector<char> converted;
    for (size_t i = 0; i < found.gl_pathc; ++i) {
        const char* path = found.gl_pathv[i];
        const char* slash = std::strrchr(path, '/');
        const char* name = slash ? slash + 1 : path;
        // Without a usable descriptor, or when the bytes do not convert, the name goes in
        // unconverted, so a match is not lost over its encoding.
        if (cd != reinterpret_cast<iconv_t>(-1) && ToUtf8(cd, name, &converted))
            FileFind_AddName(list, converted.data());
        else
            FileFind_AddName(list, name);
    }
    globfree(&found);
}

}  // namespace

int Platform_AddOSInfo() {
    DsLockScope lock;
    int id = DsMap_Create();
    CDS_Map* map = DsMap_Get(id);
    if (!map) return id;
    static const struct {
        const char* key;
        GLInfoString which;
    } kStrings[] = {{"gl_vendor_string", GLInfoString::Vendor},
                    {"gl_renderer_string", GLInfoString::Renderer},
                    {"gl_version_string", GLInfoString::Version}};
    char text[2048];
    for (const auto& entry : kStrings) {
        // The precision caps the text at 2047 bytes, which with the terminator exactly fills the
        // buffer.
        std::snprintf(text, sizeof text, "%.*s", 2047, Graphics_GetGLInfoString(entry.which));
        map->AddStringKey(entry.key, text, 0.0);
    }
    return id;
}

void Platform_FindFiles(FileFindList* list, const char* bundle_pattern, const char* save_pattern) {
    if (!list) return;
    // An unknown character set gives (iconv_t)-1 here; the search still runs, with names left as
    // they are on disk.
    iconv_t cd = iconv_open("UTF-8", LocaleCharset().c_str());
    char path[LoadSave_PathBufferSize];
    if (LoadSave_GetBundleFilePath(path, bundle_pattern) == 0) GlobInto(list, path, cd);
    // Without a save area (no HOME) the mapped pattern would be relative to the working folder.
    if (Platform_GetSavePrePend()[0] && LoadSave_GetSaveFilePath(path, save_pattern) == 0 && path[0])
        GlobInto(list, path, cd);
    if (cd != reinterpret_cast<iconv_t>(-1)) iconv_close(cd);
}

void F_WindowHandle(RValue& result, CInstance*, CInstance*, int, RValue*) {
    unsigned long window = Window_GetGameWindow();
    Console_Printf("Window is %lu\n", window);
    RValue_Free(&result);
    // The X window id is an integer, so it is widened to pointer size before it becomes the
    // pointer value.
    result.ptr = reinterpret_cast<void*>(static_cast<uintptr_t>(window));
    result.flags = 0;
    result.kind = kValuePtr;
}

void F_WindowDevice(RValue&, CInstance*, CInstance*, int, RValue*) {}
void F_ClipboardHasText(RValue&, CInstance*, CInstance*, int, RValue*) {}
void F_ClipboardGetText(RValue&, CInstance*, CInstance*, int, RValue*) {}
void F_ClipboardSetText(RValue&, CInstance*, CInstance*, int, RValue*) {}

void F_DeviceMouseCheckButton(RValue& result, CInstance* self, CInstance* other, int, RValue* args) {
    // Scripts pass (device, button) while the shared mouse code takes the button first, so the two
    // arguments change places here.
    Mouse_CheckButton(result, self, other, Arg_GetInt32(args, 1), Arg_GetInt32(args, 0));
}

void F_DeviceMouseCheckButtonPressed(RValue& result, CInstance* self, CInstance* other, int, RValue* args) {
    Mouse_CheckButtonPressed(result, self, other, Arg_GetInt32(args, 1), Arg_GetInt32(args, 0));
}

void F_DeviceMouseCheckButtonReleased(RValue& result, CInstance* self, CInstance* other, int, RValue* args) {
    Mouse_CheckButtonReleased(result, self, other, Arg_GetInt32(args, 1), Arg_GetInt32(args, 0));
}

void F_DeviceMouseX(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    int device = Arg_GetInt32(args, 0);
    result = RValue_Real(Window_GetMouseRoomX(device));
}

void F_DeviceMouseY(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    int device = Arg_GetInt32(args, 0);
    result = RValue_Real(Window_GetMouseRoomY(device));
}
