/*
 * Computes a table-driven CRC-32, one byte per step, over blocks, continued ranges and texts. The
 * entry points that read bytes first make sure the shared table exists, so no start-up call is
 * required. The running value is returned unmodified, which lets CRC32_Continue take up an earlier
 * result directly.
 */
#include "core/crc32.h"

#include <atomic>
#include <cstring>
#include <mutex>

namespace {

uint32_t g_table[256];
std::atomic<bool> g_table_built{false};
std::once_flag g_table_once;
int g_build_count = 0;

void BuildTable() {
    for (uint32_t i = 0; i < 256; ++i) {
        uint32_t crc = i;
        for (int bit = 0; bit < 8; ++bit) crc = (crc & 1) ? (crc >> 1) ^ 0xEDB88320u : crc >> 1;
        g_table[i] = crc;
    }
    ++g_build_count;
    g_table_built.store(true, std::memory_order_release);
}

inline void EnsureTable() {
    // The acquire load pairs with the release store in BuildTable, so a thread that reads true
    // also sees all 256 entries. Threads that read false meet at the once flag, where one builds
    // and the others wait.
    if (!g_table_built.load(std::memory_order_acquire)) std::call_once(g_table_once, BuildTable);
}

inline uint32_t Update(uint32_t crc, const uint8_t* p, size_t n) {
    for (size_t i = 0; i < n; ++i) crc = (crc >> 8) ^ g_table[(crc ^ p[i]) & 0xFF];
    return crc;
}

}  // namespace

void CRC32_InitTable() {
    EnsureTable();
}

int CRC32_TableBuildCount() {
    return g_build_count;
}

uint32_t CRC32_Buffer(const void* data, ptrdiff_t length) {
    if (length < 1 || !data) return 0xFFFFFFFFu;
    EnsureTable();
    return Update(0xFFFFFFFFu, static_cast<const uint8_t*>(data), static_cast<size_t>(length));
}

uint32_t CRC32_Continue(uint32_t crc, const void* data, ptrdiff_t length) {
    if (length < 1 || !data) return crc;
    EnsureTable();
    return Update(crc, static_cast<const uint8_t*>(data), static_cast<size_t>(length));
}

uint32_t CRC32_String(const char* text) {
    if (!text) return 0xFFFFFFFFu;
    EnsureTable();
    return Update(0xFFFFFFFFu, reinterpret_cast<const uint8_t*>(text), std::strlen(text));
}
