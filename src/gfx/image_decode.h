// Image decoders: a whole image file in memory becomes width x height pixels, rows top down, each
// pixel the bytes red, green, blue, alpha (texture format 6). Every decoder returns null on failure.
// The caller picks the decoder from the first bytes of the data.
#pragma once

#include <cstddef>
#include <cstdint>

// Images wider or taller than this are refused before anything is allocated.
constexpr int kMaxImageSize = 16384;

// Set by `texture_global_scale` (1, 2, 4 or 8); PNG pages decoded with the halve flag are halved
// once per factor of two.
extern int g_TextureGlobalScale;

// PNG through libpng. The block belongs to the caller, who releases it with PNG_Free. On failure
// width and height are -1 and "ReadPNG :: a PNG error occured\n" is logged.
uint32_t* PNG_Decode(const void* data, size_t length, int* width, int* height, bool halve);
void PNG_Free(uint32_t* pixels);
// Reads only the signature and the header chunk. On failure logs "<who> :: a PNG error occured\n" and
// returns false, leaving width and height alone.
bool PNG_ReadHeader(const void* data, size_t length, int* width, int* height, const char* who);

// The engine's QOI pages: "fioq" (12-byte header, then the op stream) and "2zoq" (the same page
// packed with bzip2). Failures are silent.
uint32_t* QOIF_Decode(const void* data, size_t length, int* width, int* height);
// The 16-bit width and height of the header; the magic is not checked (the page holds 8 bytes).
void QOIF_GetInfo(const void* data, int* width, int* height);
void QOIF_Free(uint32_t* pixels);

// JPEG through libjpeg; a library error becomes a script runtime error once the decoder is clean.
// Release the block with MemoryManager::Free.
uint32_t* ReadJPEG(const void* data, size_t length, int* width, int* height);

// The first image of a GIF, placed on its logical screen; release with MemoryManager::Free.
uint32_t* ReadGIF(const void* data, size_t length, int* width, int* height);
