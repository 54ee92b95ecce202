/*
 * Saves a map as a header plus Base64 text and loads it back only when the header matches the one
 * computed on this machine. Both save built-ins take their bytes from SecureContent, and both load
 * built-ins pass theirs to LoadSecureContent, so files and buffers share one format. Each side
 * recomputes the header from the device identifier through DsMap_SecureHeader; nothing is cached.
 * Texts derived from the identifier are wiped once used, and other blocks are owned by scope
 * objects that free them on every return.
 */
#include "data/ds_secure_map.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>

#include "core/arg_access.h"
#include "core/base64.h"
#include "core/buffer.h"
#include "core/console.h"
#include "core/memory_manager.h"
#include "core/runner_options.h"
#include "core/save_area.h"
#include "core/sha1.h"
#include "data/buffer_table.h"
#include "data/ds_builtin_support.h"
#include "data/ds_id_table.h"
#include "data/ds_lock.h"
#include "data/json.h"
#include "platform/linux_os.h"

// The path list and its count belong together: whoever replaces one must set the other to match.
const char* const* g_SecureMapIdPaths = kMachineIdPaths;
int g_SecureMapIdPathCount = 2;

namespace {

using ds_builtin::SetReal;

// Texts derived from the identifier must not linger in freed memory.
void Wipe(void* bytes, size_t length) {
    // explicit_bzero is used because a plain memset just before a free may be optimised away.
    if (bytes) explicit_bzero(bytes, length);
}

// Memory manager blocks must go back to that manager, not to delete. The same owner also adopts
// texts returned by other functions, such as the header and the JSON text.
struct FreeBlock {
    void operator()(void* block) const { MemoryManager::Free(block); }
};
using Block = std::unique_ptr<char, FreeBlock>;

Block NewBlock(size_t length) {
    return Block(static_cast<char*>(MemoryManager::Alloc(length, __FILE__, __LINE__, true)));
}

// A block that is wiped before it is freed.
struct WipedBlock {
    // The length must cover every byte to be wiped, including a terminator if that matters. The
    // struct must not be copied, as both copies would free the same block.
    char* bytes;
    size_t length;
    ~WipedBlock() {
        Wipe(bytes, length);
        MemoryManager::Free(bytes);
    }
};

void Digest(const char* text, size_t length_with_zero, SHA1Context& context) {
    SHA1Reset(context);
    SHA1Input(context, text, static_cast<int>(length_with_zero));
    SHA1Result(context);
}

// The name mapped into the save area; false for a name that would lie outside it.
bool SavePath(const char* name, char (&path)[LoadSave_PathBufferSize]) {
    return LoadSave_GetSaveFilePath(path, name) == 0 && LoadSave_IsInSaveArea(path);
}

// Header and Base64 of the map's JSON text with its zero byte; null (with *length 0) when the
// header cannot be had or a live map gives no text, so nothing is written in its place.
Block SecureContent(int32_t map_id, size_t* length) {
    *length = 0;
    const Block header(DsMap_SecureHeader());
    if (!header) return nullptr;
    char* json = nullptr;
    Json_MapToText(map_id, &json);
    const Block json_block(json);
    // No text has two meanings, told apart under the lock: a live map failed to convert and gives
    // null, while a dead id goes on to be stored as an empty object.
    if (!json) {
        const DsLockScope lock;
        if (DsMapIdTable().Get(map_id)) return nullptr;
    }
    const char* text = json ? json : "{ }";
    const size_t text_length = std::strlen(text) + 1;
    // Base64 turns each started group of 3 bytes into 4 characters. The text "{ }" with its zero
    // byte is 4 bytes, so 2 groups and 8 characters, which makes 88 with the header. The extra
    // byte allocated below is for a terminator and is not counted in the length.
    const size_t encoded = 4 * ((text_length + 2) / 3);
    Block content = NewBlock(kSecureMapHeaderLength + encoded + 1);
    if (!content) return nullptr;
    std::memcpy(content.get(), header.get(), kSecureMapHeaderLength);
    Base64_Encode(text, text_length, content.get() + kSecureMapHeaderLength);
    *length = kSecureMapHeaderLength + encoded;
    return content;
}

// A new map from the bytes of a secure map file, or -1. Every area is sized from the bytes given.
int LoadSecureContent(const char* bytes, size_t size) {
    // The size is tested first because the header check reads 80 characters without knowing where
    // the bytes end.
    if (size < kSecureMapHeaderLength || !DsMap_CheckSecureHeader(bytes)) return -1;
    const size_t body_length = size - kSecureMapHeaderLength;
    const Block body = NewBlock(body_length + 1);
    // Rounds up to whole groups of 4 characters and adds the terminator: 8 characters give 2 * 3 +
    // 1 = 7 bytes. An empty body still gets 1.
    const size_t decoded_size = (body_length + 3) / 4 * 3 + 1;
    const Block decoded = NewBlock(decoded_size);
    if (!body || !decoded) return -1;
    std::memcpy(body.get(), bytes + kSecureMapHeaderLength, body_length);
    // The decode stops at its area's end and terminates the text, so an embedded zero byte or a
    // cut body ends the JSON text inside what was decoded.
    Base64_Decode(body.get(), decoded_size, decoded.get(), true);
    return Json_TextToMap(decoded.get(), -1);
}

}  // namespace

