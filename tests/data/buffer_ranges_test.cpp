// The buffer built-ins over files, encodings, digests, copies and compression.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "core/console.h"
#include "core/hooks.h"
#include "core/save_area_fixture.h"
#include "data/buffer_builtins.h"
#include "data/buffer_table.h"
#include "support/script_error_catch.h"

namespace {

using ::testing::HasSubstr;

RValue R(double v) {
    return RValue_Real(v);
}

// Runs the buffer built-ins over a temporary save area. Call keeps one result alive at a time,
// texts_ owns the string arguments, and console_ gathers what the built-ins print.
class BufferRangeBuiltins : public tessel_test::GameFilesTest {
protected:
    void SetUp() override {
        GameFilesTest::SetUp();
        // The buffer table outlives a test, so it is emptied before and after each one. The fixed
        // bad ids used below, such as 40 and 77, rely on that.
        Buffer_FreeAll();
        console_.clear();
        // The lambda captures nothing, so it can only reach console_ because that member is
        // static. For the same reason the text must be cleared for each test.
        g_DebuggerConsoleOutput = [](const char* text) { console_ += text; };
    }
    void TearDown() override {
        g_DebuggerConsoleOutput = Debug_NoConsoleOutput;
        RValue_Free(&result_);
        for (RValue& text : texts_) RValue_Free(&text);
        Buffer_FreeAll();
        GameFilesTest::TearDown();
    }
    // A string argument that lives until the end of the test.
    RValue S(const char* text) {
        texts_.emplace_back();
        RValue_InitString(&texts_.back(), text);
        return texts_.back();
    }
    // The returned reference points at result_, which the next Call frees and overwrites, so read
    // it before calling again.
    const RValue& Call(BuiltinHandler handler, std::initializer_list<RValue> arguments) {
        RValue_Free(&result_);
        result_ = RValue_Undefined();
        std::vector<RValue> args(arguments);
        handler(result_, nullptr, nullptr, static_cast<int>(args.size()), args.data());
        return result_;
    }
    // Reads the real member without looking at the kind, so it suits only built-ins that answer
    // with a real.
    double Real(BuiltinHandler handler, std::initializer_list<RValue> arguments) {
        return Call(handler, arguments).real;
    }
    std::string Text(BuiltinHandler handler, std::initializer_list<RValue> arguments) {
        const RValue& value = Call(handler, arguments);
        // The placeholder makes a result of the wrong kind fail as a plain text mismatch instead
        // of reading a string that is not there.
        return value.Kind() == kValueString ? RValue_StringText(&value) : "<not a text>";
    }
    // The size may be larger than the bytes written; the used size then covers only the bytes.
    int32_t NewBuffer(int32_t size, int32_t kind, int32_t alignment, const std::string& bytes) {
        const int32_t id = Buffer_Create(size, kind, alignment);
        Buffer_WriteBytes(id, bytes.data(), static_cast<int32_t>(bytes.size()));
        return id;
    }
    static inline std::string console_;

private:
    RValue result_ = RValue_Undefined();
    std::vector<RValue> texts_;
};

TEST_F(BufferRangeBuiltins, SaveAndLoadFiles) {
    // Seven of the 16 bytes are used, and the saved file below holds just those seven.
    const int32_t id = NewBuffer(16, kBufferKindFixed, 1, "level 3");
    EXPECT_EQ(Real(F_BufferSave, {R(id), S("progress.dat")}), 0);
    EXPECT_EQ(tessel_test::ReadFileText(SaveFile("progress.dat")), "level 3");
    // Offset 6 with size -1 means from there to the end of the used bytes, which is the single
    // character "3".
    Call(F_BufferSaveExt, {R(id), S("tail.dat"), R(6), R(-1)});
    EXPECT_EQ(tessel_test::ReadFileText(SaveFile("tail.dat")), "3");

    const double loaded = Real(F_BufferLoad, {S("progress.dat")});
    ASSERT_GE(loaded, 0);
    IBuffer* buffer = Buffer_Get(static_cast<int32_t>(loaded));
    // A loaded file becomes a grow buffer with the file's length as used size, whatever kind it
    // was saved from.
    EXPECT_EQ(buffer->kind, kBufferKindGrow);
    EXPECT_EQ(buffer->used_size, 7);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer->data), 7), "level 3");

    int32_t live = Buffer_CountLive(nullptr);
    EXPECT_EQ(Real(F_BufferLoad, {S("missing.dat")}), -1);
    EXPECT_THAT(console_, HasSubstr("ERROR!!! :: Failed to open file: missing.dat for buffer_load()\n"));
    EXPECT_EQ(Buffer_CountLive(nullptr), live);  // the empty buffer is not left behind

    // Puts the one-byte file at offset 1, so "level 3" becomes "l3vel 3" and the bytes around it
    // stay.
    Call(F_BufferLoadExt, {R(id), S("tail.dat"), R(1)});
    EXPECT_EQ(std::string(reinterpret_cast<char*>(Buffer_Get(id)->data), 7), "l3vel 3");
    // Takes one byte from file offset 6 and stores it at buffer offset 0.
    Call(F_BufferLoadPartial, {R(id), S("progress.dat"), R(6), R(1), R(0)});
    EXPECT_EQ(Buffer_Get(id)->data[0], '3');

    // Names that climb out of the save area write and read nothing.
    Put(Home() + "/.config/secret.dat", "secret");
    // The file really exists where the climbing name leads, so -1 shows that the name was refused
    // and not that nothing was found.
    EXPECT_EQ(Real(F_BufferLoad, {S("../secret.dat")}), -1);
    Call(F_BufferSave, {R(id), S("../TestGame2/x.dat")});
    EXPECT_FALSE(std::filesystem::exists(Home() + "/.config/TestGame2"));
    EXPECT_THAT(ScriptErrorOf([&] {
                    Call(F_BufferSave, {R(40), S("x.dat")});
                }),
                HasSubstr("Illegal Buffer Index 40"));
}

