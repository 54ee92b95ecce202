/*
 * Writes the running game to a buffer or file and brings it back in two phases. Game_WriteState
 * fixes the order of the items, and ReadRunGlobals and ReadState must read them in that same
 * order. Game_Load and Game_LoadFromBuffer only queue a load in g_queued; Game_RunQueuedLoad later
 * reads it into a PendingState and calls Apply once every part has been read. A state refused
 * halfway is dropped together with its rooms and captions, and the running rooms and instances
 * stay in place. The F_ functions are the script entries and turn the outcome into 1 or 0.
 */
#include "run/saved_game.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/arg_access.h"
#include "core/buffer.h"
#include "core/console.h"
#include "core/game_header.h"
#include "core/game_state.h"
#include "core/memory_manager.h"
#include "core/runtime_error.h"
#include "core/save_area.h"
#include "core/value_serialise.h"
#include "data/buffer_table.h"
#include "draw/draw_state.h"
#include "input/virtual_keys.h"
#include "room/camera_manager.h"
#include "room/layer_manager.h"
#include "room/room.h"
#include "room/room_list.h"
#include "room/view_camera.h"
#include "run/collision_index.h"
#include "run/game_commands.h"
#include "run/instance.h"
#include "run/object.h"
#include "run/room_flow.h"
#include "run/run_frame.h"

