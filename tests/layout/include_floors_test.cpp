// The source tree stands on floors: a folder under src/ includes only folders on lower floors, so
// the runner sits on top and every upward call goes through a hook. This reads every quoted include
// of src/ and names the file and line of each one that points up or sideways.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "support/test_support.h"

namespace {

namespace fs = std::filesystem;

// The floors of ARCHITECTURE.md. A folder missing here is a fault of its own: a new subsystem must
// be given its floor before it lands.
const std::map<std::string, int> kFloors = {
    {"core", 1},    {"platform", 2}, {"input", 2}, {"audio", 2},  {"gfx", 3},  {"data", 4},
    {"draw", 4},    {"net", 5},      {"ext", 5},   {"seq", 5},    {"room", 6}, {"run", 6},
    {"physics", 6}, {"builtins", 7}, {"vm", 7},    {"runner", 8},
};

// Same-floor pairs that may include each other's headers, from the including side. Rooms and the
// run loop call each other by design; the world's two halves own the physics bodies of their rooms
// and instances, and the physics step moves the room's instances and runs their events.
const std::set<std::pair<std::string, std::string>> kAllowedSideways = {
    {"room", "run"},    {"run", "room"},     {"room", "physics"},
    {"run", "physics"}, {"physics", "room"}, {"physics", "run"}};

struct Violation {
    std::string where;  // folder/file:line
    std::string include;
};

bool IsSource(const fs::path& path) {
    const std::string ext = path.extension().string();
    return ext == ".h" || ext == ".cpp";
}

// The folder of a quoted include (`#include "gfx/surface.h"` gives "gfx"); false for any other line,
// angle-bracket includes and names without a folder.
bool IncludedFolder(const std::string& line, std::string* folder) {
    size_t at = line.find_first_not_of(" \t");
    if (at == std::string::npos || line[at] != '#') return false;
    at = line.find_first_not_of(" \t", at + 1);
    if (at == std::string::npos || line.compare(at, 7, "include") != 0) return false;
    at = line.find_first_not_of(" \t", at + 7);
    if (at == std::string::npos || line[at] != '"') return false;
    const size_t slash = line.find('/', at + 1);
    const size_t close = line.find('"', at + 1);
    if (slash == std::string::npos || close == std::string::npos || slash > close) return false;
    *folder = line.substr(at + 1, slash - at - 1);
    return !folder->empty();
}

// Every include of `root`'s folders that does not point to a lower floor; unknown folders (of the
// includer or the included) are reported too.
std::vector<Violation> FindViolations(const fs::path& root, std::vector<std::string>* unknown_folders) {
    std::vector<Violation> found;
    for (const fs::directory_entry& folder : fs::directory_iterator(root)) {
        if (!folder.is_directory()) continue;
        const std::string from = folder.path().filename().string();
        const auto from_floor = kFloors.find(from);
        if (from_floor == kFloors.end()) {
            unknown_folders->push_back(from);
            continue;
        }
        for (const fs::directory_entry& file : fs::directory_iterator(folder.path())) {
            if (!file.is_regular_file() || !IsSource(file.path())) continue;
            std::ifstream in(file.path());
            std::string line;
            for (int number = 1; std::getline(in, line); ++number) {
                std::string to;
                if (!IncludedFolder(line, &to)) continue;
                if (to == from) continue;
                const auto to_floor = kFloors.find(to);
                const bool allowed = to_floor != kFloors.end() && (to_floor->second < from_floor->second ||
                                                                   kAllowedSideways.count({from, to}) != 0);
                if (!allowed)
                    found.push_back(
                        {from + "/" + file.path().filename().string() + ":" + std::to_string(number), line});
            }
        }
    }
    std::sort(found.begin(), found.end(),
              [](const Violation& a, const Violation& b) { return a.where < b.where; });
    return found;
}

std::string Describe(const std::vector<Violation>& violations) {
    std::string text;
    for (const Violation& v : violations) text += "  " + v.where + ": " + v.include + "\n";
    return text;
}

TEST(IncludeFloors, NoFolderIncludesAHigherOrSidewaysFloor) {
    std::vector<std::string> unknown;
    const std::vector<Violation> violations = FindViolations(fs::path(TESSEL_SOURCE_DIR) / "src", &unknown);
    EXPECT_TRUE(unknown.empty()) << "folders under src/ without a floor: "
                                 << ::testing::PrintToString(unknown);
    EXPECT_TRUE(violations.empty()) << violations.size() << " includes point up or sideways:\n"
                                    << Describe(violations);
}

// The check itself: a small tree with one include of each kind.
TEST(IncludeFloors, CheckNamesFileAndLineOfEachUpwardInclude) {
    tessel_test::TempDir dir;
    const fs::path root = dir.File("src");
    fs::create_directories(root / "gfx");
    fs::create_directories(root / "run");
    fs::create_directories(root / "room");
    tessel_test::WriteFileText((root / "gfx" / "a.cpp").string(),
                               "#include \"gfx/a.h\"\n#include \"core/rvalue.h\"\n"
                               "  #  include \"runner/startup.h\"\n#include <runner/system.h>\n");
    tessel_test::WriteFileText((root / "run" / "b.h").string(),
                               "#include \"room/room.h\"\n#include \"draw/sprite.h\"\n#include \"vm/x.h\"\n");
    tessel_test::WriteFileText((root / "room" / "c.cpp").string(), "#include \"data/ds_map.h\"\n");
    tessel_test::WriteFileText((root / "room" / "notes.txt").string(), "#include \"runner/startup.h\"\n");
    fs::create_directories(root / "newfolder");

    std::vector<std::string> unknown;
    std::vector<Violation> violations = FindViolations(root, &unknown);
    std::vector<std::string> where;
    for (const Violation& v : violations) where.push_back(v.where);
    std::sort(where.begin(), where.end());
    EXPECT_EQ(where, (std::vector<std::string>{"gfx/a.cpp:3", "run/b.h:3"}));
    EXPECT_EQ(unknown, (std::vector<std::string>{"newfolder"}));
}

// Headers are found by their folder, but a name that two folders share is read as the wrong one
// at a glance and in every search: each header name is used once. The one exception is hooks.h,
// which every folder that calls upward has, always with its folder in front.
TEST(IncludeFloors, NoTwoHeadersShareAFileName) {
    std::map<std::string, std::vector<std::string>> folders_of;
    for (const fs::directory_entry& entry :
         fs::recursive_directory_iterator(fs::path(TESSEL_SOURCE_DIR) / "src"))
        if (entry.is_regular_file() && entry.path().extension() == ".h" &&
            entry.path().filename() != "hooks.h")
            folders_of[entry.path().filename().string()].push_back(
                entry.path().parent_path().filename().string());
    std::string shared;
    for (const auto& [name, folders] : folders_of)
        if (folders.size() > 1) shared += "  " + name + ": " + ::testing::PrintToString(folders) + "\n";
    EXPECT_TRUE(shared.empty()) << "header names used in more than one folder:\n" << shared;
}

}  // namespace