bool DsMap_SecureHeaderOf(const char* identifier, size_t length, char out[kSecureMapHeaderLength + 1]) {
    const RunnerOptionsState& options = RunnerOptions;
    size_t n = 0;
    int selected = 0;  // the terminator of an empty identifier
    if (length > 0) {
        // The cast to unsigned keeps the remainder in 0 to length - 1 even for a negative setting.
        const size_t pick = static_cast<uint32_t>(options.secureMapIndex) % length;
        // The int8_t cast fixes the sign, since plain char is unsigned on some platforms and would
        // lead to a different header there. For length 10 and byte 0xF3, which is -13, the
        // remainder is -3 and the position becomes 7.
        const int64_t signed_pick = static_cast<int8_t>(identifier[pick]);
        int64_t position = signed_pick % static_cast<int64_t>(length);
        if (position < 0) position += static_cast<int64_t>(length);
        n = static_cast<size_t>(position);
        selected = static_cast<int8_t>(identifier[n]);
    }
    // The mask limits the mix to 0 to 255, so the exclusive-or below stays within -256 to 255 and
    // prints as at most four characters. A result of 7 prints as "007".
    const int mix = (n % 2 == 0 ? options.secureMapMixEven : options.secureMapMixOdd) & 0xFF;
    char k[16];
    const int k_length = std::snprintf(k, sizeof k, "%03d", selected ^ mix);
    const size_t a_length = length + static_cast<size_t>(k_length);
    WipedBlock a{static_cast<char*>(MemoryManager::Alloc(a_length + 1, __FILE__, __LINE__, true)),
                 a_length + 1};
    if (!a.bytes) {
        Wipe(k, sizeof k);
        return false;
    }
    // For the identifier "abcd", n = 2 and K = "100", these three copies build "ab100cd".
    std::memcpy(a.bytes, identifier, n);
    std::memcpy(a.bytes + n, k, static_cast<size_t>(k_length));
    std::memcpy(a.bytes + n + k_length, identifier + n, length - n);
    SHA1Context d1, d2;
    Digest(a.bytes, a_length + 1, d1);
    Digest(k, static_cast<size_t>(k_length) + 1, d2);
    // Each pass writes 16 digits. The zero byte after the first 8 is overwritten by the next
    // print; the last one lands on index 80, so the output needs 81 bytes.
    for (int i = 0; i < 5; ++i) {
        std::snprintf(out + 16 * i, 9, "%08x", d1.hash[i]);
        std::snprintf(out + 16 * i + 8, 9, "%08x", d2.hash[i]);
    }
    out[kSecureMapHeaderLength] = '\0';
    Wipe(k, sizeof k);
    Wipe(&d1, sizeof d1);
    Wipe(&d2, sizeof d2);
    return true;
}

