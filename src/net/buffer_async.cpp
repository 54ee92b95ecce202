/*
 * Saves buffers to files and loads files into buffers through the asynchronous request list. The
 * script functions collect entries in g_Pending, which holds saves or loads but never both;
 * outside a group a call becomes a request at once, inside one the entries wait for the group's
 * end. The request does its file work when HandleAsyncEvents reaches it, and the same pass
 * delivers its kAsyncSaveLoad event. A save copies its bytes when called, while a load keeps a
 * hold on its buffer that must be given back once.
 */
#include "net/buffer_async.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "core/arg_access.h"
#include "core/builtin_table.h"
#include "core/console.h"
#include "core/memory_manager.h"
#include "core/runtime_error.h"
#include "core/save_area.h"
#include "data/buffer_table.h"
#include "data/ds_map.h"
#include "net/async_load.h"

namespace {

// One file of a request.
struct AsyncEntry {
    int32_t buffer_id = -1;  // loads
    std::string name;
    std::string bytes;  // saves: the content at the time of the call
    int32_t size = -1;
    int32_t offset = 0;
};

struct PendingWork {
    std::vector<AsyncEntry> saves;
    std::vector<AsyncEntry> loads;
    bool group_open = false;
    std::string group;
};

PendingWork g_Pending;

struct GroupOptions {
    std::string subtitle;
    std::string slottitle;
    std::string temprloc;  // kept only: file names always stay inside the save area
    bool showdialog = false;
    int32_t savepadindex = 0;
    int32_t saveslotsize = 0;
    int32_t vita_outofspace_msg = 0;
    int32_t accountindex = -1;
    int32_t ps_create_backup = 0;
};

GroupOptions g_Options;

// The file whole from the save area, else the bundle; `found` tells whether it exists at all.
char* ReadEither(const std::string& name, size_t* length, bool* found) {
    *found = true;
    // A saved file hides a bundled one of the same name. When the file exists but reading it gives
    // null, found stays true, so Load does not try the bare name.
    if (LoadSave_SaveFileExists(name.c_str())) return LoadSave_ReadSaveFile(name.c_str(), length);
    if (LoadSave_BundleFileExists(name.c_str())) return LoadSave_ReadBundleFile(name.c_str(), length);
    *found = false;
    return nullptr;
}

// The base constructor links the record at the head of the list, so of several waiting requests
// the newest is worked first. The list owns it and deletes it after the event.
class ASYNC_SAVE_LOAD_REQ_CONTEXT : public HTTP_REQ_CONTEXT {
public:
    ASYNC_SAVE_LOAD_REQ_CONTEXT(std::vector<AsyncEntry> entries, std::string group, bool is_save)
        : HTTP_REQ_CONTEXT(nullptr, 0, Complete, nullptr, nullptr, false),
          entries_(std::move(entries)),
          group_(std::move(group)),
          is_save_(is_save) {
        process = Process;
    }

private:
    static void Process(HTTP_REQ_CONTEXT* record) {
        auto* self = static_cast<ASYNC_SAVE_LOAD_REQ_CONTEXT*>(record);
        // Entries were inserted at the front, so calls for a, b, c are worked as c, b, a. A failed
        // entry does not stop the others.
        for (const AsyncEntry& entry : self->entries_) self->is_save_ ? self->Save(entry) : self->Load(entry);
        record->process = nullptr;
        record->state = kAsyncStateFinished;
    }

    // One map answers for the whole request: status is 1 unless some entry failed, and id is the
    // number the script got when the request was made.
    static int32_t Complete(HTTP_REQ_CONTEXT* record, void*, int32_t* map_id) {
        auto* self = static_cast<ASYNC_SAVE_LOAD_REQ_CONTEXT*>(record);
        if (!self->is_save_) {
            // Gives back the holds taken in F_BufferLoadAsync, before the event handler runs.
            for (const AsyncEntry& entry : self->entries_) Buffer_Release(entry.buffer_id);
        }
        *map_id = DsMap_CreateWithPairs(3, "id", static_cast<double>(self->id), nullptr, "status",
                                        static_cast<double>(self->status_), nullptr, "error",
                                        static_cast<double>(self->error_), nullptr);
        return kAsyncSaveLoad;
    }

    // Group "default" and name "a.bin" give "default/a.bin"; an empty group name, which
    // F_BufferAsyncGroupBegin accepts, leaves the name bare.
    std::string InGroup(const std::string& name) const { return group_.empty() ? name : group_ + "/" + name; }

    void Save(const AsyncEntry& entry) {
        if (!LoadSave_WriteFile(InGroup(entry.name).c_str(), entry.bytes.data(), entry.bytes.size()))
            status_ = 0;
    }

