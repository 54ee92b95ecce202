// JSON, the ds_* texts and secure map files: the first byte picks the reader (its high bit asks
// the ds_* reads for the legacy form), the rest is the text a script passes or the file's bytes.
#include <cstdio>
#include <vector>

#include "core/rvalue.h"
#include "core/save_area.h"
#include "data/buffer_table.h"
#include "data/json.h"
#include "fuzz_support.h"

namespace {

struct DsReader {
    const char* create;
    const char* read;
    const char* destroy;
    int createArgs;  // a grid is made 2 by 2; the other kinds take none
};
constexpr DsReader kDsReaders[] = {
    {"ds_map_create", "ds_map_read", "ds_map_destroy", 0},
    {"ds_list_create", "ds_list_read", "ds_list_destroy", 0},
    {"ds_stack_create", "ds_stack_read", "ds_stack_destroy", 0},
    {"ds_queue_create", "ds_queue_read", "ds_queue_destroy", 0},
    {"ds_priority_create", "ds_priority_read", "ds_priority_destroy", 0},
    {"ds_grid_create", "ds_grid_read", "ds_grid_destroy", 2},
};
constexpr int kDsFirstPick = 2;
constexpr int kSecureBufferPick = kDsFirstPick + sizeof kDsReaders / sizeof kDsReaders[0];
constexpr int kSecureFilePick = kSecureBufferPick + 1;

void DestroyMap(RValue map) {
    if (map.Kind() == kValueNumber && map.real >= 0) {
        RValue done = fuzz::Call("ds_map_destroy", {map});
        RValue_Free(&done);
    }
    RValue_Free(&map);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::InitRuntime();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const fuzz::CollectNowAndThen collect;
    if (size == 0) return 0;
    const uint8_t pick = data[0] % (kSecureFilePick + 1);
    const bool legacy = data[0] >= 128;
    ++data, --size;
    if (pick == kSecureBufferPick) {
        const int32_t buffer = fuzz::BufferWith(data, size);
        Buffer_Get(buffer)->used_size = static_cast<int32_t>(size);
        DestroyMap(fuzz::Call("ds_map_secure_load_buffer", {RValue_Real(buffer)}));
        Buffer_Free(buffer);
        return 0;
    }
    if (pick == kSecureFilePick) {
        // A plain write: the save area's safe replace syncs every file, far too slow here.
        char path[LoadSave_PathBufferSize];
        if (LoadSave_GetSaveFilePath(path, "fuzz.secure") != 0) return 0;
        FILE* file = std::fopen(path, "wb");
        if (!file) return 0;
        const bool written = std::fwrite(data, 1, size, file) == size;
        if (std::fclose(file) == 0 && written) {
            static const char kName[] = "fuzz.secure";
            DestroyMap(fuzz::Call("ds_map_secure_load",
                                  {fuzz::Text(reinterpret_cast<const uint8_t*>(kName), sizeof kName - 1)}));
        }
        return 0;
    }
    // Call takes its arguments: each value is handed over once.
    RValue text = fuzz::Text(data, size);
    if (pick == 0) {
        DestroyMap(fuzz::CallHandler(F_JsonDecode, {text}));
    } else if (pick == 1) {
        RValue parsed = fuzz::CallHandler(F_JsonParse, {text});
        RValue again = fuzz::CallHandler(F_JsonStringify, {parsed});
        RValue_Free(&again);
    } else {
        const DsReader& reader = kDsReaders[pick - kDsFirstPick];
        std::vector<RValue> sizes(static_cast<size_t>(reader.createArgs), RValue_Real(2));
        const RValue id = fuzz::Call(reader.create, std::move(sizes));
        RValue read = fuzz::Call(reader.read, {id, text, RValue_Real(legacy ? 1 : 0)});
        RValue_Free(&read);
        RValue done = fuzz::Call(reader.destroy, {id});
        RValue_Free(&done);
    }
    return 0;
}
