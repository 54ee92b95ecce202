// The extension chunk "EXTN": u32 n, n package offsets (0 for an empty slot), then each package:
// name, two more texts, the file count and the file offsets (0 for an empty position); each file:
// file name, final function, init function, kind, the function count and the function offsets;
// each function: name, id, kind, return kind, external name, the argument count and one kind per
// argument (none for a negative count). Kinds: 1 string, 2 real.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "pack/game_data_writer.h"

namespace pack {

struct ExtensionFunctionRecord {
    std::optional<std::string> name;
    int32_t id = 0;
    int32_t kind = 11;
    int32_t return_kind = 2;
    std::optional<std::string> external_name;
    // -1 or less: any number of arguments, no kinds written. Otherwise `arg_count` words are
    // written: the kinds given, then 2 for each missing one.
    int32_t arg_count = 0;
    std::vector<int32_t> arg_kinds;
};

struct ExtensionFileRecord {
    bool empty = false;  // written as offset 0
    std::optional<std::string> file_name;
    std::optional<std::string> final_function;
    std::optional<std::string> init_function;
    int32_t kind = 1;
    std::vector<ExtensionFunctionRecord> functions;
};

struct ExtensionPackageRecord {
    bool empty = false;  // written as offset 0
    std::optional<std::string> name;
    std::optional<std::string> second_text;
    std::optional<std::string> third_text;
    std::vector<ExtensionFileRecord> files;
};

// One per file (its labels are the file's "extn.*").
void WriteExtensionChunk(GameDataWriter& writer, const std::vector<ExtensionPackageRecord>& packages);

}  // namespace pack
