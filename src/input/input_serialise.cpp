/*
 * Writes and reads a two-word section: a version and a device count of 0. Both writes are tried
 * even if the first fails, whereas reading stops at the first word that is missing or unexpected.
 */
#include "input/input_serialise.h"

#include "core/buffer.h"

namespace {

constexpr int32_t kSectionVersion = 852;

bool ReadS32(IBuffer* buffer, int32_t* out) {
    RValue value = RValue_Real(0);
    if (buffer->Read(kBufferS32, &value) != 0) return false;
    *out = value.v32;
    return true;
}

}  // namespace

bool Input_Serialise(IBuffer* buffer) {
    if (!buffer) return false;
    const bool version = buffer->Write(kBufferS32, RValue_Real(kSectionVersion)) == 0;
    return buffer->Write(kBufferS32, RValue_Real(0)) == 0 && version;
}

bool Input_Deserialise(IBuffer* buffer) {
    if (!buffer) return false;
    int32_t version = 0, devices = 0;
    return ReadS32(buffer, &version) && version == kSectionVersion && ReadS32(buffer, &devices) &&
           devices == 0;
}
