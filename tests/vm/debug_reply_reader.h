// Reads a debugger reply back with the buffer's own typed reads, from its start.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "core/buffer.h"
#include "core/conversions.h"

namespace vm_test {

class ReplyReader {
public:
    explicit ReplyReader(IBuffer& buffer) : b_(buffer), end_(buffer.used_size) { b_.Seek(0, 0); }

    uint32_t U32() { return static_cast<uint32_t>(Number(kBufferU32)); }
    int32_t S32() { return static_cast<int32_t>(Number(kBufferS32)); }
    float F32() { return static_cast<float>(Number(kBufferF32)); }
    double F64() { return Number(kBufferF64); }
    uint64_t U64() {
        RValue v = RValue_Real(0);
        b_.Read(kBufferU64, &v);
        return static_cast<uint64_t>(v.v64);
    }
    // u32 length + 1, the text, a zero.
    std::string String() {
        const uint32_t length = U32();
        std::string text;
        for (uint32_t i = 0; i + 1 < length; ++i) text += static_cast<char>(Number(kBufferU8));
        EXPECT_EQ(Number(kBufferU8), 0) << "the string ends in a zero";
        return text;
    }
    // One value of the debugger's value form, whatever its kind.
    struct Value {
        uint32_t kind = 0;
        double real = 0;
        uint64_t handle = 0;  // u64 payloads
        int32_t s32 = 0;      // an int32, or an object's kind
        std::string text;
    };
    Value ReadValue() {
        Value v;
        v.kind = U32();
        switch (v.kind & 0x0FFFFFFF) {
            case 0:
            case 13:
                v.real = F64();
                break;
            case 1:
                v.text = String();
                break;
            case 2:
            case 3:
            case 10:
                v.handle = U64();
                break;
            case 6:
                v.handle = U64();
                v.s32 = S32();
                break;
            case 7:
                v.s32 = S32();
                break;
            default:
                break;
        }
        return v;
    }
    int32_t Left() const { return end_ - b_.position; }

private:
    double Number(int32_t type) {
        RValue v = RValue_Real(0);
        EXPECT_EQ(b_.Read(type, &v), 0) << "read past the reply at " << b_.position;
        return RValue_ToReal(&v);
    }
    IBuffer& b_;
    int32_t end_;
};

// A reply buffer as the link makes one: growing, byte-aligned.
inline Buffer_Standard* NewReply() {
    return new Buffer_Standard(64, kBufferKindGrow, 1);
}

}  // namespace vm_test