namespace {

// The starting size of the buffer Game_Save writes to, 128 KiB; it is created as a growing buffer,
// so this is no limit on a save.
constexpr int32_t kSaveBufferSize = 131072;

// At most one load waits: a file the load owns, or a script's buffer held until the load runs.
struct QueuedLoad {
    // The buffer to read; null means nothing is queued. It points either at `owned` or at the held
    // script buffer and is not freed through this field.
    IBuffer* buffer = nullptr;
    std::unique_ptr<IBuffer> owned;
    // The script buffer's id, or -1 when none is held. 0 counts as an id, hence the `>= 0` test on
    // release.
    int32_t heldId = -1;
};
QueuedLoad g_queued;

// Works for both kinds of load and for an empty one, and leaves the slot empty. Resetting heldId
// keeps a second call from giving up the same hold twice.
void ReleaseQueued(QueuedLoad* load) {
    load->owned.reset();
    if (load->heldId >= 0) Buffer_Release(load->heldId);
    load->heldId = -1;
    load->buffer = nullptr;
}

// Collects the outcome of all writes in one flag, so that Game_WriteState can list its items
// without testing each one.
class Writer {
public:
    explicit Writer(IBuffer* buffer) : buffer_(buffer) {}
    void S32(int32_t v) { Put(kBufferS32, v); }
    void Flag(bool v) { Put(kBufferS32, v ? 1 : 0); }
    void F64(double v) { Put(kBufferF64, v); }
    void Text(const RefString* caption) {
        const char* text = caption && caption->m_text ? caption->m_text : "";
        // The write stands to the left of && so that it still runs after an earlier failure. ok_
        // can fall to false but does not come back.
        ok_ = buffer_->WriteString(text) == 0 && ok_;
    }
    void Section(bool written) { ok_ = written && ok_; }
    bool Ok() const { return ok_; }

private:
    // A double holds each int32_t exactly, so integers and reals can share this path.
    void Put(int32_t type, double v) { ok_ = buffer_->Write(type, RValue_Real(v)) == 0 && ok_; }
    IBuffer* buffer_;
    bool ok_ = true;
};

// Typed reads that name the item they were reading when the state turns out cut or damaged.
class Reader {
public:
    Reader(IBuffer* buffer, std::string* error) : buffer_(buffer), error_(error) {}
    bool S32(const char* item, int32_t* out) {
        RValue value = RValue_Real(0);
        if (buffer_->Read(kBufferS32, &value) != 0) return Fail(item, "cut short");
        *out = value.v32;
        return true;
    }
    bool Flag(const char* item, bool* out) {
        int32_t value = 0;
        if (!S32(item, &value)) return false;
        *out = value != 0;
        return true;
    }
    bool F64(const char* item, double* out) {
        RValue value = RValue_Real(0);
        if (buffer_->Read(kBufferF64, &value) != 0) return Fail(item, "cut short");
        *out = value.real;
        return true;
    }
    // The caption as a string value whose reference the caller takes.
    bool Text(const char* item, RValue* out) {
        // The search for the closing zero stays within the bytes left: with size 100 and position
        // 90 it looks at 10 bytes. Text without a terminator is refused before Read gets to it.
        const int64_t left = int64_t{buffer_->size} - buffer_->position;
        if (left <= 0 || !std::memchr(buffer_->data + buffer_->position, 0, static_cast<size_t>(left)))
            return Fail(item, "text without terminator");
        *out = RValue_Real(0);
        if (buffer_->Read(kBufferString, out) != 0 || out->Kind() != kValueString)
            return Fail(item, "cut short");
        return true;
    }
    // Returns false so that a reader can report and leave in one statement. The offset is the
    // buffer's current position, which callers may first set back to the start of a section.
    bool Fail(const char* item, const char* what) {
        char text[200];
        std::snprintf(text, sizeof text, "%s: %s at offset 0x%x", item, what, static_cast<unsigned>(at()));
        *error_ = text;
        return false;
    }
    int32_t at() const { return buffer_->position; }

private:
    IBuffer* buffer_;
    std::string* error_;
};

// Items 2 to 18 of the state, read but not yet applied.
struct RunGlobals {
    int32_t gameId = 0;
    int32_t roomIndex = -1;
    int32_t requestedRoom = kRoomNone;
    int32_t transitionKind = 0;
    int32_t score = 0;
    bool showScore = false;
    bool showScoreSetByScript = false;
    // Captions start undefined so that the destructor of PendingState can free them even when
    // reading stopped before them.
    RValue captionScore = RValue_Undefined();
    int32_t lives = 0;
    bool showLives = false;
    RValue captionLives = RValue_Undefined();
    double health = 0;
    bool showHealth = false;
    RValue captionHealth = RValue_Undefined();
    int32_t cursorSprite = -1;
    int32_t stepCounter = 0;
    bool drawEnabled = true;
};

// Takes the read text's record in place of the caption's.
void TakeCaption(RefString** caption, RValue* text) {
    RefString* old = *caption;
    *caption = text->Kind() == kValueString ? text->str : nullptr;
    // The reference moves over without being counted again, so the value is emptied here;
    // otherwise freeing it later would release a record that is in use. A value that is no string
    // leaves the caption null.
    RValue_MakeUndefined(text);
    if (old) RefString::Release(old);
}

// A state read whole, held apart from the running game until it is applied; dropping it frees
// what reading it made.
class PendingState {
public:
    PendingState() = default;
    PendingState(const PendingState&) = delete;
    PendingState& operator=(const PendingState&) = delete;
    ~PendingState() {
        // This also runs after a successful Apply. By then TakeCaption has emptied the captions
        // and TakeRooms the vector, so nothing handed over is freed.
        for (RValue* caption : {&run.captionScore, &run.captionLives, &run.captionHealth})
            RValue_Free(caption);
        for (CRoom* room : rooms) DiscardRoom(room);
    }
    // The rooms belong to the running game from now on.
    std::vector<CRoom*> TakeRooms() { return std::move(rooms); }

