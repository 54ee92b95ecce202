#include "gfx/png_writer.h"

#include <png.h>

#include <csetjmp>

#include "core/console.h"
#include "core/file_support.h"
#include "core/load_save_file.h"
#include "core/memory_manager.h"
#include "core/save_area.h"

namespace {

void AppendToHandle(png_structp png, png_bytep data, png_size_t length) {
    auto* file = static_cast<LoadSaveFile*>(png_get_io_ptr(png));
    while (length > 0) {
        const int32_t block = length > INT32_MAX ? INT32_MAX : static_cast<int32_t>(length);
        if (LoadSave_fwrite(data, 1, block, file) != block) png_error(png, "write to the file buffer failed");
        data += block;
        length -= static_cast<png_size_t>(block);
    }
}

void FlushNothing(png_structp) {}

// Drops what was buffered, so nothing of a failed image reaches the disk, and frees the handle.
void Discard(LoadSaveFile* file) {
    file->write_back = false;
    LoadSave_fclose(file);
}

}  // namespace

bool write_png_file(const char* file_name, const uint8_t* pixels, int width, int height) {
    char path[LoadSave_PathBufferSize];
    if (LoadSave_GetSaveFilePath(path, file_name) != 0) return false;
    Path_CreateParentDirectories(path);
    LoadSaveFile* file = LoadSave_fopen(path, "wb");
    if (!file) return false;

    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (!png) {
        DebugConsole().Output("[write_png_file] png_create_write_struct failed\n");
        Discard(file);
        return false;
    }
    png_infop info = png_create_info_struct(png);
    if (!info) {
        DebugConsole().Output("[write_png_file] png_create_info_struct failed\n");
        png_destroy_write_struct(&png, nullptr);
        Discard(file);
        return false;
    }
    // Everything the recovery points below touch lives before the first one and is not changed
    // between a setjmp and a library call that may jump back to it.
    png_bytep* volatile rows = nullptr;
    const char* volatile failure = "[write_png_file] Error during init_io\n";
    if (setjmp(png_jmpbuf(png))) {
        DebugConsole().Output("%s", failure);
        png_destroy_write_struct(&png, &info);
        MemoryManager::Free(rows);
        Discard(file);
        return false;
    }
    png_set_write_fn(png, file, AppendToHandle, FlushNothing);

    failure = "[write_png_file] Error during writing header\n";
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
                 PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);

    failure = "[write_png_file] Error during writing bytes";
    rows = static_cast<png_bytep*>(
        MemoryManager::Alloc(sizeof(png_bytep) * static_cast<size_t>(height), __FILE__, __LINE__, false));
    const size_t rowBytes = static_cast<size_t>(width) * 4;
    for (int i = 0; i < height; ++i)
        rows[i] = const_cast<png_bytep>(pixels) + rowBytes * static_cast<size_t>(i);
    png_write_image(png, rows);

    failure = "[write_png_file] Error during end of write";
    png_write_end(png, info);

    MemoryManager::Free(rows);
    png_destroy_write_struct(&png, &info);
    // The buffered file is written here; a failed write-back keeps the old file and is a failure.
    return LoadSave_fclose(file);
}
