// Prints the compiled game's script table, one name a line in code-index order: the "CODE" chunk
// that tessel-pack writes must name its entries exactly so.
#include <cstdio>

#include "core/code_object.h"
#include "game/game_code.h"
#include "runner/code_linking.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: vespertune-code-table OUTPUT\n");
        return 2;
    }
    GameCodeInfo info;
    game::GameCode_FillInfo(&info);
    FILE* out = std::fopen(argv[1], "w");
    if (!out) {
        std::fprintf(stderr, "vespertune-code-table: cannot write %s\n", argv[1]);
        return 1;
    }
    std::fprintf(out, "# The compiled script table, generated from game/game_code.cpp.\n");
    for (int32_t i = 0; i < info.scriptCount; ++i) std::fprintf(out, "%s\n", info.scripts[i].name);
    return std::fclose(out) == 0 ? 0 : 1;
}