    RunGlobals run;
    SavedGlobals globals;
    std::vector<std::unique_ptr<CCamera>> cameras;
    int32_t lastInstanceId = 0;
    int32_t lastTileId = 0;
    std::vector<CRoom*> rooms;

private:
    // The instances leave this room's lists before they go, so nothing takes them for the
    // running room's.
    static void DiscardRoom(CRoom* room) {
        if (!room) return;
        for (CRoomInstanceList* list : {&room->m_active, &room->m_deactivated})
            while (CInstance* instance = list->first) {
                // Taking the instance out moves list->first on, which is what ends the loop. The
                // delete comes second because the list is linked through the instance itself.
                room->RemoveInstance(instance, true);
                delete instance;
            }
        delete room;
    }
};

enum class ReadResult { kOk, kWrongVersion, kFormatChanged, kRefused };

// A request is one of four special values or the index of an existing room. It is tested while
// reading, since Apply copies it into RequestedRoom unchecked.
bool AcceptableRequest(int32_t room) {
    return room == kRoomNone || room == kRoomEndGame || room == kRoomRestartGame ||
           room == kRoomEndForNewGame || Room_Exists(room);
}

ReadResult ReadRunGlobals(Reader& in, RunGlobals* run, std::string* error) {
    int32_t version = 0;
    if (!in.S32("version", &version)) return ReadResult::kRefused;
    // The version is judged before anything else is read, as the layout of the rest depends on it.
    // A mismatch has its own result and sets no error text.
    if (version != kSavedGameVersion) return ReadResult::kWrongVersion;
    // The chain stops at the first item that fails, so the error names that item. An item added to
    // Game_WriteState needs the same place here, and a new kSavedGameVersion to keep older saves
    // from being misread.
    const bool read =
        in.S32("game id", &run->gameId) && in.S32("room index", &run->roomIndex) &&
        in.S32("requested room", &run->requestedRoom) && in.S32("transition kind", &run->transitionKind) &&
        in.S32("score", &run->score) && in.Flag("show score", &run->showScore) &&
        in.Flag("show score set", &run->showScoreSetByScript) &&
        in.Text("score caption", &run->captionScore) && in.S32("lives", &run->lives) &&
        in.Flag("show lives", &run->showLives) && in.Text("lives caption", &run->captionLives) &&
        in.F64("health", &run->health) && in.Flag("show health", &run->showHealth) &&
        in.Text("health caption", &run->captionHealth) && in.S32("cursor sprite", &run->cursorSprite) &&
        in.S32("step counter", &run->stepCounter) && in.Flag("draw enabled", &run->drawEnabled);
    if (!read) return ReadResult::kRefused;
    // The id is unsigned but stored as a signed item. An id of 3000000000 is read as -1294967296,
    // and the cast turns it back before the comparison.
    if (static_cast<uint32_t>(run->gameId) != g_GameHeader.gameId) {
        *error = "saved by another game (game id " + std::to_string(static_cast<uint32_t>(run->gameId)) +
                 ", this game " + std::to_string(g_GameHeader.gameId) + ")";
        return ReadResult::kRefused;
    }
    if (!AcceptableRequest(run->requestedRoom)) {
        *error = "requested room " + std::to_string(run->requestedRoom) + " does not exist";
        return ReadResult::kRefused;
    }
    return ReadResult::kOk;
}

// Reads the whole state into `state`; nothing of the running game changes.
ReadResult ReadState(IBuffer* buffer, PendingState* state, std::string* error) {
    Reader in(buffer, error);
    if (const ReadResult r = ReadRunGlobals(in, &state->run, error); r != ReadResult::kOk) return r;

    std::string section;
    // A changed number of globals is kept apart from damage, because Game_RunQueuedLoad raises a
    // runtime error for it instead of printing a warning.
    switch (Variable_ReadGlobals(buffer, &state->globals, &section)) {
        case GlobalsRead::kOk:
            break;
        case GlobalsRead::kCountChanged:
            return ReadResult::kFormatChanged;
        case GlobalsRead::kDamaged:
            *error = "global variables: " + section;
            return ReadResult::kRefused;
    }

    // Remembered because ReadSaved may stop anywhere inside its data; with the position put back,
    // the message gives the offset where the section starts. The input state below does the same.
    const int32_t cameras_at = in.at();
    if (!CCameraManager::ReadSaved(buffer, &state->cameras)) {
        buffer->position = cameras_at;
        in.Fail("cameras", "damaged or cut short");
        return ReadResult::kRefused;
    }

    int32_t slots = 0;
    if (!in.S32("room state count", &slots) || !in.S32("last instance id", &state->lastInstanceId) ||
        !in.S32("last tile id", &state->lastTileId))
        return ReadResult::kRefused;
    // Checked before the count sizes the vector: a negative value cast to size_t would ask for an
    // enormous one. A game with 5 rooms accepts 0 to 5 slots.
    if (slots < 0 || slots > Room_Count()) {
        *error = "room state count " + std::to_string(slots) + " for a game of " +
                 std::to_string(Room_Count()) + " rooms";
        return ReadResult::kRefused;
    }
    state->rooms.assign(static_cast<size_t>(slots), nullptr);
    for (int32_t slot = 0; slot < slots; ++slot) {
        const std::string item = "room state " + std::to_string(slot);
        int32_t present = 0;
        if (!in.S32(item.c_str(), &present)) return ReadResult::kRefused;
        // An empty slot is a lone 0, and its entry stays null. Any value but 0 or 1 shows that
        // reading has lost its place in the data.
        if (present == 0) continue;
        if (present != 1) return in.Fail(item.c_str(), "bad presence flag"), ReadResult::kRefused;
        auto* room = new CRoom;
        std::string room_error;
        // Instances are entered into the id map and onto layers only once the state is applied.
        if (!room->Deserialise(buffer, false, &room_error)) {
            // The room is not yet in state->rooms, so the destructor of PendingState would miss
            // it.
            delete room;
            *error = item + ": " + room_error;
            return ReadResult::kRefused;
        }
        state->rooms[static_cast<size_t>(slot)] = room;
    }
    const int32_t input_at = in.at();
    if (!IO_LoadState(buffer)) {
        buffer->position = input_at;
        in.Fail("input state", "damaged or cut short");
        return ReadResult::kRefused;
    }
    return ReadResult::kOk;
}

// The game id and room index are not applied here: the id served only as a check, and Apply passes
// the index to Run_ReplaceRoomStates.
void ApplyRunGlobals(RunGlobals* run) {
    GameRunState& s = g_RunState;
    RequestedRoom = run->requestedRoom;
    s.transitionKind = run->transitionKind;
    s.score = run->score;
    s.showScore = run->showScore;
    s.showScoreSetByScript = run->showScoreSetByScript;
    TakeCaption(&s.captionScore, &run->captionScore);
    s.lives = run->lives;
    s.showLives = run->showLives;
    TakeCaption(&s.captionLives, &run->captionLives);
    s.health = run->health;
    s.showHealth = run->showHealth;
    TakeCaption(&s.captionHealth, &run->captionHealth);
    s.cursorSprite = run->cursorSprite;
    Run_StepCounter = run->stepCounter;
    Run_DrawEnabled = run->drawEnabled;
}

// The running game's instances go without any event: the current room's lists, then whatever
// the id map still holds.
void DiscardRunningInstances() {
    if (Run_Room) {
        Run_Room->DeleteInstances();
        Run_Room->DeleteDeactivatedInstances();
    }
}

// Puts the loaded instances into the id map and onto their layers, which Deserialise was told to
// leave undone. Deactivated instances are entered as well as active ones.
void EnterCurrentRoom(CRoom* room) {
    if (!room) return;
    for (CRoomInstanceList* list : {&room->m_active, &room->m_deactivated})
        for (CInstance* i = list->first; i; i = i->m_roomNext) {
            // An id already in the map is skipped, so of two instances with the same id the first
            // one keeps the entry.
            if (InstanceIdMap_Find(i->m_id)) continue;
            InstanceIdMap_Add(i->m_id, i);
            CLayerManager::AddInstance(room, i);
        }
    // The collision tree and the activation lists still describe the instances from before the
    // load, so the tree is rebuilt and both lists are marked for renewal.
    Collision_RebuildTree(false);
    g_ActivationLiveListStale = true;
    g_ActivationDeactivatedListStale = true;
}

// A stored room's instances wait outside their objects' lists, as a room that was left keeps
// them; entering the room puts them back.
void ParkStoredRoom(CRoom* room) {
    // Walks the active list only; the deactivated instances are left as they were read. An
    // instance may have no object, hence the test.
    for (CInstance* i = room->m_active.first; i; i = i->m_roomNext)
        if (i->m_object) i->m_object->RemoveInstance(i);
}

// The order matters. The old instances go while Run_Room is still the old room, the stored rooms
// are parked before they are handed over, and the id map is emptied before EnterCurrentRoom fills
// it. View cameras are refreshed last, when the new cameras and the new room are both in place.
void Apply(PendingState* state) {
    ApplyRunGlobals(&state->run);
    Variable_ApplyGlobals(&state->globals);
    CCameraManager::InstallSaved(&state->cameras);
    DiscardRunningInstances();
    std::vector<CRoom*> rooms = state->TakeRooms();
    // The room at roomIndex is left out because its instances have to stay in their objects'
    // lists. With index 2 of 4 slots, rooms 0, 1 and 3 are parked if present.
    for (size_t slot = 0; slot < rooms.size(); ++slot)
        if (rooms[slot] && static_cast<int32_t>(slot) != state->run.roomIndex) ParkStoredRoom(rooms[slot]);
    Run_ReplaceRoomStates(std::move(rooms), state->run.roomIndex);
    // Emptied before the new instances are entered: an old entry with the same id would make
    // EnterCurrentRoom skip the loaded one.
    InstanceIdMap_DeleteAll();
    Room_SetLastInstanceID(state->lastInstanceId);
    Room_SetLastTileID(state->lastTileId);
    Room_UpdateWindowSize();
    EnterCurrentRoom(Run_Room);
    CCameraManager::RefreshViewCameras();
}

// Covers undefined, unset and a string value without text. The script functions pass null for
// these, so Game_Save and Game_Load print their own warning.
bool NullText(const RValue& value) {
    return value.Kind() == kValueString ? !value.str || !value.str->m_text
                                        : value.Kind() == kValueUndefined || value.Kind() == kValueUnset;
}

}  // namespace

