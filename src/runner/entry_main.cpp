// Entry point of the game program. Interim: until the runner's start-up lands it checks the game
// file named by "-game" (default "game.unx" beside the program), logs each chunk and exits.
#include <unistd.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "runner/game_data_reader.h"

namespace {

FILE* g_log = nullptr;

void Log(const char* format, ...) {
    va_list args;
    va_start(args, format);
    char text[4096];
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    std::fputs(text, stdout);
    std::fflush(stdout);
    if (g_log) {
        std::fputs(text, g_log);
        std::fflush(g_log);
    }
}

}  // namespace

int main(int argc, char** argv) {
    std::string game;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "-game") == 0 && game.empty())
            game = i + 1 < argc ? argv[++i] : "";
        else if (std::strcmp(argv[i], "-output") == 0 && i + 1 < argc && !g_log)
            g_log = std::fopen(argv[++i], "a");
    }
    if (game.empty()) {
        // The default file sits beside the program.
        char exe[4096];
        ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
        std::string dir = ".";
        if (n > 0) {
            exe[n] = '\0';
            dir.assign(exe, std::strrchr(exe, '/') - exe);
        }
        game = dir + "/game.unx";
    }

    Log("RunnerLoadGame: %s\n", game.c_str());
    std::ifstream in(game, std::ios::binary);
    std::vector<uint8_t> image((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (!in.is_open() || image.empty()) {
        Log("Unable to find game!!: %s\n", game.c_str());
        return 1;
    }
    Log("Loaded File %s(%d)\n", game.c_str(), static_cast<int>(image.size()));

    GameDataImage file(image.data(), image.size());
    if (!file.IsForm()) {
        Log("%s: not a game-data file (no FORM header matching its size)\n", game.c_str());
        return 1;
    }
    Log("IFF wad found\n");
    std::vector<GameDataChunk> chunks;
    std::string error;
    if (!file.Chunks(&chunks, &error)) {
        Log("%s\n", error.c_str());
        return 1;
    }
    for (const GameDataChunk& chunk : chunks)
        Log("Process Chunk: %s   %d  (%4.2fMB)\n", chunk.tag, static_cast<int>(chunk.length),
            chunk.length / 1048576.0);
    if (g_log) std::fclose(g_log);
    return 0;
}
