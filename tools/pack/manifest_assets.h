// The manifest's game sections, read before its chunks are laid out:
//   "code": {"table": FILE}   the compiled script table, one name a line: "CODE" (one entry per
//       name, in order), "SCPT" (every tsk_Script_ entry, struct literals as constructors) and
//       "GLOB" (every tsk_GlobalScript_ entry)
//   "options": {"flags", "window_colour"}   "OPTN"
//   "sprites": [{"name", "frames": [PNG files], "origin": [x, y] | "center"}]; each collides
//       by its whole box
//   "fonts": [{"name", "file", "pixels", "first", "last", "antialias", "bold"}]
//       sprite frames and glyph pages share one texture page: "TPAG" and "TXTR"
//   "objects": [{"name", "sprite": NAME, "persistent", "visible", "depth"}]   "OBJT"; each event
//       is the code entry named tsk_Object_<object>_<event>_<number>
//   "rooms": [{"name", "width", "height", "speed", "colour", "layers": [{"name", "depth", "kind":
//       "instances" | "background", "colour"}], "instances": [{"object", "layer", "x", "y"}]}]
//       "ROOM"; instances are created in the order given
//   "curves": [{"name", "channels": [{"name", "type": "linear" | "smooth" | "bezier",
//       "iterations", "points": [[x, value] or [x, value, in x, in y, out x, out y]]}]}]   "ACRV"
#pragma once

#include <json-c/json.h>

#include <cstdint>
#include <string>
#include <vector>

#include "pack/anim_curve_chunk_writer.h"
#include "pack/chunk_writers.h"
#include "pack/font_chunk_writer.h"
#include "pack/manifest_json.h"
#include "pack/object_chunk_writer.h"
#include "pack/room_chunk_writer.h"
#include "pack/sprite_chunk_writer.h"

namespace pack {

struct ManifestAssets {
    bool has_code = false, has_options = false, has_sprites = false, has_fonts = false, has_objects = false,
         has_rooms = false, has_curves = false;
    std::vector<std::string> code_names;
    OptionsInfo options;
    std::vector<SpriteRecord> sprites;
    std::vector<FontRecord> fonts;
    std::vector<TexturePageEntry> page_entries;
    std::vector<TextureRecord> textures;
    std::vector<ObjectRecord> objects;
    std::vector<RoomRecord> rooms;
    std::vector<AnimCurveRecord> curves;
    uint32_t last_instance_id = 0;  // the largest id the rooms place
};

// Reads the game sections of the manifest's root object (other keys are left to the caller).
// Throws ManifestError naming the key on a fault.
ManifestAssets ReadManifestAssets(json_object* root, const ManifestPaths& paths);

// Writes the chunk `tag` from the sections; false when the sections make no such chunk. Throws
// ManifestError (at `path`) when the section the chunk needs is missing.
bool WriteAssetChunk(GameDataWriter& writer, const std::string& tag, const ManifestAssets& assets,
                     uint8_t bytecode_version, const std::string& path);

}  // namespace pack
