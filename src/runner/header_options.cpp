/*
 * Turns the header and options chunks into g_GameHeader, g_GameOptions and a few separate globals.
 * The header is read twice: Header_PrePass takes the names, window and generation, and Header_Read
 * later takes the speed, the last ids and the room order. BytecodeVersion, taken from the header's
 * second byte, decides which later fields exist, so it must be set before the options are read.
 * Options_SetDefaults has to run before Options_Read, which leaves some settings untouched.
 */
#include "runner/header_options.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "core/array.h"
#include "core/console.h"
#include "core/path_text.h"
#include "core/runner_options.h"
#include "core/runtime_error.h"
#include "core/save_area.h"
#include "core/timing.h"
#include "core/variable_names.h"
#include "draw/draw_state.h"
#include "room/room_list.h"
#include "runner/startup.h"

namespace {

// Gives the empty string for null, since neither std::string nor strcmp accepts a null pointer.
const char* Text(const char* text) {
    return text ? text : "";
}

// Words 15 to 17, from version 8 on; "-inawindow" never starts fullscreen.
void ReadWindow(ChunkReader& r) {
    if (BytecodeVersion < 8) return;
    // Word 15 starts at byte 15 * 4 = 60, so the three words end at 72, where the game speed
    // begins.
    r.Seek(60);
    const int32_t width = r.I32();
    const int32_t height = r.I32();
    uint32_t flags = r.U32();
    // The globals are written after all three words have been read; a short header leaves them
    // unchanged.
    if (!r.Ok()) return;
    if (RunnerOptions.inAWindow) flags &= ~kWindowFlagFullscreen;
    g_WindowWidthFromHeader = width;
    g_WindowHeightFromHeader = height;
    g_WindowFlags = flags;
}

// Word 18, after the window words; a header without a usable speed keeps the default.
float ReadGameSpeed(ChunkReader& r) {
    if (BytecodeVersion < 8) return kDefaultGameSpeed;
    r.Seek(72);
    const float speed = r.F32();
    // Infinity, NaN and speeds below 1 give the default: 0.5 is replaced, 1.0 is kept.
    return r.Ok() && std::isfinite(speed) && speed >= 1.0f ? speed : kDefaultGameSpeed;
}

// Ends a run of reads with a single check and copies the reader's message out if the caller wants
// one.
bool Finish(const ChunkReader& r, std::string* error) {
    if (r.Ok()) return true;
    if (error) *error = r.Error();
    return false;
}

}  // namespace

bool Header_PrePass(const GameDataImage& image, const GameDataChunk& chunk, std::string* error) {
    ReleaseConsole().Output("Get Header Information\n");
    ChunkReader r(image, chunk);
    g_GameHeader.debuggerDisabled = r.U8() != 0;
    BytecodeVersion = r.U8();
    r.Skip(2);
    g_GameHeader.gameName = Text(r.String("game name"));
    const char* config = r.String("configuration name");
    g_GameHeader.configName = config ? config : "Default";
    // These eight bytes, at 12 to 19, are the last instance and tile ids, which Header_Read takes.
    r.Skip(8);
    g_GameHeader.gameId = r.U32();
    for (uint8_t& b : g_GameHeader.guid) b = r.U8();
    // A header without a project name gets the empty one.
    g_GameHeader.projectName = Text(r.String("project name"));
    const uint32_t major = r.U32();
    if (BytecodeVersion >= 10) {
        r.Seek(100);
        g_GameHeader.displayName = Text(r.String("display name"));
        Game_SetDisplayName(g_GameHeader.displayName.c_str());
    }
    // The version limits rise along with the offsets, so each field present starts where the one
    // before it ended, and no further seek is needed after 100.
    if (BytecodeVersion >= 11) g_GameHeader.value104 = r.U64();
    g_GameHeader.value112 = BytecodeVersion >= 12 ? static_cast<int64_t>(r.U64()) : -1;
    if (BytecodeVersion >= 13) g_GameHeader.value120 = r.U32();
    if (BytecodeVersion >= 14) g_GameHeader.debuggerPort = r.U32();
    ReadWindow(r);
    if (!Finish(r, error)) return false;
    if (BytecodeVersion >= 8) {
        g_GameHeader.applicationSurfaceWidth = g_WindowWidthFromHeader;
        g_GameHeader.applicationSurfaceHeight = g_WindowHeightFromHeader;
    }
    NewChunkLayout = BytecodeVersion > 14;
    // The registration picks argument forms by the generation, so it is known before it runs.
    const bool older = std::memcmp(chunk.tag, "GEN7", 4) == 0 || std::memcmp(chunk.tag, "GENL", 4) == 0;
    // "GEN8" gives 800, the two older tags 700.
    g_GameHeader.headerFormat = older ? 700 : 800;
    ReleaseConsole().Output("InitTSKFunctions\n");
    // Major version 1 leaves layer mode off, 2 turns it on. It must be set before
    // InitTSKFunctions.
    GameDataV2 = major > 1;
    InitTSKFunctions();
    return true;
}

