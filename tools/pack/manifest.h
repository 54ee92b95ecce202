// The JSON manifest of tessel-pack: an object with a "chunks" array, laid out in order.
//   {"tag": "GEN8", "header": {...}}   the header chunk (keys as in HeaderInfo)
//   {"tag": "ABCD", "file": "x.bin"}   a raw chunk from a file beside the manifest
//   {"tag": "ABCD", "hex": "00ff"}     a raw chunk from hex digits
//   {"tag": "STRG"}                    places the string pool (otherwise it goes last)
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace pack {

// Builds the game file described by the manifest. On failure returns false and sets `error` to a
// message naming the file, the key and what is wrong.
bool PackManifest(const std::string& manifest_path, std::vector<uint8_t>* out, std::string* error);

}  // namespace pack