TEST_F(BufferRangeBuiltins, Base64AndDigests) {
    const int32_t id = NewBuffer(6, kBufferKindFixed, 1, "foobar");
    EXPECT_EQ(Text(F_BufferBase64Encode, {R(id), R(0), R(-1)}), "Zm9vYmFy");
    // Offset 0 and size 3 cover only "foo"; the digests with size -1 cover all six bytes.
    EXPECT_EQ(Text(F_BufferMd5, {R(id), R(0), R(3)}), "acbd18db4cc2f85cedef654fccc4a4d8");
    EXPECT_EQ(Text(F_BufferSha1, {R(id), R(0), R(-1)}), "8843d7f92416211de9ebb963ff4ce28125932878");
    // 0x9EF61F95 is the usual CRC-32 of "foobar". The built-in gives it without the final
    // inversion, so 0x6109E06A is expected.
    EXPECT_EQ(Real(F_BufferCrc32, {R(id), R(0), R(-1)}), static_cast<double>(~0x9EF61F95u));

    // Eight characters with two padding signs decode to the four bytes "foob", and the new buffer
    // is exactly that large.
    const double decoded = Real(F_BufferBase64Decode, {S("Zm9vYg==")});
    ASSERT_GE(decoded, 0);
    EXPECT_EQ(Buffer_Get(static_cast<int32_t>(decoded))->size, 4);
    const int32_t live = Buffer_CountLive(nullptr);
    EXPECT_EQ(ScriptErrorOf([&] { EXPECT_EQ(Real(F_BufferBase64Decode, {S("")}), -1); }), "");
    EXPECT_EQ(Buffer_CountLive(nullptr), live);
    // "eHk=" decodes to "xy", which replaces the two bytes at offset 4 of "foobar".
    Call(F_BufferBase64DecodeExt, {R(id), S("eHk="), R(4)});
    EXPECT_EQ(std::string(reinterpret_cast<char*>(Buffer_Get(id)->data), 6), "foobxy");

    const RValue& address = Call(F_BufferGetAddress, {R(id)});
    EXPECT_EQ(address.Kind(), kValuePtr);
    // The address is that of the buffer's own storage, not of a copy.
    EXPECT_EQ(address.ptr, Buffer_Get(id)->data);
}

