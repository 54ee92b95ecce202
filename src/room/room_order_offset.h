// Where the room order's count word lies inside the header chunk, by format version. The
// game-data writer puts it there and the loader reads it from there.
#pragma once

#include <cstdint>

inline uint32_t Room_OrderOffset(int32_t format_version) {
    if (format_version <= 7) return 0x2C;
    if (format_version <= 9) return 0x64;
    switch (format_version) {
        case 10:
            return 0x68;
        case 11:
            return 0x70;
        case 12:
            return 0x78;
        case 13:
            return 0x7C;
        default:
            return 0x80;
    }
}
