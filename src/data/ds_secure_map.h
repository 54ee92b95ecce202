// Secure map files: a ds_map stored as its JSON text in Base64 behind an 80-digit header derived
// from this machine's identifier, so that only the machine that wrote it loads it back. This binds
// a file to a machine; it does not hide it: anyone can decode the map, so scripts must not keep
// passwords or tokens in it. The header's mixing values are settings (RunnerOptions).
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/object_base.h"

constexpr size_t kSecureMapHeaderLength = 80;
// ds_map_secure_load refuses larger files without reading them.
constexpr size_t kSecureMapMaxFileSize = size_t{64} << 20;

// The identifier files of this machine, handed to Platform_GetDeviceID, which gives their keyed
// hash (never the identifier itself). Tests point them at files of their own.
extern const char* const* g_SecureMapIdPaths;
extern int g_SecureMapIdPathCount;

// The header of an identifier M of `length` bytes: 80 lower-case hex digits and a zero byte into
// `out`. The byte of M at RunnerOptions.secureMapIndex (modulo the length), read as a signed
// byte, picks the position n in 0 .. length - 1 (a negative remainder has the length added; an
// empty identifier uses 0); K is M[n] (signed) exclusive-or the even or odd mixing constant, as
// "%03d"; A is M with K inserted before n. The digests of A and of K, each with its zero byte,
// are printed word by word in turn ("%08x"). Every intermediate text is wiped. False when the
// memory for A cannot be had.
bool DsMap_SecureHeaderOf(const char* identifier, size_t length, char out[kSecureMapHeaderLength + 1]);
// This machine's header: a new text (memory manager) the caller frees; null when it cannot be had.
char* DsMap_SecureHeader();
// True when the 80 characters equal this machine's header.
bool DsMap_CheckSecureHeader(const char* header);

// ds_map_secure_save(map, name): writes header and Base64 of the map's JSON text and its zero byte
// (a map id that is not live: "{ }") as the whole save-area file, through a temporary file that
// replaces the old one only when complete. A name outside the save area, a live map without a
// JSON text or a failed write keeps the old file and writes "Failed to write file %s\n" (the
// name, never the content). The result is always 0.
void F_DsMapSecureSave(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
// ds_map_secure_load(name): a new map id, or -1 with no message for a name outside the save area,
// a missing file or one above kSecureMapMaxFileSize, content shorter than the header, a header of
// another machine and a body that decodes to no JSON object.
void F_DsMapSecureLoad(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
// ds_map_secure_load_buffer(buffer): as the load over the bytes from the buffer's position to its
// used size (read, so the position moves past them); a dead buffer gives -1 silently.
void F_DsMapSecureLoadBuffer(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
// ds_map_secure_save_buffer(map, buffer): the same content written at the buffer's position as a
// text without terminator; the write's result ("Illegal Buffer Index %d" and -1 for a dead buffer,
// -1 for a live map without a JSON text).
void F_DsMapSecureSaveBuffer(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