TEST_F(BufferRangeBuiltins, CopyChecksItsIdsInOrder) {
    const int32_t source = NewBuffer(4, kBufferKindFixed, 1, "abcd");
    const int32_t destination = Buffer_Create(4, kBufferKindFixed, 1);
    EXPECT_THAT(ScriptErrorOf([&] {
                    // Both ids are bad here and the source is the one reported; the next case
                    // repairs only the source.
                    Call(F_BufferCopy, {R(9), R(0), R(4), R(8), R(0)});
                }),
                HasSubstr("Illegal Source Buffer Index 9"));
    EXPECT_THAT(ScriptErrorOf([&] {
                    Call(F_BufferCopy, {R(source), R(0), R(4), R(8), R(0)});
                }),
                HasSubstr("Illegal Destination Buffer Index 8"));
    EXPECT_THAT(ScriptErrorOf([&] {
                    Call(F_BufferCopy, {R(source), R(0), R(4), R(source), R(0)});
                }),
                HasSubstr("Source and Destination buffers can't be the same"));
    // Takes "bc" from offset 1 and puts it at offset 2. The length is given when comparing,
    // because the result starts with two zero bytes that would end a C string.
    EXPECT_EQ(Real(F_BufferCopy, {R(source), R(1), R(2), R(destination), R(2)}), 0);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(Buffer_Get(destination)->data), 4),
              std::string("\0\0bc", 4));

    // Size -1 fills from the offset to the end of the buffer, here four bytes.
    Call(F_BufferFill, {R(destination), R(0), R(kBufferU8), R(7), R(-1)});
    EXPECT_EQ(std::string(reinterpret_cast<char*>(Buffer_Get(destination)->data), 4), "\7\7\7\7");
}

TEST_F(BufferRangeBuiltins, CompressAndDecompressKeepKindAndAlignment) {
    std::string bytes;
    // A pattern that repeats every 13 characters, long enough to make the round trip more than a
    // trivial one.
    for (int i = 0; i < 5000; ++i) bytes += static_cast<char>('a' + i % 13);
    for (int32_t kind : {kBufferKindFixed, kBufferKindWrap, kBufferKindFast}) {
        const int32_t id = NewBuffer(5000, kind, 4, bytes);
        const double packed = Real(F_BufferCompress, {R(id), R(0), R(-1)});
        ASSERT_GE(packed, 0);
        EXPECT_EQ(Buffer_Get(static_cast<int32_t>(packed))->kind, kind);
        // Only the packed buffer's id is passed on, so kind and alignment must have been carried
        // over into that buffer to come back here.
        const double unpacked = Real(F_BufferDecompress, {R(packed)});
        ASSERT_GE(unpacked, 0);
        const IBuffer* result = Buffer_Get(static_cast<int32_t>(unpacked));
        EXPECT_EQ(result->kind, kind);
        EXPECT_EQ(result->alignment, 4);
        ASSERT_EQ(result->used_size, 5000);
        EXPECT_EQ(std::string(reinterpret_cast<char*>(result->data), 5000), bytes);
    }
    // Eight bytes large but nothing written, so there are no used bytes to compress and the answer
    // is -1.
    const int32_t empty = Buffer_Create(8, kBufferKindFixed, 1);
    EXPECT_EQ(Real(F_BufferCompress, {R(empty), R(0), R(-1)}), -1);
    // These bytes do not form a zlib header, so inflate stops with -3, its data error. The failure
    // goes to the console, while a bad id raises a script error.
    const int32_t junk = NewBuffer(8, kBufferKindFixed, 1, "notzlib!");
    EXPECT_EQ(Real(F_BufferDecompress, {R(junk)}), -1);
    EXPECT_THAT(console_, HasSubstr("inflate failed with error:-3 "));
    EXPECT_THAT(ScriptErrorOf([&] {
                    Call(F_BufferCompress, {R(77), R(0), R(-1)});
                }),
                HasSubstr("Error in buffer_compress(): Illegal Buffer Index"));
    EXPECT_THAT(ScriptErrorOf([&] { Call(F_BufferDecompress, {R(77)}); }),
                HasSubstr("Error in buffer_decompress(): Illegal Buffer Index"));
}

}  // namespace