char* DsMap_SecureHeader() {
    char* id = Platform_GetDeviceID(g_SecureMapIdPaths, g_SecureMapIdPathCount);
    if (!id) return nullptr;
    // Wipes and frees the identifier on every return below, including the failures.
    WipedBlock identifier{id, std::strlen(id)};
    auto* header =
        static_cast<char*>(MemoryManager::Alloc(kSecureMapHeaderLength + 1, __FILE__, __LINE__, true));
    if (header && !DsMap_SecureHeaderOf(identifier.bytes, identifier.length, header)) {
        MemoryManager::Free(header);
        return nullptr;
    }
    return header;
}

bool DsMap_CheckSecureHeader(const char* header) {
    const Block expected(DsMap_SecureHeader());
    if (!expected || !header) return false;
    // Differences are gathered over all 80 characters instead of stopping at the first, so the
    // running time does not tell where a mismatch lies.
    unsigned char differ = 0;
    for (size_t i = 0; i < kSecureMapHeaderLength; ++i)
        differ |= static_cast<unsigned char>(expected.get()[i] ^ header[i]);
    return differ == 0;
}

void F_DsMapSecureSave(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    SetReal(result, 0.0);
    const int32_t map_id = Arg_GetInt32(args, 0);
    const char* name = Arg_GetString(args, 1);
    char path[LoadSave_PathBufferSize];
    bool written = false;
    // The mapped path serves only as the check here; the write below is given the original name.
    if (SavePath(name, path)) {
        size_t length = 0;
        const Block content = SecureContent(map_id, &length);
        written = content && LoadSave_WriteFile(name, content.get(), length);
    }
    if (!written) DebugConsole().Output("Failed to write file %s\n", name);
}

void F_DsMapSecureLoad(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    // Set first, so every early return below reports -1.
    SetReal(result, -1.0);
    const char* name = Arg_GetString(args, 0);
    char path[LoadSave_PathBufferSize];
    if (!SavePath(name, path)) return;
    size_t size = 0;
    const Block bytes(LoadSave_ReadFileLimited(path, kSecureMapMaxFileSize, &size));
    if (!bytes) return;
    SetReal(result, LoadSecureContent(bytes.get(), size));
}

void F_DsMapSecureLoadBuffer(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    SetReal(result, -1.0);
    IBuffer* buffer = Buffer_Get(Arg_GetInt32(args, 0));
    if (!buffer) return;
    // The smaller of the two sizes bounds the read, so a position at or past it leaves nothing
    // available and the result stays -1.
    const int64_t end = std::min(buffer->used_size, buffer->size);
    const int64_t available = end - buffer->position;
    if (buffer->position < 0 || available <= 0) return;
    const Block bytes = NewBlock(static_cast<size_t>(available));
    if (!bytes) return;
    const int32_t read = buffer->ReadBytes(bytes.get(), 1, static_cast<int32_t>(available));
    // A negative read count becomes 0, which is shorter than the header and so is refused.
    SetReal(result, LoadSecureContent(bytes.get(), static_cast<size_t>(std::max(read, 0))));
}

void F_DsMapSecureSaveBuffer(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    SetReal(result, -1.0);
    const int32_t map_id = Arg_GetInt32(args, 0);
    const int32_t buffer_id = Arg_GetInt32(args, 1);
    size_t length = 0;
    Block content = SecureContent(map_id, &length);
    if (!content) return;
    // The destructor frees the string value when the function ends, after the write.
    struct Text {
        RValue value = RValue_Undefined();
        ~Text() { RValue_Free(&value); }
    } text;
    RValue_InitString(&text.value, content.get());
    text.value.flags = 0;
    // The block can go before the write because the string value no longer depends on it, so the
    // content is not held twice.
    content.reset();
    SetReal(result, Buffer_WriteValue(buffer_id, kBufferText, text.value));
}
