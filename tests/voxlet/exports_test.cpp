// What libvoxlet.so shows the dynamic loader: exactly its five names, under the linkage the game's
// loader looks for, no extension initialiser, and no library beyond the C++ runtime and threads.
#include <elf.h>

#include <set>

#include "support/elf_symbols.h"
#include "voxlet_fixture.h"

namespace voxlet_test {
namespace {

using tessel_test::DynamicInfo;
using tessel_test::ReadDynamicInfo;

TEST(VoxletExports, ExactlyTheLibraryInterface) {
    const DynamicInfo info = ReadDynamicInfo(VOXLET_LIBRARY_PATH);
    const std::map<std::string, unsigned char> expected = {
        {"Speak", STT_FUNC},         {"SpeakStop", STT_FUNC}, {"_Z8runSpeakPv", STT_FUNC},
        {"speakThread", STT_OBJECT}, {"input", STT_OBJECT},
    };
    EXPECT_EQ(info.defined, expected);
    EXPECT_EQ(info.defined.count("_Z21HbExtensionInitialisePK17HbRunnerInterfacem"), 0u);
}

TEST(VoxletExports, NeedsOnlyTheCxxRuntimeAndThreads) {
    // The sanitizer build adds its own runtimes.
    const std::set<std::string> allowed = {"libstdc++.so.6",  "libm.so.6",    "libgcc_s.so.1", "libc.so.6",
                                           "libpthread.so.0", "libasan.so.8", "libubsan.so.1"};
    const DynamicInfo info = ReadDynamicInfo(VOXLET_LIBRARY_PATH);
    EXPECT_FALSE(info.needed.empty());
    for (const std::string& name : info.needed) EXPECT_TRUE(allowed.count(name)) << name;
}

TEST_F(VoxletTest, LoadsWithEveryNameBound) {
    for (const char* name : {"Speak", "SpeakStop", "_Z8runSpeakPv", "speakThread", "input"}) {
        EXPECT_NE(Symbol(name), nullptr) << name;
    }
    EXPECT_EQ(Symbol("_Z21HbExtensionInitialisePK17HbRunnerInterfacem"), nullptr);
    EXPECT_EQ(Symbol("HbExtensionInitialise"), nullptr);
}

}  // namespace
}  // namespace voxlet_test
