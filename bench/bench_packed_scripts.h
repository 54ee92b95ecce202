// Scripts of the interpreter benchmarks as a game ships them: assembled, packed by tessel-pack into
// a game file in a folder of its own, and read by the real loader.
#pragma once

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "core/builtin_variables.h"
#include "core/code_object.h"
#include "core/hooks.h"
#include "core/runner_options.h"
#include "core/script.h"
#include "pack/bytecode_assembler.h"
#include "pack/chunk_writers.h"
#include "run/run_install.h"
#include "runner/game_data.h"
#include "runner/header_options.h"
#include "vm/predecode.h"
#include "vm/vm_install.h"

// if (n < 2) return n; return fib(n - 1) + fib(n - 2);
inline constexpr const char* kBenchFibScript = R"(.code fib args=1 flags=4
    push.v arg.argument0
    push.i.e 2
    set.i.v 1
    bf recurse
    push.v arg.argument0
    ret.v
recurse:
    push.v arg.argument0
    push.i.e 1
    sub.i.v
    call.i scr_fib 1
    push.v arg.argument0
    push.i.e 2
    sub.i.v
    call.i scr_fib 1
    add.v.v
    ret.v
)";

[[noreturn]] inline void BenchVM_Fail(const char* bench, const std::string& why) {
    std::fprintf(stderr, "%s: %s\n", bench, why.c_str());
    std::exit(1);
}

// Packs `program` (assembler text after an empty main code) with a script "scr_<name>" for each
// name, loads it and returns the scripts' code in the order named.
inline std::vector<CCode*> BenchVM_LoadPackedScripts(const char* bench, const std::string& program,
                                                     const std::vector<std::string>& names) {
    // The folder is the working folder for the rest of the run; the folders go when the run ends.
    static std::vector<std::string> folders;
    if (folders.empty())
        std::atexit([] {
            std::error_code ignored;
            for (const std::string& f : folders) std::filesystem::remove_all(f, ignored);
        });
    std::string folder = std::string("/tmp/") + bench + ".XXXXXX";
    if (!mkdtemp(folder.data())) BenchVM_Fail(bench, "no folder");
    folders.push_back(folder);
    if (chdir(folder.c_str()) != 0 || mkdir("assets", 0755) != 0) BenchVM_Fail(bench, "no assets folder");
    pack::AssembledProgram assembled;
    std::string error;
    if (!pack::AssembleBytecode(".code main\n    exit.i\n" + program, &assembled, &error))
        BenchVM_Fail(bench, error);
    std::vector<pack::ScriptEntry> scripts;
    for (const std::string& name : names)
        scripts.push_back({false, "scr_" + name, static_cast<uint32_t>(assembled.CodeIndex(name)), false});
    pack::GameDataWriter writer;
    pack::HeaderInfo header;
    header.bytecode_version = 17;
    pack::WriteHeaderChunk(writer, header);
    pack::WriteScriptChunk(writer, scripts);
    pack::WriteAssembledProgram(writer, assembled);
    const std::vector<uint8_t> bytes = writer.Build();
    FILE* file = std::fopen("assets/game.unx", "wb");
    if (!file || std::fwrite(bytes.data(), 1, bytes.size(), file) != bytes.size())
        BenchVM_Fail(bench, "no game file");
    std::fclose(file);

    VMBuffer_FreeDecodedHook = VM_FreeDecoded;
    Run_InstallHooks();  // variable access, the argument variables among them
    BuiltinVar_Init();
    Options_SetDefaults();
    RunnerOptions.gameFile = "game.unx";
    if (!RunnerLoadGame() || !Runner_HeaderPrePass(Runner_GameData().image, Runner_GameData().size) ||
        !LoadGameData() || !Script_Prepare())
        BenchVM_Fail(bench, "the game does not load");
    VM_InstallHooks();
    std::vector<CCode*> codes;
    for (const std::string& name : names) {
        CCode* code = Script_Data(Script_FindIndex(("scr_" + name).c_str()))->GetCode();
        if (!code) BenchVM_Fail(bench, "scr_" + name + " has no code");
        codes.push_back(code);
    }
    return codes;
}