// Writes at the buffer's current position and carries on after a failed item, so a false result
// can leave a partial state behind. Callers have to go by the result.
bool Game_WriteState(IBuffer* buffer) {
    if (!buffer) return false;
    // The count is taken before and after, so the warning below concerns values written by this
    // save alone. It does not turn the result to false.
    const uint64_t unrestorable = RValue_UnrestorableWritten();
    const GameRunState& s = g_RunState;
    Writer out(buffer);
    out.S32(kSavedGameVersion);
    out.S32(static_cast<int32_t>(g_GameHeader.gameId));
    out.S32(Run_RoomIndex);
    out.S32(RequestedRoom);
    out.S32(s.transitionKind);
    out.S32(s.score);
    out.Flag(s.showScore);
    out.Flag(s.showScoreSetByScript);
    out.Text(s.captionScore);
    out.S32(s.lives);
    out.Flag(s.showLives);
    out.Text(s.captionLives);
    out.F64(s.health);
    out.Flag(s.showHealth);
    out.Text(s.captionHealth);
    out.S32(s.cursorSprite);
    out.S32(Run_StepCounter);
    out.Flag(Run_DrawEnabled);
    out.Section(Variable_SaveGlobals(buffer));
    CCameraManager::Save(buffer);
    const int32_t slots = Run_RoomStateCount();
    out.S32(slots);
    out.S32(Room_GetLastInstanceID());
    out.S32(Room_GetLastTileID());
    // Each slot gets a presence flag even when it holds no room, so that slot numbers agree when
    // the state is read back.
    for (int32_t slot = 0; slot < slots; ++slot) {
        CRoom* room = Run_RoomState(slot);
        out.Flag(room != nullptr);
        if (room) out.Section(room->Serialise(buffer));
    }
    out.Section(IO_SaveState(buffer));
    if (RValue_UnrestorableWritten() != unrestorable)
        DebugConsole().Output(
            "WARNING: game save holds struct, method or pointer values; they load as empty structs and "
            "meaningless pointers\n");
    return out.Ok();
}