    void Load(const AsyncEntry& entry) {
        size_t length = 0;
        bool found = false;
        char* bytes = ReadEither(InGroup(entry.name), &length, &found);
        if (!found) bytes = ReadEither(entry.name, &length, &found);
        // The length is handed on as an int32_t, so a longer file counts as a failure.
        if (!bytes || length > static_cast<size_t>(INT32_MAX)) {
            status_ = 0;
            MemoryManager::Free(bytes);
            return;
        }
        if (IBuffer* buffer = Buffer_Get(entry.buffer_id)) {
            Buffer_CopyFromMemory(buffer, bytes, static_cast<int32_t>(length), 0, entry.size, entry.offset,
                                  true, false, false);
        }
        MemoryManager::Free(bytes);
    }

    std::vector<AsyncEntry> entries_;
    std::string group_;
    bool is_save_;
    int32_t status_ = 1;
    int32_t error_ = 0;
};

void ReleaseLoads(const std::vector<AsyncEntry>& loads) {
    for (const AsyncEntry& entry : loads) Buffer_Release(entry.buffer_id);
}

// Makes a request of the pending entries; -1 (after the report) when a load group mixes bundle
// files and saved files.
int32_t MakeRequest(bool is_save, const std::string& group) {
    std::vector<AsyncEntry> entries = is_save ? std::move(g_Pending.saves) : std::move(g_Pending.loads);
    // Both lists are emptied before the checks, so a refused group leaves nothing that would make
    // the next call fail as mixed.
    g_Pending.saves.clear();
    g_Pending.loads.clear();
    if (!is_save) {
        int32_t bundle_files = 0;
        // A single file cannot mix, so it is not looked up. Of 3 files, 1 in the bundle is refused
        // (1 > 0 and 1 < 3), while 0 or 3 pass. Names are checked without the group.
        if (entries.size() >= 2) {
            for (const AsyncEntry& entry : entries) {
                DebugConsole().Output("LOAD: checking file %s\n", entry.name.c_str());
                if (LoadSave_BundleFileExists(entry.name.c_str())) ++bundle_files;
            }
        }
        DebugConsole().Output("LOAD: numFiles %d, numBundleFiles %d\n", static_cast<int>(entries.size()),
                              bundle_files);
        if (bundle_files > 0 && bundle_files < static_cast<int32_t>(entries.size())) {
            // No record will exist to release these buffers later.
            ReleaseLoads(entries);
            Runtime_Error("Do not mix buffer loads from bundle and savedata in one group.");
            return -1;
        }
    }
    return (new ASYNC_SAVE_LOAD_REQ_CONTEXT(std::move(entries), group, is_save))->id;
}

// Outside a group a request is made at once under the group "default"; inside one the entry waits.
int32_t Submit(bool is_save) {
    // Inside a group the script gets -1 from each call; the id comes from F_BufferAsyncGroupEnd.
    if (g_Pending.group_open) return -1;
    return MakeRequest(is_save, "default");
}

}  // namespace

void F_BufferSaveAsync(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    result = RValue_Real(-1);
    // Keeping the kinds apart lets F_BufferAsyncGroupEnd tell a save group by its empty load list.
    if (!g_Pending.loads.empty()) {
        Runtime_Error("mixing async save and loads in the same group");
        return;
    }
    const int32_t id = Arg_GetInt32(args, 0);
    IBuffer* buffer = Buffer_Get(id);
    if (!buffer) {
        Runtime_Error("Illegal Buffer Index %d", id);
        return;
    }
    AsyncEntry entry;
    entry.name = Arg_GetString(args, 1);
    const int64_t size = buffer->size;
    // Cuts the range to the buffer: with size 100, offset 90 and count 50 save 10 bytes, and
    // offset 200 becomes 100 with 0 bytes. Negative values become 0.
    const int64_t offset = std::clamp<int64_t>(Arg_GetInt32(args, 2), 0, size);
    const int64_t count = std::clamp<int64_t>(Arg_GetInt32(args, 3), 0, size - offset);
    // Copied now, so later changes to the buffer do not reach the file and no hold is needed.
    entry.bytes.assign(reinterpret_cast<const char*>(buffer->data) + offset, static_cast<size_t>(count));
    entry.size = static_cast<int32_t>(count);
    entry.offset = static_cast<int32_t>(offset);
    g_Pending.saves.insert(g_Pending.saves.begin(), std::move(entry));
    result = RValue_Real(Submit(true));
}

void F_BufferLoadAsync(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    result = RValue_Real(-1);
    if (!g_Pending.saves.empty()) {
        Runtime_Error("mixing async save and loads in the same group");
        return;
    }
    const int32_t id = Arg_GetInt32(args, 0);
    // The hold lasts until Complete, a refused group or BufferAsync_Reset releases it; an early
    // return added below would have to release it too.
    if (!Buffer_Hold(id)) {
        Runtime_Error("Illegal Buffer Index %d", id);
        return;
    }
    AsyncEntry entry;
    entry.buffer_id = id;
    entry.name = Arg_GetString(args, 1);
    entry.offset = Arg_GetInt32(args, 2);
    entry.size = Arg_GetInt32(args, 3);
    g_Pending.loads.insert(g_Pending.loads.begin(), std::move(entry));
    result = RValue_Real(Submit(false));
}

