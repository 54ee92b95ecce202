// The game's clean data build: the script table listed, the art drawn, the sounds and songs
// synthesised and encoded, and game.unx packed, each into a fresh folder as a clean build does.
// It runs on every clean build and twice in CI; the goal is under 30 seconds.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

bool Run(const std::string& command) {
    return std::system((command + " >/dev/null").c_str()) == 0;
}

void BM_CleanGameDataBuild(benchmark::State& state) {
    const std::string data = TESSEL_SOURCE_DIR "/game/data/";
    const std::string bin = TESSEL_BUILD_DIR "/";
    const std::string fonts = TESSEL_FONT_DIR;
    for (auto _ : state) {
        char folder_template[] = "/tmp/tessel-data-bench-XXXXXX";
        const std::string out = mkdtemp(folder_template);
        const bool ok = Run(bin + "vespertune-code-table " + out + "/code_table.txt") &&
                        Run(bin + "tessel-art " + data + "art.txt " + fonts + " " + out) &&
                        Run(bin + "tessel-synth " + data + "sounds.txt " + data + "score.txt " + out) &&
                        Run(bin + "tessel-pack " + data + "manifest.json -I " + out + " -I " + fonts +
                            " -o " + out + "/game.unx");
        std::filesystem::remove_all(out);
        if (!ok) {
            state.SkipWithError("a step of the data build failed");
            break;
        }
    }
}
BENCHMARK(BM_CleanGameDataBuild)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