bool Game_SaveToBuffer(int32_t buffer_id) {
    return Game_WriteState(Buffer_Get(buffer_id));
}

// Builds the whole state in memory first, and touches the file only if that succeeded.
bool Game_Save(const char* name) {
    if (!name) {
        DebugConsole().Output("WARNING: Game save failed, null filename passed\n");
        return false;
    }
    IBuffer buffer(kSaveBufferSize, kBufferKindGrow, 1);
    bool ok = Game_WriteState(&buffer);
    // The previous save stays whole unless every byte of the new one reached the disk.
    ok = ok && LoadSave_WriteFile(name, buffer.data, static_cast<size_t>(buffer.position));
    if (!ok) DebugConsole().Output("WARNING: Game save failed, %s was not written\n", name);
    return ok;
}

// True means the load is queued, not that it worked: the contents are first examined in
// Game_RunQueuedLoad.
bool Game_Load(const char* name) {
    if (!name) {
        DebugConsole().Output("WARNING: Game load failed, null filename passed\n");
        return false;
    }
    char path[LoadSave_PathBufferSize];
    // A file in the save area takes precedence over one of the same name in the game's bundle.
    const bool in_save_area = LoadSave_SaveFileExists(name);
    const int mapped =
        in_save_area ? LoadSave_GetSaveFilePath(path, name) : LoadSave_GetBundleFilePath(path, name);
    size_t size = 0;
    char* bytes = mapped == 0 ? LoadSave_ReadFile(path, &size) : nullptr;
    if (!bytes) {
        // When the name could not be mapped, `path` holds nothing to rely on, so the message falls
        // back to the name.
        DebugConsole().Output("WARNING: Game load failed, %s not found\n", mapped == 0 ? path : name);
        return false;
    }
    // Buffer sizes are int32_t, so the length is checked before the cast below. No buffer has been
    // made over the bytes yet, so they are freed by hand.
    if (size > static_cast<size_t>(INT32_MAX - 1)) {
        MemoryManager::Free(bytes);
        DebugConsole().Output("WARNING: Game load failed, %s is too large\n", path);
        return false;
    }
    auto buffer = std::make_unique<IBuffer>();
    buffer->InitFromMemory(bytes, static_cast<int32_t>(size), kBufferKindGrow, 1, true);
    // Either kind of queued load blocks a load from a file, and the buffer just read is dropped on
    // return.
    if (g_queued.buffer) {
        DebugConsole().Output("WARNING: Load game being ignored due to load game already queued\n");
        return false;
    }
    g_queued.buffer = buffer.get();
    g_queued.owned = std::move(buffer);
    return true;
}