void F_BufferAsyncGroupBegin(RValue&, CInstance*, CInstance*, int, RValue* args) {
    if (g_Pending.group_open) {
        Runtime_Error("only one buffer group at a time");
        return;
    }
    const char* name = Arg_GetString(args, 0);
    // The name becomes a folder in front of each file name. A refused name opens no group, so the
    // calls that follow are submitted one by one.
    if (std::strpbrk(name, " \t\r\n\\/")) {
        Runtime_Error("Group name should not contain whitespace or slash characters.");
        return;
    }
    g_Pending.group_open = true;
    g_Pending.group = name;
}

void F_BufferAsyncGroupEnd(RValue& result, CInstance*, CInstance*, int, RValue*) {
    result = RValue_Real(-1);
    if (!g_Pending.group_open) {
        Runtime_Error("no matching buffer_group_begin");
        return;
    }
    // An empty group is reported but stays open, so entries can still be added.
    if (g_Pending.loads.empty() && g_Pending.saves.empty()) {
        Runtime_Error("no content in group to save");
        return;
    }
    const bool is_save = g_Pending.loads.empty();
    const std::string group = g_Pending.group;
    // The other options keep their values for later groups until set again or reset.
    g_Options.accountindex = -1;
    g_Pending.group_open = false;
    g_Pending.group.clear();
    result = RValue_Real(MakeRequest(is_save, group));
}

// Answers 1 for subtitle, slottitle and showdialog; the other known options are stored but answer
// 0, like an unknown one.
void F_BufferAsyncGroupOption(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    result = RValue_Real(0);
    const std::string option = Arg_GetString(args, 0);
    if (option == "subtitle" || option == "slottitle") {
        (option == "subtitle" ? g_Options.subtitle : g_Options.slottitle) = Arg_GetString(args, 1);
        result = RValue_Real(1);
    } else if (option == "showdialog") {
        g_Options.showdialog = Arg_GetBool(args, 1);
        result = RValue_Real(1);
    } else if (option == "temprloc") {
        g_Options.temprloc = Arg_GetString(args, 1);
    } else if (option == "savepadindex") {
        g_Options.savepadindex = Arg_GetInt32(args, 1);
    } else if (option == "saveslotsize") {
        g_Options.saveslotsize = Arg_GetInt32(args, 1);
    } else if (option == "vita_outofspace_msg") {
        g_Options.vita_outofspace_msg = Arg_GetInt32(args, 1);
    } else if (option == "accountindex") {
        g_Options.accountindex = Arg_GetInt32(args, 1);
    } else if (option == "ps_create_backup") {
        g_Options.ps_create_backup = Arg_GetInt32(args, 1);
    } else {
        DebugConsole().Output("unknown option %s passed to F_BUFFER_Async_Group_Option\n", option.c_str());
    }
}

int32_t BufferAsync_GetOption(const char* name) {
    const std::string option = name ? name : "";
    if (option == "showdialog") return g_Options.showdialog ? 1 : 0;
    if (option == "savepadindex") return g_Options.savepadindex;
    if (option == "saveslotsize") return g_Options.saveslotsize;
    if (option == "vita_outofspace_msg") return g_Options.vita_outofspace_msg;
    if (option == "accountindex") return g_Options.accountindex;
    if (option == "ps_create_backup") return g_Options.ps_create_backup;
    return 0;
}

// The pointer leads into g_Options, so use it before that option is set again or BufferAsync_Reset
// runs.
const char* BufferAsync_GetOptionText(const char* name) {
    const std::string option = name ? name : "";
    if (option == "subtitle") return g_Options.subtitle.c_str();
    if (option == "slottitle") return g_Options.slottitle.c_str();
    if (option == "temprloc") return g_Options.temprloc.c_str();
    return "";
}

void BufferAsync_Reset() {
    // Loads waiting in an open group still hold their buffers; dropping the entries alone would
    // lose those holds. Requests already on the list are not touched.
    ReleaseLoads(g_Pending.loads);
    g_Pending = PendingWork();
    g_Options = GroupOptions();
}

// The functions ignore the argument count they are passed, so each number here must cover the
// highest argument index read.
void InitBufferAsyncFunctions() {
    Builtin_Register("buffer_save_async", F_BufferSaveAsync, 4);
    Builtin_Register("buffer_load_async", F_BufferLoadAsync, 4);
    Builtin_Register("buffer_async_group_begin", F_BufferAsyncGroupBegin, 1);
    Builtin_Register("buffer_async_group_end", F_BufferAsyncGroupEnd, 0);
    Builtin_Register("buffer_async_group_option", F_BufferAsyncGroupOption, 2);
}