bool Header_Read(const GameDataImage& image, const GameDataChunk& chunk, std::string* error) {
    ChunkReader r(image, chunk);
    r.Skip(1);
    BytecodeVersion = r.U8();
    r.Seek(12);
    const int32_t last_instance = r.I32();
    const int32_t last_tile = r.I32();
    g_GameHeader.gameId = r.U32();
    for (uint8_t& b : g_GameHeader.guid) b = r.U8();
    ReadWindow(r);
    g_GameHeader.gameSpeed = ReadGameSpeed(r);
    // The timer, the ids and the room order wait for this check, so a header cut short does not
    // reach them.
    if (!Finish(r, error)) return false;
    // Layer mode runs at the frame timer's rate, so every frame waits for its share of a second.
    if (GameDataV2) GameTimer.SetFPS(g_GameHeader.gameSpeed);
    Room_SetLastInstanceID(last_instance);
    Room_SetLastTileID(last_tile);
    return Room_LoadOrder(image, chunk, error);
}

// Also drops the extra options of the previous pass. The sleep margin and the error display come
// from RunnerOptions, so the command line must have been parsed first.
void Options_SetDefaults() {
    Options_FreeExtras();
    GameOptions& o = g_GameOptions;
    // Flags 23 to 25 keep what they had: they are off at program start and never reset.
    const bool kept[3] = {o.flags[23], o.flags[24], o.flags[25]};
    for (bool& flag : o.flags) flag = false;
    for (int on : {4, 9, 10, 11, 12, 13, 14, 16, 18}) o.flags[on] = true;
    o.flags[23] = kept[0];
    o.flags[24] = kept[1];
    o.flags[25] = kept[2];
    o.numberAfterFlag4 = 100;
    o.windowColour = 0xFFFFFFu;
    o.number14 = o.number21 = o.number36 = o.number40 = 0;
    o.text52 = nullptr;
    o.nonZeroFlag = 255;
    // -sleepmargin gives the margin until the options chunk names one.
    o.sleepMarginMs = RunnerOptions.sleepMargin;
    o.drawColour = 0xFF000000u;
    o.versionMajor = o.versionMinor = 0;
    g_ErrorsAreFatal = false;
    CollisionCompatibilityMode = false;
    UnrestrictedFileAccess = false;
    g_ArrayCopyOnWrite = true;
    g_ShowErrors = !RunnerOptions.noErrors;
}

// The two lists run in parallel, a name and its value sharing one index, so they must be emptied
// together.
void Options_FreeExtras() {
    g_GameOptions.extraNames.clear();
    g_GameOptions.extraValues.clear();
}

