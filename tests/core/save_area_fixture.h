// A game named "TestGame" with a save area in the test's own HOME and a working directory of its
// own, so "assets/" (the bundle) starts empty too. Both are put back afterwards.
#pragma once

#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "core/save_area.h"
#include "support/test_support.h"

namespace tessel_test {

class GameFilesTest : public SaveAreaTest {
protected:
    void SetUp() override {
        SaveAreaTest::SetUp();
        work_ = std::make_unique<TempDir>();
        old_cwd_ = std::filesystem::current_path().string();
        ASSERT_EQ(chdir(work_->Path().c_str()), 0);
        UnrestrictedFileAccess = false;
        Game_SetDisplayName("TestGame");
    }
    void TearDown() override {
        Game_SetDisplayName("");
        UnrestrictedFileAccess = false;
        EXPECT_EQ(chdir(old_cwd_.c_str()), 0);
        work_.reset();
        SaveAreaTest::TearDown();
    }

    // The save prefix as the game sees it, doubled slash included.
    std::string Prefix() const { return SaveArea("TestGame") + "/"; }
    // Real paths of a file in the save area and in the bundle.
    std::string SaveFile(const std::string& name) const { return SaveArea("TestGame") + name; }
    std::string BundleFile(const std::string& name) const { return work_->File("assets/" + name); }
    const std::string& WorkDir() const { return work_->Path(); }

    // Writes a file, creating its folders.
    static void Put(const std::string& path, const std::string& bytes) {
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        WriteFileText(path, bytes);
    }

private:
    std::unique_ptr<TempDir> work_;
    std::string old_cwd_;
};

}  // namespace tessel_test
