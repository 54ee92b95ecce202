// The "EXTN" chunk written by tessel-pack and read back, and corrupt chunks that must each be
// refused with their own message.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/little_endian.h"
#include "ext_test_support.h"
#include "pack/extension_chunk_writer.h"

namespace ext_test {
namespace {

using pack::ExtensionFileRecord;
using pack::ExtensionFunctionRecord;
using pack::ExtensionPackageRecord;

// The external name is derived, "after" giving "ext_after", so a reader that mixed up the two
// texts would be noticed. The argument count and the list of kinds are set separately and need not
// agree.
ExtensionFunctionRecord Function(const char* name, int32_t id, int32_t arg_count,
                                 std::vector<int32_t> kinds = {}) {
    ExtensionFunctionRecord f;
    f.name = name;
    f.external_name = std::string("ext_") + name;
    f.id = id;
    f.arg_count = arg_count;
    f.arg_kinds = std::move(kinds);
    return f;
}

// Keeps the built file and the place of its "EXTN" chunk after a load, because the corruption test
// works out the expected file offsets from `chunk_`.
class ExtensionChunkTest : public ExtTest {
protected:
    // Builds the file and reads its "EXTN" chunk; false with the reader's error.
    bool Load(const std::vector<ExtensionPackageRecord>& packages, std::string* error,
              void (*patch)(std::vector<uint8_t>& file, uint32_t payload) = nullptr) {
        pack::GameDataWriter writer;
        pack::WriteHeaderChunk(writer, pack::HeaderInfo{});
        pack::WriteExtensionChunk(writer, packages);
        writer.AddStringChunk();
        // Being the last chunk, it puts four bytes with no closing zero at the end of the file.
        // The "unterminated name" case points a name at them.
        writer.AddRawChunk("ZZZZ", {'A', 'B', 'C', 'D'});  // unterminated text at the very end
        file_ = writer.Build();
        GameDataImage probe(file_.data(), file_.size());
        std::vector<GameDataChunk> chunks;
        EXPECT_TRUE(probe.Chunks(&chunks, error));
        for (const GameDataChunk& c : chunks)
            if (std::strcmp(c.tag, "EXTN") == 0) chunk_ = c;
        // The chunk is located before the patch, so damage to its payload cannot disturb the
        // search. The bytes are changed in place and the size stays the same, so `chunk_` still
        // fits the image made next.
        if (patch) patch(file_, chunk_.offset);
        GameDataImage image(file_.data(), file_.size());
        return Extension_LoadChunk(image, chunk_, error);
    }

