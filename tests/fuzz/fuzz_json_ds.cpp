// JSON and the ds_* texts: the first byte picks the reader, the rest is the text a script passes.
#include "core/rvalue.h"
#include "data/json.h"
#include "fuzz_support.h"

namespace {

struct DsReader {
    const char* create;
    const char* read;
    const char* destroy;
};
constexpr DsReader kDsReaders[] = {
    {"ds_map_create", "ds_map_read", "ds_map_destroy"},
    {"ds_list_create", "ds_list_read", "ds_list_destroy"},
    {"ds_stack_create", "ds_stack_read", "ds_stack_destroy"},
    {"ds_queue_create", "ds_queue_read", "ds_queue_destroy"},
};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::InitRuntime();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const uint8_t pick = data[0] % 6;
    // Call takes its arguments: each value is handed over once.
    RValue text = fuzz::Text(data + 1, size - 1);
    if (pick == 0) {
        RValue map = fuzz::CallHandler(F_JsonDecode, {text});
        if (map.Kind() == kValueNumber && map.real >= 0) {
            RValue done = fuzz::Call("ds_map_destroy", {map});
            RValue_Free(&done);
        }
        RValue_Free(&map);
    } else if (pick == 1) {
        RValue parsed = fuzz::CallHandler(F_JsonParse, {text});
        RValue again = fuzz::CallHandler(F_JsonStringify, {parsed});
        RValue_Free(&again);
    } else {
        const DsReader& reader = kDsReaders[pick - 2];
        const RValue id = fuzz::Call(reader.create, {});
        RValue read = fuzz::Call(reader.read, {id, text});
        RValue_Free(&read);
        RValue done = fuzz::Call(reader.destroy, {id});
        RValue_Free(&done);
    }
    return 0;
}
