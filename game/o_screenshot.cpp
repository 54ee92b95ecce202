// oScreenshot: P saves the screen as a PNG, G starts a GIF recording of the application surface
// and, pressed again, saves it. Without a save dialog (the Linux runner) the files get time-stamped
// names in the save area; a recording ends itself at a frame and a size limit, so one the player
// forgets neither grows without end nor is lost.
#include <cstdint>
#include <cstdio>
#include <string>

#include "builtins/misc_builtins.h"
#include "core/console.h"
#include "core/save_area.h"
#include "game/game_code.h"
#include "game/game_functions.h"
#include "gfx/gif_writer.h"

namespace game {

namespace {

constexpr double kIdle = -4;
constexpr double kLinux = 6;
constexpr double kFrameDelay = 2;
// 20 seconds at 60 steps a second.
constexpr int32_t kMaxFrames = 1200;
constexpr int64_t kMaxEncodedBytes = int64_t{32} << 20;
// Past this many files of one second the name search gives up rather than loop on.
constexpr int kMaxSameSecond = 9999;

bool FileExists(CInstance* self, const std::string& name) {
    const Value text = Text(name.c_str());
    return CallBuiltin(self, self, "file_exists", text.v).Bool();
}

// "Vespertune-YYYYMMDD-HHMMSS<extension>" from the local time, "-2", "-3" ... before the extension
// when that file exists; "" when every suffix is taken.
std::string StampedName(CInstance* self, const char* extension) {
    const Value now = CallBuiltin(self, self, "date_current_datetime");
    int parts[6];
    const char* getters[6] = {"date_get_year", "date_get_month",  "date_get_day",
                              "date_get_hour", "date_get_minute", "date_get_second"};
    for (int i = 0; i < 6; ++i)
        parts[i] = static_cast<int>(CallBuiltin(self, self, getters[i], now.v).Real());
    char stem[48];
    std::snprintf(stem, sizeof stem, "Vespertune-%04d%02d%02d-%02d%02d%02d", parts[0], parts[1], parts[2],
                  parts[3], parts[4], parts[5]);
    std::string name = std::string(stem) + extension;
    for (int n = 2; FileExists(self, name); ++n) {
        if (n > kMaxSameSecond) return "";
        name = std::string(stem) + "-" + std::to_string(n) + extension;
    }
    return name;
}

// The dialog's answer; where the platform has no dialog, a fresh time-stamped name. "" is the
// user's cancel.
std::string SaveName(CInstance* self, const char* filter, const char* extension) {
    const Value pattern = Text(filter), none = Text("");
    const Value chosen = Call(self, self, g_fn_get_save_filename, pattern.v, none.v);
    const char* text = chosen.v.Kind() == kValueString ? RValue_StringText(&chosen.v) : "";
    if (text && *text) return text;
    if (ReadBuiltin(self, g_var_os_type).Real() != kLinux) return "";
    const std::string name = StampedName(self, extension);
    if (name.empty()) DebugConsole().Output("No free file name is left for this second; nothing was saved\n");
    return name;
}

// Where the file lands, for the player to find it (the save area's own spelling of the name).
std::string SavedPath(const std::string& name) {
    char path[LoadSave_PathBufferSize];
    return LoadSave_GetSaveFilePath(path, name.c_str()) == 0 ? path : name;
}

// The GIF writer fails quietly: a save that left no file is told once. False then.
bool ReportIfMissing(CInstance* self, const std::string& name) {
    if (FileExists(self, name)) return true;
    DebugConsole().Output("The recording could not be saved as %s\n", SavedPath(name).c_str());
    return false;
}

// Finishes the recording as G does; `limit` names the bound that ended it, or is null.
void FinishRecording(CInstance* self, const char* limit) {
    const Value gif = Read(self, g_var_gif);
    const std::string name = SaveName(self, "*.gif", ".gif");
    const Value file = Text(name.c_str());
    Call(self, self, g_fn_gif_save, gif.v, file.v);
    WriteReal(self, g_var_gif, kIdle);
    if (name.empty() || !ReportIfMissing(self, name)) return;
    if (limit)
        DebugConsole().Output("The recording reached its limit of %s and was saved as %s\n", limit,
                              SavedPath(name).c_str());
}

}  // namespace

void tsk_Object_oScreenshot_Create_0(CInstance* self, CInstance*) {
    EventFrame frame("tsk_Object_oScreenshot_Create_0", self);
    frame.Line(0);
    WriteReal(self, g_var_gif, kIdle);
}

void tsk_Object_oScreenshot_Step_0(CInstance* self, CInstance*) {
    EventFrame frame("tsk_Object_oScreenshot_Step_0", self);
    frame.Line(0);
    const Value gif = Read(self, g_var_gif);
    if (gif.Real() == kIdle) return;
    frame.Line(1);
    const Value surface = ReadBuiltin(self, g_var_application_surface);
    Call(self, self, g_fn_gif_add_surface, gif.v, surface.v, Num(kFrameDelay));
    int32_t frames = 0;
    int64_t bytes = 0;
    if (!GifWriter_GetProgress(static_cast<int32_t>(gif.Real()), &frames, &bytes)) return;
    if (frames >= kMaxFrames)
        FinishRecording(self, "1200 frames");
    else if (bytes >= kMaxEncodedBytes)
        FinishRecording(self, "32 MiB");
}

void tsk_Object_oScreenshot_KeyPress_80(CInstance* self, CInstance*) {
    EventFrame frame("tsk_Object_oScreenshot_KeyPress_80", self);
    frame.Line(0);
    const std::string name = SaveName(self, "*.png", ".png");
    if (name.empty()) return;
    frame.Line(1);
    const Value file = Text(name.c_str());
    // A failed write is told by the save layer itself ("Failed to write file ...").
    Call(self, self, g_fn_screen_save, file.v);
}

void tsk_Object_oScreenshot_KeyPress_71(CInstance* self, CInstance*) {
    EventFrame frame("tsk_Object_oScreenshot_KeyPress_71", self);
    frame.Line(0);
    if (Read(self, g_var_gif).Real() == kIdle) {
        frame.Line(1);
        const Value width = ReadBuiltin(self, g_var_room_width);
        const Value height = ReadBuiltin(self, g_var_room_height);
        const Value gif = Call(self, self, g_fn_gif_open, width.v, height.v);
        if (gif.Real() < 0) {
            DebugConsole().Output("A recording of %gx%g could not be started\n", width.Real(), height.Real());
            return;
        }
        Write(self, g_var_gif, gif.v);
        return;
    }
    frame.Line(3);
    FinishRecording(self, nullptr);
}

void tsk_Object_oScreenshot_PreCreate_0(CInstance* self, CInstance* other) {
    EventFrame frame("tsk_Object_oScreenshot_PreCreate_0", self);
    Perform_Event_Inherited(self, other);
}

}  // namespace game