// Unlike Game_Load, this gives way only to a queued file. A queued script buffer is replaced by
// the newer one, and its hold is released first.
bool Game_LoadFromBuffer(int32_t buffer_id) {
    if (g_queued.owned) {
        DebugConsole().Output("WARNING: Load game being ignored due to load game already queued\n");
        return false;
    }
    IBuffer* buffer = Buffer_Get(buffer_id);
    if (!buffer) {
        DebugConsole().Output("WARNING: No buffer available for %d\n", buffer_id);
        return false;
    }
    // Held, so a script that frees the buffer before the next step does not free it under the load.
    ReleaseQueued(&g_queued);
    Buffer_Hold(buffer_id);
    g_queued.buffer = buffer;
    g_queued.heldId = buffer_id;
    return true;
}

bool Game_LoadQueued() {
    return g_queued.buffer != nullptr;
}

void Game_ClearQueuedLoad() {
    ReleaseQueued(&g_queued);
}

bool Game_RunQueuedLoad() {
    // Takes the load out of the slot before running it, so the slot is free again while the state
    // is read and applied.
    if (!g_queued.buffer) return false;
    QueuedLoad load = std::move(g_queued);
    // The move copies the plain pointer and the id, so the slot is cleared by hand; otherwise the
    // same hold could be released a second time.
    g_queued = QueuedLoad{};
    IBuffer* buffer = load.buffer;
    // A script's buffer may stand anywhere, for instance at the end right after game_save_buffer
    // wrote it, while the state is read from offset 0.
    if (buffer->position != 0) buffer->Seek(0, 0);

    ReadResult result;
    {
        // The inner block ends the pending state, and frees what was not applied, before the
        // buffer is released and before an error is raised.
        PendingState state;
        std::string error;
        result = ReadState(buffer, &state, &error);
        if (result == ReadResult::kOk) Apply(&state);
        if (result == ReadResult::kRefused)
            DebugConsole().Output("WARNING: Game load failed, %s\n", error.c_str());
    }
    // Released ahead of Runtime_ErrorText, so the buffer is given back even if that call does not
    // return here.
    ReleaseQueued(&load);
    if (result == ReadResult::kFormatChanged) Runtime_ErrorText("Save game format has changed");
    return result == ReadResult::kOk;
}

// A missing argument counts like a null name and gives 0.
void F_GameSave(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    const bool named = argc >= 1 && !NullText(args[0]);
    result = RValue_Real(Game_Save(named ? Arg_GetString(args, 0) : nullptr) ? 1 : 0);
}

void F_GameLoad(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    const bool named = argc >= 1 && !NullText(args[0]);
    result = RValue_Real(Game_Load(named ? Arg_GetString(args, 0) : nullptr) ? 1 : 0);
}

// Without an argument, Arg_GetInt32 is not reached and the result is 0.
void F_GameSaveBuffer(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    result = RValue_Real(argc >= 1 && Game_SaveToBuffer(Arg_GetInt32(args, 0)) ? 1 : 0);
}

void F_GameLoadBuffer(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    result = RValue_Real(argc >= 1 && Game_LoadFromBuffer(Arg_GetInt32(args, 0)) ? 1 : 0);
}
