// The JSON manifest of tessel-pack: an object with a "chunks" array, laid out in order.
//   {"tag": "GEN8", "header": {...}}   the header chunk (keys as in HeaderInfo)
//   {"tag": "ABCD", "file": "x.bin"}   a raw chunk from a file beside the manifest
//   {"tag": "ABCD", "hex": "00ff"}     a raw chunk from hex digits
//   {"tag": "CODE", "asm": "x.asm"}    bytecode assembled from a file: "CODE", then "VARI" and "FUNC"
//   {"tag": "STRG"}                    places the string pool (otherwise it goes last)
//   {"tag": "EXTN", "extensions": [...]} the extension packages: each {"name", "second_text",
//       "third_text", "files": [{"file_name", "init", "final", "kind", "functions": [{"name",
//       "external_name", "id", "kind", "return_kind", "args": [kinds], "arg_count"}]}]}, "empty":
//       true for a zero offset; "arg_count" defaults to the number of "args"
//   {"tag": "SOND"}, {"tag": "AUDO"}, {"tag": "AGRP"} with no source: the sound chunks of the
//       top-level "audio": {"groups": [names], "sounds": [{"name", "kind", "file", "gain",
//       "group", "data"}]}, "data" a file beside the manifest. Group 0's bytes go to "AUDO", every
//       other group's to its bundle file "audiogroup<n>.dat".
//   {"tag": "OPTN"}, "CODE", "SCPT", "GLOB", "TPAG", "TXTR", "SPRT", "FONT", "OBJT", "ROOM",
//       "ACRV" with no source: from the game sections of manifest_assets.h. "TXTR" must follow
//       "TPAG".
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace pack {

// Builds the game file described by the manifest. On failure returns false and sets `error` to a
// message naming the file, the key and what is wrong.
// The audio group files go to `bundle_files` (by file name) when it is given. File names are
// looked up beside the manifest, then in each of `asset_dirs` (where the build writes what it
// generates).
bool PackManifest(const std::string& manifest_path, std::vector<uint8_t>* out, std::string* error,
                  std::map<std::string, std::vector<uint8_t>>* bundle_files = nullptr,
                  const std::vector<std::string>& asset_dirs = {});

}  // namespace pack
