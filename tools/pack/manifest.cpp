/*
 * Turns a JSON manifest into the bytes of a game-data file. PackManifest parses the text, reads
 * the shared assets and the audio, and then walks the \"chunks\" array in order, handing each
 * entry to AddChunk, which appends to one GameDataWriter. An entry brings its own contents or,
 * lacking a source key, is filled from the shared data according to its tag. The bytecode version
 * is carried from entry to entry, so a header affects the chunks after it. The readers report bad
 * input by throwing with the key's path, and PackManifest turns that into its error text.
 */
#include "pack/manifest.h"

#include <json-c/json.h>

#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <limits>
#include <map>
#include <sstream>
#include <stdexcept>

#include "pack/audio_chunk_writer.h"
#include "pack/bytecode_assembler.h"
#include "pack/chunk_writers.h"
#include "pack/extension_chunk_writer.h"
#include "pack/game_data_writer.h"
#include "pack/manifest_assets.h"
#include "pack/manifest_json.h"

namespace pack {
namespace {

// Fills the record key by key; a key that is absent leaves the field's default from HeaderInfo.
// The small factories below return handlers that hold a reference to one field of h, so they must
// not outlive this call.
HeaderInfo ReadHeader(json_object* object, const std::string& path) {
    HeaderInfo h;
    auto u32 = [](uint32_t& field) {
        return [&field](json_object* v, const std::string& k) {
            // The bounds passed are those of the field, so the cast cannot change an accepted
            // value.
            field = static_cast<uint32_t>(GetInteger(v, k, 0, std::numeric_limits<uint32_t>::max()));
        };
    };
    auto text = [](std::string& field) {
        return [&field](json_object* v, const std::string& k) { field = GetString(v, k); };
    };
    ForEachKey(
        object, path,
        {
            {"debugger_disabled",
             [&](json_object* v, const std::string& k) { h.debugger_disabled = GetBool(v, k); }},
            {"bytecode_version",
             [&](json_object* v, const std::string& k) {
                 h.bytecode_version = static_cast<uint8_t>(GetInteger(v, k, 0, 255));
             }},
            {"game_name", text(h.game_name)},
            {"config_name", text(h.config_name)},
            {"project_name", text(h.project_name)},
            {"display_name", text(h.display_name)},
            {"last_instance_id", u32(h.last_instance_id)},
            {"last_tile_id", u32(h.last_tile_id)},
            {"game_id", u32(h.game_id)},
            {"major_version", u32(h.major_version)},
            {"window_width", u32(h.window_width)},
            {"window_height", u32(h.window_height)},
            {"window_flags", u32(h.window_flags)},
            {"game_speed",
             [&](json_object* v, const std::string& k) {
                 // The type is checked first because json_object_get_double also converts strings
                 // and booleans, which would let \"60\" in quotes pass.
                 if (!json_object_is_type(v, json_type_double) && !json_object_is_type(v, json_type_int))
                     throw ManifestError(k, "must be a number");
                 const double speed = json_object_get_double(v);
                 // Written as a negated range so that NaN, for which both comparisons are false,
                 // is refused as well.
                 if (!(speed >= 1 && speed <= 1000)) throw ManifestError(k, "must be from 1 to 1000");
                 h.game_speed = static_cast<float>(speed);
             }},
            {"debugger_port", u32(h.debugger_port)},
            {"guid",
             [&](json_object* v, const std::string& k) {
                 std::vector<uint8_t> bytes = GetHex(v, k);
                 // The copy below takes exactly sizeof h.guid bytes, so a shorter vector would be
                 // read past its end and a longer one silently cut.
                 if (bytes.size() != sizeof h.guid)
                     throw ManifestError(k, "must be 16 bytes (32 hex digits)");
                 std::memcpy(h.guid, bytes.data(), sizeof h.guid);
             }},
            {"room_order",
             [&](json_object* v, const std::string& k) {
                 if (!json_object_is_type(v, json_type_array)) throw ManifestError(k, "must be an array");
                 // The array's order is kept as the room order, and each element gets its own
                 // indexed path so that an error names the exact entry.
                 for (size_t i = 0; i < json_object_array_length(v); ++i) {
                     h.room_order.push_back(static_cast<int32_t>(
                         GetInteger(json_object_array_get_idx(v, i), k + "[" + std::to_string(i) + "]", 0,
                                    std::numeric_limits<int32_t>::max())));
                 }
             }},
        });
    // Tested after all keys are read, because a handler for this key would not run at all when the
    // manifest leaves it out.
    if (h.project_name.empty()) throw ManifestError(Child(path, "project_name"), "must not be empty");
    return h;
}

// Reads one function of an extension file. The two names are optional, so a key left out stays
// distinct from one given as empty text.
ExtensionFunctionRecord ReadExtensionFunction(json_object* object, const std::string& path) {
    ExtensionFunctionRecord f;
    // Remembers that the key was present, since no value of arg_count itself could tell a given
    // count from the default.
    bool count_given = false;
    auto text = [](std::optional<std::string>& field) {
        return [&field](json_object* v, const std::string& k) { field = GetString(v, k); };
    };
    ForEachKey(
        object, path,
        {
            {"name", text(f.name)},
            {"external_name", text(f.external_name)},
            {"id", [&](json_object* v, const std::string& k) { f.id = GetInt32(v, k); }},
            {"kind", [&](json_object* v, const std::string& k) { f.kind = GetInt32(v, k); }},
            {"return_kind", [&](json_object* v, const std::string& k) { f.return_kind = GetInt32(v, k); }},
            {"arg_count",
             [&](json_object* v, const std::string& k) {
                 f.arg_count = GetInt32(v, k);
                 count_given = true;
             }},
            {"args",
             [&](json_object* v, const std::string& k) {
                 std::vector<json_object*> items = GetArray(v, k);
                 for (size_t i = 0; i < items.size(); ++i)
                     f.arg_kinds.push_back(GetInt32(items[i], Index(k, i)));
             }},
        });
    // Done after the loop so that the order of the keys does not matter. Three \"args\" without
    // \"arg_count\" give 3; with \"arg_count\" of -1 the count stays -1 whatever the list holds.
    if (!count_given) f.arg_count = static_cast<int32_t>(f.arg_kinds.size());
    // The speech library's functions return numbers; taken as text, the runtime would read the
    // number as a text pointer.
    const std::string symbol = f.external_name ? *f.external_name : f.name.value_or("");
    // The external name decides when it is given, even if empty, and the plain name is used only
    // without it. So a function named \"Talk\" with external name \"Speak\" is checked, while one
    // named \"Speak\" with external name \"Other\" is not.
    if ((symbol == "Speak" || symbol == "SpeakStop") && f.return_kind == 1)
        throw ManifestError(Child(path, "return_kind"), symbol + " returns a number, not a string (use 2)");
    return f;
}

// Reads one file of a package and, through ReadExtensionFunction, its functions in manifest order.
// The texts are optionals and remain unset when their keys are absent.
ExtensionFileRecord ReadExtensionFile(json_object* object, const std::string& path) {
    ExtensionFileRecord f;
    auto text = [](std::optional<std::string>& field) {
        return [&field](json_object* v, const std::string& k) { field = GetString(v, k); };
    };
    ForEachKey(object, path,
               {
                   {"empty", [&](json_object* v, const std::string& k) { f.empty = GetBool(v, k); }},
                   {"file_name", text(f.file_name)},
                   {"init", text(f.init_function)},
                   {"final", text(f.final_function)},
                   {"kind", [&](json_object* v, const std::string& k) { f.kind = GetInt32(v, k); }},
                   {"functions",
                    [&](json_object* v, const std::string& k) {
                        std::vector<json_object*> items = GetArray(v, k);
                        for (size_t i = 0; i < items.size(); ++i)
                            f.functions.push_back(ReadExtensionFunction(items[i], Index(k, i)));
                    }},
               });
    return f;
}

// Top of the three nested readers: packages hold files, and files hold functions. The path grows
// at each level, so an error deep inside still tells which package, file and function it came
// from.
std::vector<ExtensionPackageRecord> ReadExtensions(json_object* value, const std::string& key) {
    std::vector<ExtensionPackageRecord> packages;
    std::vector<json_object*> items = GetArray(value, key);
    for (size_t i = 0; i < items.size(); ++i) {
        const std::string path = Index(key, i);
        // A new record for each package, so optional texts and files of the one before cannot
        // carry over.
        ExtensionPackageRecord p;
        auto text = [](std::optional<std::string>& field) {
            return [&field](json_object* v, const std::string& k) { field = GetString(v, k); };
        };
        ForEachKey(items[i], path,
                   {
                       {"empty", [&](json_object* v, const std::string& k) { p.empty = GetBool(v, k); }},
                       {"name", text(p.name)},
                       {"second_text", text(p.second_text)},
                       {"third_text", text(p.third_text)},
                       {"files",
                        [&](json_object* v, const std::string& k) {
                            std::vector<json_object*> files = GetArray(v, k);
                            for (size_t j = 0; j < files.size(); ++j)
                                p.files.push_back(ReadExtensionFile(files[j], Index(k, j)));
                        }},
                   });
        packages.push_back(std::move(p));
    }
    return packages;
}

// The top-level "audio": the group names and the sounds laid out by group.
struct ManifestAudio {
    // Tells a manifest without \"audio\" from one whose \"audio\" is empty; AddChunk refuses to
    // generate sound chunks only in the first case.
    bool given = false;
    std::vector<std::string> groups;
    AudioLayout layout;
};

// Collects the group names and the sounds, then lets LayOutAudio divide the sounds. The resulting
// layout supplies both the chunks of the main file and the separate group files that PackManifest
// hands out.
ManifestAudio ReadAudio(json_object* object, const std::string& path, const ManifestPaths& paths) {
    ManifestAudio audio;
    audio.given = true;
    std::vector<AudioAsset> assets;
    ForEachKey(
        object, path,
        {
            {"groups",
             [&](json_object* v, const std::string& k) {
                 std::vector<json_object*> items = GetArray(v, k);
                 for (size_t i = 0; i < items.size(); ++i)
                     audio.groups.push_back(GetString(items[i], Index(k, i)));
             }},
            {"sounds",
             [&](json_object* v, const std::string& k) {
                 std::vector<json_object*> items = GetArray(v, k);
                 for (size_t i = 0; i < items.size(); ++i) {
                     AudioAsset a;
                     // Stays false unless a \"data\" key loads bytes, so a sound can be listed by
                     // its name and file alone.
                     a.hasData = false;
                     ForEachKey(
                         items[i], Index(k, i),
                         {
                             {"name",
                              [&](json_object* x, const std::string& n) { a.name = GetString(x, n); }},
                             {"kind", [&](json_object* x, const std::string& n) { a.kind = GetInt32(x, n); }},
                             {"file",
                              [&](json_object* x, const std::string& n) { a.file = GetString(x, n); }},
                             {"gain",
                              [&](json_object* x, const std::string& n) {
                                  if (!json_object_is_type(x, json_type_double) &&
                                      !json_object_is_type(x, json_type_int))
                                      throw ManifestError(n, "must be a number");
                                  a.gain = static_cast<float>(json_object_get_double(x));
                              }},
                             {"group",
                              [&](json_object* x, const std::string& n) {
                                  // Only the sign and the int32 range are settled here; whether
                                  // the group exists is checked once the whole object has been
                                  // read.
                                  a.group = static_cast<int32_t>(
                                      GetInteger(x, n, 0, std::numeric_limits<int32_t>::max()));
                              }},
                             {"data",
                              [&](json_object* x, const std::string& n) {
                                  // The value is a file name, and the contents are loaded at once,
                                  // so an unreadable file is reported under this sound's key.
                                  a.bytes = paths.Read(GetString(x, n), n);
                                  a.hasData = true;
                              }},
                         });
                     assets.push_back(std::move(a));
                 }
             }},
        });
    // Waits until here because \"sounds\" may stand before \"groups\" in the manifest. Group 0
    // passes even when no groups are listed; with two groups, 0 and 1 pass and 2 is refused.
    for (size_t i = 0; i < assets.size(); ++i)
        if (assets[i].group != 0 && assets[i].group >= static_cast<int32_t>(audio.groups.size()))
            throw ManifestError(Index(Child(path, "sounds"), i) + ".group", "names no group of \"groups\"");
    audio.layout = LayOutAudio(assets);
    return audio;
}

// Appends the chunk for one entry of \"chunks\". The tag is checked first, then the combination of
// source keys; after that the handlers choose and prepare one action, and it runs at the end.
// `bytecode_version` is both input and output: a \"header\" entry sets it, and chunks generated
// from the shared assets read it.
void AddChunk(GameDataWriter& writer, json_object* entry, const std::string& path, const ManifestPaths& paths,
              const ManifestAudio& audio, const ManifestAssets& assets, uint8_t* bytecode_version) {
    json_object* tag_value = nullptr;
    if (!json_object_is_type(entry, json_type_object)) throw ManifestError(path, "must be an object");
    if (!json_object_object_get_ex(entry, "tag", &tag_value))
        throw ManifestError(Child(path, "tag"), "is missing");
    const std::string tag = GetString(tag_value, Child(path, "tag"));
    // The same rule as in GameDataWriter, repeated here so that the error carries the entry's path
    // in the manifest.
    bool tag_ok = tag.size() == 4;
    for (char c : tag) tag_ok = tag_ok && c > ' ' && c < 0x7f;
    if (!tag_ok) throw ManifestError(Child(path, "tag"), "must be four ASCII characters");

    int sources = 0;
    // Each key present adds 1, even when its value is null. An entry with \"header\" and \"hex\"
    // sums to 2 and is refused; a sum of 0 leaves the choice to the tag or to \"extensions\".
    for (const char* key : {"header", "file", "hex", "asm"})
        sources += json_object_object_get_ex(entry, key, nullptr);
    if (sources > 1) throw ManifestError(path, "takes only one of \"header\", \"file\", \"hex\" and \"asm\"");
    if (sources > 0 && json_object_object_get_ex(entry, "extensions", nullptr))
        throw ManifestError(path, "takes \"extensions\" alone, without \"header\", \"file\" or \"hex\"");
    // The action for an entry without a source key, chosen by tag. A source handler below replaces
    // it, so a \"SOND\" chunk given as \"hex\" never gets to the test for \"audio\". It captures
    // locals by reference, which holds because it is called before this function returns.
    std::function<void()> add = [&] {
        const bool sound_chunk = tag == "SOND" || tag == "AUDO" || tag == "AGRP";
        if (sound_chunk && !audio.given)
            throw ManifestError(path, "takes its sounds from \"audio\", which is missing");
        if (tag == "SOND")
            WriteSoundChunk(writer, audio.layout.sounds);
        else if (tag == "AUDO")
            WriteAudioChunk(writer, audio.layout.gameEntries);
        else if (tag == "AGRP")
            WriteAudioGroupChunk(writer, audio.groups);
        else if (tag == "STRG")
            writer.AddStringChunk();
        else if (!WriteAssetChunk(writer, tag, assets, *bytecode_version, path))
            throw ManifestError(path, "needs one of \"header\", \"file\" or \"hex\"");
    };
    // The handlers validate and load but do not touch the writer; they only replace `add`. Their
    // closures copy the header, bytes, program or packages, since the handlers' own locals are
    // gone by the time `add` runs.
    ForEachKey(entry, path,
               {
                   {"tag", [](json_object*, const std::string&) {}},
                   {"header",
                    [&](json_object* v, const std::string& k) {
                        if (tag != "GEN8") throw ManifestError(k, "belongs only to a \"GEN8\" chunk");
                        HeaderInfo h = ReadHeader(v, k);
                        // The rooms were read before any chunk, so their largest instance id is
                        // already known here and the header can be held against it.
                        if (h.last_instance_id < assets.last_instance_id)
                            throw ManifestError(Child(k, "last_instance_id"),
                                                "must be at least " +
                                                    std::to_string(assets.last_instance_id) +
                                                    ", the largest instance id the rooms place");
                        *bytecode_version = h.bytecode_version;
                        // The version is passed on just before this, during the walk over the
                        // entries. Asset chunks placed ahead of the header are therefore written
                        // with the default version.
                        add = [&writer, h] { WriteHeaderChunk(writer, h); };
                    }},
                   {"file",
                    [&](json_object* v, const std::string& k) {
                        std::string name = GetString(v, k);
                        std::vector<uint8_t> bytes = paths.Read(name, k);
                        add = [&writer, tag, bytes] { writer.AddRawChunk(tag, bytes); };
                    }},
                   {"hex",
                    [&](json_object* v, const std::string& k) {
                        std::vector<uint8_t> bytes = GetHex(v, k);
                        // The bytes become the payload as given, without the chunk's tag and
                        // length, which the writer adds.
                        add = [&writer, tag, bytes] { writer.AddRawChunk(tag, bytes); };
                    }},
                   {"asm",
                    [&](json_object* v, const std::string& k) {
                        if (tag != "CODE") throw ManifestError(k, "belongs only to a \"CODE\" chunk");
                        std::string name = GetString(v, k);
                        // The resolved path is needed only for the message, so that an assembler
                        // fault names the source file as well as the manifest key.
                        const std::string full = paths.Find(name);
                        std::vector<uint8_t> bytes = paths.Read(name, k);
                        AssembledProgram program;
                        std::string fault;
                        // Assembling happens here rather than in `add`, so a faulty program stops
                        // the entry before anything of it is appended.
                        if (!AssembleBytecode(std::string(bytes.begin(), bytes.end()), &program, &fault))
                            throw ManifestError(k, full + ": " + fault);
                        add = [&writer, program] { WriteAssembledProgram(writer, program); };
                    }},
                   {"extensions",
                    [&](json_object* v, const std::string& k) {
                        if (tag != "EXTN") throw ManifestError(k, "belongs only to an \"EXTN\" chunk");
                        std::vector<ExtensionPackageRecord> packages = ReadExtensions(v, k);
                        add = [&writer, packages] { WriteExtensionChunk(writer, packages); };
                    }},
               });
    // The one place where the entry reaches the writer, once all its keys have been accepted.
    add();
}

}  // namespace

// Returns false with `error` set when reading, parsing or packing fails. `out` is assigned only
// after the build has succeeded. `bundle_files` may be null, in which case the audio group files
// are not made.
bool PackManifest(const std::string& manifest_path, std::vector<uint8_t>* out, std::string* error,
                  std::map<std::string, std::vector<uint8_t>>* bundle_files,
                  const std::vector<std::string>& asset_dirs) {
    std::vector<uint8_t> text;
    if (!ReadFile(manifest_path, &text)) {
        *error = manifest_path + ": cannot read the manifest";
        return false;
    }
    json_tokener* tokener = json_tokener_new();
    json_object* root = json_tokener_parse_ex(tokener, reinterpret_cast<const char*>(text.data()),
                                              static_cast<int>(text.size()));
    // The error and the position live in the tokener, so both are taken before it is freed.
    json_tokener_error parse_error = json_tokener_get_error(tokener);
    const size_t parse_offset = json_tokener_get_parse_end(tokener);
    json_tokener_free(tokener);
    // Text that stops in the middle, such as {\"chunks\": [, leaves the tokener asking for more
    // input rather than in an error state, hence the separate wording for that case.
    if (!root || parse_error != json_tokener_success) {
        *error = manifest_path + ": not valid JSON at byte " + std::to_string(parse_offset) + ": " +
                 (parse_error == json_tokener_continue ? "unexpected end of text"
                                                       : json_tokener_error_desc(parse_error));
        // root may be null here, which json_object_put accepts.
        json_object_put(root);
        return false;
    }

    // The folder keeps its slash so that a name can be appended directly: \"game/main.json\" gives
    // \"game/\", and a bare \"main.json\" gives an empty prefix.
    const size_t slash = manifest_path.find_last_of('/');
    const ManifestPaths paths{slash == std::string::npos ? "" : manifest_path.substr(0, slash + 1),
                              asset_dirs};
    try {
        GameDataWriter writer;
        // These two borrow from root and hold no reference of their own, so root is released only
        // after the last use of them.
        json_object* chunks = nullptr;
        json_object* audio_object = nullptr;
        const KeyHandler section = [](json_object*, const std::string&) {};  // read by ReadManifestAssets
        // This pass only notes where the sections are. They are read below in a fixed order, so
        // the manifest may list its top-level keys in any order.
        ForEachKey(root, "",
                   {{"chunks", [&](json_object* v, const std::string&) { chunks = v; }},
                    {"audio", [&](json_object* v, const std::string&) { audio_object = v; }},
                    {"code", section},
                    {"options", section},
                    {"sprites", section},
                    {"fonts", section},
                    {"objects", section},
                    {"rooms", section},
                    {"curves", section}});
        // Must come before the chunks, which take their contents and the header's instance id
        // check from it.
        const ManifestAssets assets = ReadManifestAssets(root, paths);
        ManifestAudio audio;
        if (audio_object) audio = ReadAudio(audio_object, "audio", paths);
        if (!chunks) throw ManifestError("chunks", "is missing");
        if (!json_object_is_type(chunks, json_type_array)) throw ManifestError("chunks", "must be an array");
        // The version in force until a \"header\" entry sets another; a manifest without one keeps
        // it throughout.
        uint8_t bytecode_version = HeaderInfo{}.bytecode_version;
        bool page_entries_laid = false;
        for (size_t i = 0; i < json_object_array_length(chunks); ++i) {
            const std::string path = "chunks[" + std::to_string(i) + "]";
            json_object* entry = json_object_array_get_idx(chunks, i);
            // An entry that is no object, or has no text tag, gets an empty name here and passes
            // the order test; AddChunk then reports what is wrong with it.
            json_object* tag = nullptr;
            const std::string name =
                json_object_object_get_ex(entry, "tag", &tag) && json_object_is_type(tag, json_type_string)
                    ? json_object_get_string(tag)
                    : "";
            // The texture chunk points the page entries at its pages: entries laid out after it
            // keep no page, and every sprite and glyph draws white.
            if (name == "TXTR" && !page_entries_laid)
                throw ManifestError(path,
                                    "\"TXTR\" must come after \"TPAG\" (its pages are bound to the entries "
                                    "laid out before it)");
            // Goes by the tag alone, so a \"TPAG\" given as \"file\" or \"hex\" counts as much as
            // a generated one.
            page_entries_laid = page_entries_laid || name == "TPAG";
            AddChunk(writer, entry, path, paths, audio, assets, &bytecode_version);
        }
        *out = writer.Build();
        // Sounds laid out in separate groups are not part of `out`; each such group becomes one
        // file of its own, replacing an item already in the map under that name.
        if (bundle_files)
            for (const auto& [group, entries] : audio.layout.groupEntries)
                (*bundle_files)[AudioGroupFileName(group)] = BuildAudioGroupFile(entries);
    } catch (const std::exception& e) {
        *error = manifest_path + ": " + e.what();
        // The catch covers errors from the manifest readers and from the writer alike, and root
        // has to be released on this path as on the normal one.
        json_object_put(root);
        return false;
    }
    json_object_put(root);
    return true;
}

}  // namespace pack
