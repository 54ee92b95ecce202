// The manifest's JSON helpers: each value read with the key path it came from, so a fault names
// the key.
#pragma once

#include <json-c/json.h>

#include <cerrno>
#include <cstdint>
#include <fstream>
#include <functional>
#include <iterator>
#include <limits>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

namespace pack {

// A manifest fault: the key path and what is wrong with it.
struct ManifestError : std::runtime_error {
    ManifestError(const std::string& key, const std::string& what)
        : std::runtime_error("key '" + key + "': " + what) {}
};

inline std::string Child(const std::string& path, const std::string& key) {
    return path.empty() ? key : path + "." + key;
}

inline bool ReadFile(const std::string& path, std::vector<uint8_t>* out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    out->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

inline int64_t GetInteger(json_object* value, const std::string& key, int64_t lo, int64_t hi) {
    if (!json_object_is_type(value, json_type_int)) throw ManifestError(key, "must be an integer");
    errno = 0;
    int64_t v = json_object_get_int64(value);
    if (errno == ERANGE || v < lo || v > hi)
        throw ManifestError(key, "must lie between " + std::to_string(lo) + " and " + std::to_string(hi));
    return v;
}

inline std::string GetString(json_object* value, const std::string& key) {
    if (!json_object_is_type(value, json_type_string)) throw ManifestError(key, "must be a string");
    return std::string(json_object_get_string(value), json_object_get_string_len(value));
}

inline bool GetBool(json_object* value, const std::string& key) {
    if (!json_object_is_type(value, json_type_boolean)) throw ManifestError(key, "must be true or false");
    return json_object_get_boolean(value);
}

inline std::vector<uint8_t> GetHex(json_object* value, const std::string& key) {
    std::string text = GetString(value, key);
    if (text.size() % 2 != 0) throw ManifestError(key, "hex text must have an even number of digits");
    std::vector<uint8_t> bytes;
    for (size_t i = 0; i < text.size(); i += 2) {
        auto digit = [&](char c) -> int {
            if (c >= '0' && c <= '9') return c - '0';
            if (c >= 'a' && c <= 'f') return c - 'a' + 10;
            if (c >= 'A' && c <= 'F') return c - 'A' + 10;
            throw ManifestError(key, std::string("'") + c + "' is not a hex digit");
        };
        bytes.push_back(static_cast<uint8_t>(digit(text[i]) * 16 + digit(text[i + 1])));
    }
    return bytes;
}

// Calls `handle` for each key of an object; keys it does not know are errors.
using KeyHandler = std::function<void(json_object*, const std::string&)>;
inline void ForEachKey(json_object* object, const std::string& path,
                       const std::map<std::string, KeyHandler>& handlers) {
    if (!json_object_is_type(object, json_type_object)) throw ManifestError(path, "must be an object");
    json_object_object_foreach(object, name, value) {
        auto it = handlers.find(name);
        if (it == handlers.end()) throw ManifestError(Child(path, name), "unknown key");
        it->second(value, Child(path, name));
    }
}

inline std::vector<json_object*> GetArray(json_object* value, const std::string& key) {
    if (!json_object_is_type(value, json_type_array)) throw ManifestError(key, "must be an array");
    std::vector<json_object*> items;
    for (size_t i = 0; i < json_object_array_length(value); ++i)
        items.push_back(json_object_array_get_idx(value, i));
    return items;
}

inline std::string Index(const std::string& key, size_t i) {
    return key + "[" + std::to_string(i) + "]";
}

inline int32_t GetInt32(json_object* value, const std::string& key) {
    return static_cast<int32_t>(
        GetInteger(value, key, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

// Where the manifest's file names are looked up: an absolute name as it is, else beside the
// manifest, else in each folder of generated assets in turn.
struct ManifestPaths {
    std::string base_dir;  // with its trailing slash, or empty
    std::vector<std::string> asset_dirs;

    std::string Find(const std::string& name) const {
        if (name.starts_with('/')) return name;
        if (std::ifstream(base_dir + name).good()) return base_dir + name;
        for (const std::string& dir : asset_dirs)
            if (std::ifstream(dir + "/" + name).good()) return dir + "/" + name;
        return base_dir + name;
    }
    // The file's bytes, or a fault naming the key and where it was looked for.
    std::vector<uint8_t> Read(const std::string& name, const std::string& key) const {
        std::vector<uint8_t> bytes;
        const std::string full = Find(name);
        if (!ReadFile(full, &bytes)) {
            std::string where = "beside the manifest";
            for (const std::string& dir : asset_dirs) where += ", in " + dir;
            throw ManifestError(key, "cannot read file " + name + " (looked " + where + ")");
        }
        return bytes;
    }
};

}  // namespace pack
