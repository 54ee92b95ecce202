/*
 * Loads a whole ELF64 file and walks its section headers to collect what the dynamic loader works
 * with. Symbol and dynamic entries hold no names themselves, only offsets into the string table
 * that the section's sh_link selects. Both helpers check offsets against the image, and a file cut
 * short gives zeroed structures or empty names.
 */
#include "support/elf_symbols.h"

#include <elf.h>
#include <gtest/gtest.h>

#include <cstring>

#include "support/test_support.h"

namespace tessel_test {
namespace {

template <typename T>
T ReadAt(const std::vector<uint8_t>& image, size_t offset) {
    // Copied with memcpy because an offset in the file need not be aligned for T; a read that does
    // not fit leaves the zeros.
    T value{};
    if (offset + sizeof(T) <= image.size()) std::memcpy(&value, image.data() + offset, sizeof(T));
    return value;
}

std::string StringAt(const std::vector<uint8_t>& image, const Elf64_Shdr& table, size_t index) {
    const size_t at = table.sh_offset + index;
    if (at >= image.size()) return "";
    const char* start = reinterpret_cast<const char*>(image.data() + at);
    return std::string(start, strnlen(start, image.size() - at));
}

}  // namespace

DynamicInfo ReadDynamicInfo(const std::string& path) {
    const std::vector<uint8_t> image = ReadFileBytes(path);
    DynamicInfo info;
    const auto header = ReadAt<Elf64_Ehdr>(image, 0);
    EXPECT_EQ(std::memcmp(header.e_ident, ELFMAG, SELFMAG), 0) << path;
    std::vector<Elf64_Shdr> sections;
    for (int i = 0; i < header.e_shnum; ++i) {
        sections.push_back(ReadAt<Elf64_Shdr>(image, header.e_shoff + i * sizeof(Elf64_Shdr)));
    }
    for (const Elf64_Shdr& section : sections) {
        if (section.sh_link >= sections.size()) continue;
        const Elf64_Shdr& strings = sections[section.sh_link];
        if (section.sh_type == SHT_DYNSYM) {
            // Entry 0 of a symbol table is the reserved null symbol, so the walk starts at the
            // second: with 24-byte entries, an sh_size of 72 visits offsets 24 and 48.
            for (size_t at = sizeof(Elf64_Sym); at + sizeof(Elf64_Sym) <= section.sh_size;
                 at += sizeof(Elf64_Sym)) {
                const auto symbol = ReadAt<Elf64_Sym>(image, section.sh_offset + at);
                // Undefined symbols are imports from other libraries.
                if (symbol.st_shndx == SHN_UNDEF) continue;
                info.defined[StringAt(image, strings, symbol.st_name)] = ELF64_ST_TYPE(symbol.st_info);
            }
        } else if (section.sh_type == SHT_DYNAMIC) {
            for (size_t at = 0; at + sizeof(Elf64_Dyn) <= section.sh_size; at += sizeof(Elf64_Dyn)) {
                const auto entry = ReadAt<Elf64_Dyn>(image, section.sh_offset + at);
                // DT_NULL ends the array, and the section may have unused entries behind it.
                if (entry.d_tag == DT_NULL) break;
                if (entry.d_tag == DT_NEEDED)
                    info.needed.push_back(StringAt(image, strings, entry.d_un.d_val));
            }
        }
    }
    return info;
}

}  // namespace tessel_test
