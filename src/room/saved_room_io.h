// Typed values of a saved room, shared by the room writer and the layer reader; nothing outside
// src/room uses it. Every read says which field it is for, so a cut or damaged save is reported
// by name and offset; a count is refused unless the bytes left can hold that many records.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

#include "core/buffer.h"
#include "core/memory_manager.h"
#include "room/room.h"

namespace saved_room {

// A null text is written as this one-character text.
constexpr char kNullText[] = "\x04";

class Writer {
public:
    explicit Writer(IBuffer* buffer) : buffer_(buffer) {}

    void S32(int32_t value) { Put(kBufferS32, value); }
    void U32(uint32_t value) { Put(kBufferU32, value); }
    void F32(float value) { Put(kBufferF32, value); }
    void Bool(bool value) { Put(kBufferS32, value ? 1 : 0); }
    void String(const char* text) { ok_ = buffer_->WriteString(text) == 0 && ok_; }
    // False once any value did not fit.
    bool Ok() const { return ok_; }

private:
    void Put(int32_t type, double value) { ok_ = buffer_->Write(type, RValue_Real(value)) == 0 && ok_; }

    IBuffer* buffer_;
    bool ok_ = true;
};

class Reader {
public:
    Reader(IBuffer* buffer, std::string* error) : buffer_(buffer), error_(error) {}

    bool S32(const char* field, int32_t* out) {
        double value;
        if (!Get(field, kBufferS32, &value)) return false;
        *out = static_cast<int32_t>(value);
        return true;
    }
    bool U32(const char* field, uint32_t* out) {
        double value;
        if (!Get(field, kBufferU32, &value)) return false;
        *out = static_cast<uint32_t>(value);
        return true;
    }
    bool F32(const char* field, float* out) {
        double value;
        if (!Get(field, kBufferF32, &value)) return false;
        *out = static_cast<float>(value);
        return true;
    }
    bool Bool(const char* field, bool* out) {
        double value;
        if (!Get(field, kBufferS32, &value)) return false;
        *out = value > 0.5;
        return true;
    }
    // A new owned copy, or null for the written null text.
    bool String(const char* field, char** out) {
        const int32_t at = buffer_->position;
        char* text = buffer_->ReadString();
        if (!text) return FailAt(field, "text cut short", at);
        if (std::string_view(text) == kNullText) {
            MemoryManager::Free(text);
            text = nullptr;
        }
        *out = text;
        return true;
    }
    // A room size or a view or port coordinate: refused outside kRoomCoordinateLimit.
    bool Coordinate(const char* field, int32_t* out) {
        const int32_t at = buffer_->position;
        if (!S32(field, out)) return false;
        if (!RoomCoordinateInRange(*out)) return FailAt(field, "out of range", at);
        return true;
    }
    // A count of records of at least `min_bytes` each, refused when negative or when the bytes
    // left cannot hold them.
    bool Count(const char* field, int64_t min_bytes, int32_t* out) {
        const int32_t at = buffer_->position;
        if (!S32(field, out)) return false;
        if (*out < 0) return FailAt(field, "negative count", at);
        if (static_cast<int64_t>(*out) * min_bytes > Left())
            return FailAt(field, "count exceeds the data left", at);
        return true;
    }
    int64_t Left() const {
        const int64_t left = static_cast<int64_t>(buffer_->size) - buffer_->position;
        return left > 0 ? left : 0;
    }
    int32_t Position() const { return buffer_->position; }
    IBuffer* Buffer() const { return buffer_; }
    bool FailAt(const char* field, const char* what, int32_t offset) {
        if (error_) {
            char text[256];
            std::snprintf(text, sizeof text, "saved room: %s%s: %s at offset 0x%x", context_.c_str(), field,
                          what, static_cast<unsigned>(offset));
            *error_ = text;
        }
        return false;
    }
    // A prefix for the fields that follow, such as "layer 3: ".
    void SetContext(std::string context) { context_ = std::move(context); }

private:
    bool Get(const char* field, int32_t type, double* out) {
        const int32_t at = buffer_->position;
        RValue value = RValue_Real(0);
        if (buffer_->Read(type, &value) != 0) return FailAt(field, "cut short", at);
        *out = RValue_NumericPayload(&value);
        return true;
    }

    IBuffer* buffer_;
    std::string* error_;
    std::string context_;
};

// The fewest bytes the saved records can take (each value at least four bytes, a text one).
constexpr int64_t kMinBackgroundDataBytes = 13 * 4;
constexpr int64_t kMinTilemapBytes = 7 * 4 + 1;
constexpr int64_t kMinSpriteBytes = 10 * 4;
constexpr int64_t kMinTileElementBytes = 13 * 4;
constexpr int64_t kMinLayerBytes = 16 * 4 + 1;
constexpr int64_t kMinRoomTileBytes = 14 * 4;
constexpr int64_t kMinInstanceBytes = 46 * 4;

}  // namespace saved_room
