// tessel-pack MANIFEST -o OUTPUT: packs a manifest and its asset files into a game file.
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "pack/game_data_writer.h"
#include "pack/manifest.h"

int main(int argc, char** argv) {
    std::string manifest, output;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "-o") == 0 && i + 1 < argc) {
            output = argv[++i];
        } else if (manifest.empty() && argv[i][0] != '-') {
            manifest = argv[i];
        } else {
            manifest.clear();
            break;
        }
    }
    if (manifest.empty() || output.empty()) {
        std::fprintf(stderr, "usage: tessel-pack MANIFEST -o OUTPUT\n");
        return 2;
    }
    std::vector<uint8_t> file;
    std::string error;
    std::map<std::string, std::vector<uint8_t>> bundle_files;
    bool ok = pack::PackManifest(manifest, &file, &error, &bundle_files);
    // Audio group files go beside the game file.
    const size_t slash = output.find_last_of('/');
    const std::string folder = slash == std::string::npos ? "" : output.substr(0, slash + 1);
    for (auto it = bundle_files.begin(); ok && it != bundle_files.end(); ++it)
        ok = pack::WriteFileAtomically(folder + it->first, it->second, &error);
    if (!ok || !pack::WriteFileAtomically(output, file, &error)) {
        std::fprintf(stderr, "tessel-pack: %s\n", error.c_str());
        return 1;
    }
    std::printf("tessel-pack: wrote %s (%zu bytes)\n", output.c_str(), file.size());
    return 0;
}
