// tessel-pack MANIFEST -o OUTPUT [-I ASSET_DIR]...: packs a manifest and its asset files into a
// game file; file names the manifest gives are looked up beside it, then in each ASSET_DIR.
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "pack/game_data_writer.h"
#include "pack/manifest.h"

int main(int argc, char** argv) {
    std::string manifest, output;
    std::vector<std::string> asset_dirs;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "-o") == 0 && i + 1 < argc) {
            output = argv[++i];
        } else if (std::strcmp(argv[i], "-I") == 0 && i + 1 < argc) {
            asset_dirs.push_back(argv[++i]);
        } else if (manifest.empty() && argv[i][0] != '-') {
            manifest = argv[i];
        } else {
            manifest.clear();
            break;
        }
    }
    if (manifest.empty() || output.empty()) {
        std::fprintf(stderr, "usage: tessel-pack MANIFEST -o OUTPUT [-I ASSET_DIR]...\n");
        return 2;
    }
    const size_t slash = output.find_last_of('/');
    const std::string folder = slash == std::string::npos ? "" : output.substr(0, slash + 1);
    // The runtime reads ini files from the bundle: a bundled one would stand in for a new player's
    // defaults (and hide the saved scores where the bundle is read first).
    std::error_code ignored;
    if (std::filesystem::exists(folder + "save.ini", ignored)) {
        std::fprintf(stderr,
                     "tessel-pack: %ssave.ini lies beside the game file; the game's saves belong in its save "
                     "area, not in the bundle (remove the file)\n",
                     folder.c_str());
        return 1;
    }
    std::vector<uint8_t> file;
    std::string error;
    std::map<std::string, std::vector<uint8_t>> bundle_files;
    bool ok = pack::PackManifest(manifest, &file, &error, &bundle_files, asset_dirs);
    // Audio group files go beside the game file.
    for (auto it = bundle_files.begin(); ok && it != bundle_files.end(); ++it)
        ok = pack::WriteFileAtomically(folder + it->first, it->second, &error);
    if (!ok || !pack::WriteFileAtomically(output, file, &error)) {
        std::fprintf(stderr, "tessel-pack: %s\n", error.c_str());
        return 1;
    }
    std::printf("tessel-pack: wrote %s (%zu bytes)\n", output.c_str(), file.size());
    return 0;
}