bool Options_Read(const GameDataImage& image, const GameDataChunk& chunk, std::string* error) {
    GameOptions& o = g_GameOptions;
    ChunkReader r(image, chunk);
    const int32_t first = r.I32();
    uint32_t extras_at = 0;
    if (!r.Ok()) return Finish(r, error);
    // The sign of the first word tells the two layouts apart. A negative one opens the packed
    // layout with its flags in 64 bits; otherwise the chunk is a row of whole words, and this word
    // is already flag 0.
    if (first < 0) {
        // The answer is false either way, but text is set only if the read failed. A version other
        // than 2 leaves the error empty, which Dispatch accepts.
        if (r.I32() != 2) return Finish(r, error) && false;
        const uint64_t flags = r.U64();
        o.numberAfterFlag4 = r.I32();
        const int32_t colour = r.I32();
        r.Seek(36);
        o.number36 = r.I32();
        o.number40 = r.I32();
        r.Seek(52);
        o.text52 = r.String("option text");
        o.nonZeroFlag = r.I32();
        if (!r.Ok()) return Finish(r, error);
        for (int n = 0; n < 26; ++n) {
            // Bit 21 goes to g_ErrorsAreFatal instead. Flags of 0x200010 have bits 4 and 21 set:
            // flags[4] and g_ErrorsAreFatal become true, and flags[21] is not written.
            if (n == 21 || (n == 23 && BytecodeVersion <= 4)) continue;
            o.flags[n] = (flags >> n) & 1;
        }
        o.windowColour = static_cast<uint32_t>(colour);
        g_ErrorsAreFatal = (flags >> 21) & 1;
        CollisionCompatibilityMode = (flags >> 27) & 1;
        UnrestrictedFileAccess = (flags >> 28) & 1;
        g_ArrayCopyOnWrite = (flags >> 29) & 1;
        extras_at = 60;
    } else {
        uint32_t w[36];
        w[0] = static_cast<uint32_t>(first);
        // Word 35, the last one read, is the extra option count at byte 140; it is read again
        // after the seek below.
        for (int i = 1; i < 36; ++i) w[i] = r.U32();
        if (!r.Ok()) return Finish(r, error);
        // Word -> flag number; the numbers and the rest are placed below.
        static constexpr int kFlagWords[][2] = {{0, 0},   {1, 1},   {2, 2},   {3, 3},   {4, 4},
                                                {6, 5},   {7, 6},   {13, 8},  {15, 9},  {16, 10},
                                                {17, 11}, {18, 12}, {19, 13}, {20, 14}, {22, 15},
                                                {23, 16}, {27, 17}, {29, 18}, {31, 20}, {33, 22}};
        // The pair {6, 5} makes word 6 set flags[5]; any value but zero counts as on.
        for (const auto& [word, flag] : kFlagWords) o.flags[flag] = w[word] != 0;
        if (BytecodeVersion > 4) o.flags[23] = w[34] != 0;
        o.flags[24] = o.flags[25] = false;
        o.numberAfterFlag4 = static_cast<int32_t>(w[5]);
        o.windowColour = w[8];
        o.number14 = static_cast<int32_t>(w[14]);
        o.number21 = static_cast<int32_t>(w[21]);
        // The word was read as a plain number, so its offset is looked up here. Zero means no text
        // and is not an error.
        o.text52 = w[26] ? image.String(w[26]) : nullptr;
        if (w[26] && !o.text52) {
            // Moves the reader back to word 26, at byte 104, before the failure is recorded.
            r.Seek(26 * 4);
            r.Fail("option text (string offset outside the file)");
            return Finish(r, error);
        }
        o.nonZeroFlag = static_cast<int32_t>(w[28]);
        g_ErrorsAreFatal = w[32] != 0;
        extras_at = 140;
    }
    if (RunnerOptions.inAWindow) o.flags[kOptionFlagFullscreen] = false;

    r.Seek(extras_at);
    const uint32_t count = r.Count(8, "extra option count");
    // Pairs are collected first and applied once all have been read, so a damaged list changes
    // none of the extra options.
    std::vector<const char*> names, values;
    for (uint32_t i = 0; r.Ok() && i < count; ++i) {
        names.push_back(r.String("extra option name"));
        values.push_back(r.String("extra option value"));
    }
    if (!r.Ok()) return Finish(r, error);
    // The two settings of the runner first; they are not kept with the others.
    for (uint32_t i = 0; i < count; ++i) {
        const char* name = Text(names[i]);
        const char* value = Text(values[i]);
        // The margin is read as decimal, so "12ms" gives 12. The colour takes its base from the
        // prefix, so "0xFF" gives 255. If a name occurs twice, the later value wins.
        if (std::strcmp(name, "@@SleepMargin") == 0)
            o.sleepMarginMs = static_cast<int32_t>(std::strtol(value, nullptr, 10));
        else if (std::strcmp(name, "@@DrawColour") == 0)
            g_DrawColour = g_DefaultDrawColour = o.drawColour =
                static_cast<uint32_t>(std::strtoul(value, nullptr, 0));
    }
    Options_FreeExtras();
    for (uint32_t i = 0; i < count; ++i) {
        const char* name = Text(names[i]);
        const char* value = Text(values[i]);
        if (std::strcmp(name, "@@SleepMargin") == 0 || std::strcmp(name, "@@DrawColour") == 0) continue;
        o.extraNames.emplace_back(name);
        o.extraValues.emplace_back(value);
        // The version numbers are parsed and also stay in the lists as ordinary extras.
        if (std::strcmp(name, "VersionMajor") == 0)
            o.versionMajor = static_cast<int32_t>(std::strtol(value, nullptr, 10));
        if (std::strcmp(name, "VersionMinor") == 0)
            o.versionMinor = static_cast<int32_t>(std::strtol(value, nullptr, 10));
    }
    return true;
}