    std::vector<uint8_t> file_;
    GameDataChunk chunk_{};
};

// Covers what a reader could lose on the way: empty slots, records longer than the descriptor can
// hold, functions sharing an id or a name, and texts that are absent.
TEST_F(ExtensionChunkTest, RoundTripKeepsSlotsOrderAndKinds) {
    ExtensionFunctionRecord wide = Function("wide", 3, 20);
    // Even positions hold 7 and odd ones 1, neither of them the 2 that stands for a kind not
    // given.
    for (int i = 0; i < 20; ++i) wide.arg_kinds.push_back(i % 2 ? 1 : 7);
    ExtensionFunctionRecord after = Function("after", 4, 2, {1, 2});
    after.return_kind = 1;
    after.kind = 12;
    ExtensionFileRecord file;
    file.file_name = "probe.so";
    file.init_function = "probe_init";
    file.final_function = "probe_final";
    file.kind = 9;
    // "wide" comes before "after" on purpose, and "dup" appears twice under id 6, first with count
    // -1 and then with 3.
    file.functions = {
        Function("f", 1, 1, {1}),        wide, after, Function("any", 5, -1), Function("dup", 6, -1),
        Function("dup", 6, 3, {2, 2, 2})};
    ExtensionFileRecord empty_file;
    empty_file.empty = true;
    ExtensionPackageRecord first;
    first.name = "First";
    first.second_text = "two";
    first.third_text = "three";
    first.files = {file, empty_file};
    ExtensionPackageRecord hole;
    hole.empty = true;
    ExtensionPackageRecord second;  // no name
    ExtensionFileRecord other;
    other.file_name = "other.so";
    other.functions = {Function("f", 2, 0), Function("only_negative", 7, -3)};
    second.files = {other};

    std::string error;
    ASSERT_TRUE(Load({first, hole, second}, &error)) << error;
    // The empty slot counts too, so the last package keeps index 2 and is not moved down to 1.
    ASSERT_EQ(Extension_GetPackageCount(), 3);
    EXPECT_EQ(Extension_GetPackage(1), nullptr) << "offset 0 leaves the slot empty";
    CExtensionPackage* p = Extension_GetPackage(0);
    ASSERT_NE(p, nullptr);
    EXPECT_STREQ(p->m_name, "First");
    EXPECT_STREQ(p->m_secondText, "two");
    EXPECT_STREQ(p->m_thirdText, "three");
    // A new descriptor starts with a made-up "temp" name, so the reader has to clear it when the
    // record has none.
    EXPECT_EQ(Extension_GetPackage(2)->m_name, nullptr) << "name offset 0 replaces the temporary name";
    ASSERT_EQ(p->FileCount(), 2);
    const CExtensionFile* f = p->GetFile(0);
    EXPECT_STREQ(f->m_fileName, "probe.so");
    EXPECT_STREQ(f->m_initFunction, "probe_init");
    EXPECT_STREQ(f->m_finalFunction, "probe_final");
    EXPECT_EQ(f->m_kind, 9);
    const CExtensionFile* blank = p->GetFile(1);
    EXPECT_EQ(blank->m_fileName, nullptr);
    EXPECT_EQ(blank->m_initFunction, nullptr);
    EXPECT_EQ(blank->FunctionCount(), 0);
    EXPECT_EQ(p->GetFile(2), nullptr);

    const CExtensionFunction* w = f->GetFunction(1);
    EXPECT_EQ(w->m_argCount, 20);
    for (int i = 0; i < 16; ++i) EXPECT_EQ(w->GetArgKind(i), i % 2 ? 1 : 7) << i;
    // Position 16 is even and was written as 7, so reading 2 shows that it was not kept. The count
    // above stays 20 all the same: only the kinds are limited to 16.
    EXPECT_EQ(w->GetArgKind(16), 2) << "kinds past 16 are dropped";
    const CExtensionFunction* a = f->GetFunction(2);
    // The four dropped kinds still take up room in the file. A reader that went on from where it
    // stopped storing would land inside "wide" and not at this record.
    EXPECT_STREQ(a->m_name, "after") << "the next record is found at its own offset";
    EXPECT_STREQ(a->m_externalName, "ext_after");
    EXPECT_EQ(a->m_id, 4);
    EXPECT_EQ(a->m_kind, 12);
    EXPECT_EQ(a->m_returnKind, 1);
    EXPECT_EQ(a->GetArgKind(0), 1);
    EXPECT_EQ(a->GetArgKind(1), 2);
    const CExtensionFunction* any = f->GetFunction(3);
    EXPECT_EQ(any->m_argCount, -1);
    // Kinds that the record does not give read as 2.
    for (int i = 0; i < 16; ++i) EXPECT_EQ(any->GetArgKind(i), 2);

    // Both named packages declare an "f", with ids 1 and 2. The search goes in package order,
    // steps over the empty slot and compares case, as the next line shows.
    EXPECT_EQ(ExtensionTable_FindFunctionId("f"), 1) << "the first package's";
    EXPECT_EQ(ExtensionTable_FindFunctionId("F"), -1);
    EXPECT_EQ(ExtensionTable_FindFunctionId("missing"), -1);
    // Id 6 has the counts -1 and 3. The negative one is passed over as long as a later function
    // with the same id offers 0 or more.
    EXPECT_EQ(ExtensionTable_GetArgumentCount(6), 3) << "the first count of 0 or more";
    // The only count for id 7 is negative, so it is returned as it is. An unknown id gives -100,
    // which keeps it apart from declared negative counts such as -1 and -3.
    EXPECT_EQ(ExtensionTable_GetArgumentCount(7), -3);
    EXPECT_EQ(ExtensionTable_GetArgumentCount(99), -100);
    EXPECT_STREQ(Extension_GetExternalName(4), "ext_after");
    EXPECT_EQ(Extension_GetExternalName(99), nullptr);
    // The package finds the same descriptor by id and by name, and it is the one the file holds,
    // not a copy.
    EXPECT_EQ(p->FindFunction(4), a);
    EXPECT_EQ(p->FindFunction("after"), a);

    Extension_ResetPackages();
    EXPECT_EQ(Extension_GetPackageCount(), 0);
    EXPECT_EQ(ExtensionTable_FindFunctionId("f"), -1);
}

// Works on the descriptors directly, without a chunk, to check their own rules for counts, bounds
// and copying.
TEST_F(ExtensionChunkTest, DescriptorCountsAndCopies) {
    CExtensionPackage package;
    EXPECT_EQ(std::strncmp(package.m_name, "temp", 4), 0);
    // The digits start after the four letters of "temp". The number lies in 0 to 998.
    const int number = std::atoi(package.m_name + 4);
    EXPECT_GE(number, 0);
    EXPECT_LT(number, 999);
    package.SetFileCount(3);
    package.GetFile(2)->SetFunctionCount(2);
    package.SetFileCount(1);
    EXPECT_EQ(package.FileCount(), 1);
    package.SetFileCount(2);
    EXPECT_EQ(package.GetFile(1)->FunctionCount(), 0) << "new positions hold new descriptors";

    CExtensionFunction source;
    source.SetName("copy");
    source.m_id = 8;
    source.SetArgKind(3, 1);
    source.SetArgKind(16, 1);  // ignored
    CExtensionFile* file = package.GetFile(0);
    file->SetFunctionCount(1);
    // SetFunction copies the descriptor with its name text, so renaming the source afterwards
    // leaves the stored one as it was.
    file->SetFunction(0, source);
    source.SetName("changed");
    EXPECT_STREQ(file->GetFunction(0)->m_name, "copy");
    EXPECT_EQ(file->GetFunction(0)->GetArgKind(3), 1);
    EXPECT_EQ(file->GetFunction(0)->m_id, 8);
    // An index outside the list gives null, so callers can test the result and need not check the
    // range first.
    EXPECT_EQ(file->GetFunction(-1), nullptr);
}

// Offsets inside the payload of a chunk with one package, one file and one function of one
// argument, as the writer lays it out.
constexpr uint32_t kPackage = 8, kFile = 28, kFunction = 52;

// Overwrites one 32-bit word in the machine's byte order. The four bytes must lie inside the file,
// as nothing is checked here.
void Put(std::vector<uint8_t>& file, uint32_t at, uint32_t value) {
    std::memcpy(file.data() + at, &value, 4);
}

// Each case damages a single word of a small valid file and expects a message that names both the
// problem and the word's place.
TEST_F(ExtensionChunkTest, CorruptChunksAreRefusedWithTheirOffsets) {
    ExtensionFileRecord file;
    file.file_name = "probe.so";
    file.functions = {Function("f", 1, 1, {1})};
    ExtensionPackageRecord package;
    package.name = "P";
    package.files = {file};

    // The words are sums of the constants above: the file count is at 8 + 12 = 20, the function
    // count at 28 + 16 = 44 and the function id at 52 + 4 = 56. Counts are read as signed, so
    // 0xFFFFFFFF is reported as -1, while 0x10000000 is the positive 268435456 and fails for its
    // size.
    const struct {
        const char* what;
        void (*patch)(std::vector<uint8_t>&, uint32_t);
        uint32_t word;  // payload offset of the word named in the message
        const char* message;
    } cases[] = {
        {"package offset past the end",
         [](std::vector<uint8_t>& f, uint32_t p) { Put(f, p + 4, 0xFFFFFF00u); }, 4,
         "package record 0xffffff00 lies past the end of the file"},
        {"package count past the chunk", [](std::vector<uint8_t>& f, uint32_t p) { Put(f, p, 1000000); }, 0,
         "entry count 1000000 runs past the end of the chunk"},
        {"unterminated name",
         [](std::vector<uint8_t>& f, uint32_t p) {
             // Text offsets count from the start of the file, so this points at the "ABCD" of the
             // last chunk, where the file ends before any zero byte.
             Put(f, p + kPackage, static_cast<uint32_t>(f.size() - 4));
         },
         kPackage, "is not a text of the file"},
        {"file count larger than fits",
         [](std::vector<uint8_t>& f, uint32_t p) { Put(f, p + kPackage + 12, 0x10000000); }, kPackage + 12,
         "file count 268435456 does not fit in the file"},
        {"negative file count",
         [](std::vector<uint8_t>& f, uint32_t p) { Put(f, p + kPackage + 12, 0xFFFFFFFFu); }, kPackage + 12,
         "file count -1 is negative"},
        {"function count larger than fits",
         [](std::vector<uint8_t>& f, uint32_t p) { Put(f, p + kFile + 16, 0x7FFFFFFF); }, kFile + 16,
         "function count 2147483647 does not fit in the file"},
        {"function offset 0", [](std::vector<uint8_t>& f, uint32_t p) { Put(f, p + kFile + 20, 0); },
         kFile + 20, "function offset is 0"},
        {"argument count 2^31 - 1",
         [](std::vector<uint8_t>& f, uint32_t p) { Put(f, p + kFunction + 20, 0x7FFFFFFF); }, kFunction + 20,
         "argument count 2147483647 does not fit in the file"},
        {"id -5",
         [](std::vector<uint8_t>& f, uint32_t p) { Put(f, p + kFunction + 4, static_cast<uint32_t>(-5)); },
         kFunction + 4, "function id -5 is outside 0 to 65535"},
        {"id 10^9", [](std::vector<uint8_t>& f, uint32_t p) { Put(f, p + kFunction + 4, 1000000000); },
         kFunction + 4, "function id 1000000000 is outside 0 to 65535"},
        {"external name offset outside",
         [](std::vector<uint8_t>& f, uint32_t p) { Put(f, p + kFunction + 16, 0x7FFFFFF0); }, kFunction + 16,
         "external name (text offset 0x7ffffff0) is not a text of the file"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::string error;
        // Load builds the file anew for each case, so the patches do not add up.
        EXPECT_FALSE(Load({package}, &error, c.patch));
        char where[32];
        // The message gives a place in the whole file, so the payload's own offset is added to the
        // word's.
        std::snprintf(where, sizeof where, " at offset 0x%x", chunk_.offset + c.word);
        // With a start position of 0, rfind can match only at the very beginning, so this tests
        // for the prefix.
        EXPECT_EQ(error.rfind("EXTN: ", 0), 0u) << error;
        EXPECT_NE(error.find(c.message), std::string::npos) << error;
        EXPECT_NE(error.find(where), std::string::npos) << error << " (expected" << where << ")";
        EXPECT_EQ(Extension_GetPackageCount(), 0) << "a refused chunk leaves nothing";
    }
    // A payload cut short before its count.
    pack::GameDataWriter writer;
    pack::WriteHeaderChunk(writer, pack::HeaderInfo{});
    // Two bytes are fewer than the four of the package count, so the reader must refuse before it
    // reads the first word.
    writer.AddRawChunk("EXTN", {1, 0});
    file_ = writer.Build();
    GameDataImage image(file_.data(), file_.size());
    std::vector<GameDataChunk> chunks;
    std::string error;
    ASSERT_TRUE(image.Chunks(&chunks, &error));
    // The header was written first and is chunk 0, which makes the short chunk number 1.
    ASSERT_STREQ(chunks[1].tag, "EXTN");
    EXPECT_FALSE(Extension_LoadChunk(image, chunks[1], &error));
    EXPECT_EQ(error.rfind("EXTN: ", 0), 0u) << error;
}

}  // namespace
}  // namespace ext_test
