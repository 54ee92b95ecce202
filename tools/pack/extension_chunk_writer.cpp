/*
 * Writes extension packages as three nested levels: packages, their files and the files'
 * functions. Every level writes its whole offset table of Refs first and then the records, each
 * opened by its Label. A label extends its parent's, so function 2 of file 1 in package 0 is
 * "extn.0.1.2" and names cannot collide between levels.
 */
#include "pack/extension_chunk_writer.h"

namespace pack {
namespace {

// A missing text writes the null offset, while a present but empty one still goes through String.
void Text(ChunkBuilder& c, const std::optional<std::string>& text) {
    if (text)
        c.String(*text);
    else
        c.NullString();
}

}  // namespace

void WriteExtensionChunk(GameDataWriter& writer, const std::vector<ExtensionPackageRecord>& packages) {
    ChunkBuilder& c = writer.AddChunk("EXTN");
    const std::string prefix = "extn.";
    c.U32(static_cast<uint32_t>(packages.size()));
    for (size_t i = 0; i < packages.size(); ++i) {
        if (packages[i].empty)
            c.U32(0);
        else
            c.Ref(prefix + std::to_string(i));
    }
    for (size_t i = 0; i < packages.size(); ++i) {
        const ExtensionPackageRecord& p = packages[i];
        if (p.empty) continue;
        const std::string package_label = prefix + std::to_string(i);
        c.Label(package_label);
        Text(c, p.name);
        Text(c, p.second_text);
        Text(c, p.third_text);
        c.U32(static_cast<uint32_t>(p.files.size()));
        for (size_t j = 0; j < p.files.size(); ++j) {
            if (p.files[j].empty)
                c.U32(0);
            else
                c.Ref(package_label + "." + std::to_string(j));
        }
        for (size_t j = 0; j < p.files.size(); ++j) {
            const ExtensionFileRecord& f = p.files[j];
            if (f.empty) continue;
            const std::string file_label = package_label + "." + std::to_string(j);
            c.Label(file_label);
            Text(c, f.file_name);
            Text(c, f.final_function);
            Text(c, f.init_function);
            c.I32(f.kind);
            c.U32(static_cast<uint32_t>(f.functions.size()));
            // Functions have no empty flag, so unlike packages and files each one gets a real
            // offset.
            for (size_t k = 0; k < f.functions.size(); ++k) c.Ref(file_label + "." + std::to_string(k));
            for (size_t k = 0; k < f.functions.size(); ++k) {
                const ExtensionFunctionRecord& fn = f.functions[k];
                c.Label(file_label + "." + std::to_string(k));
                Text(c, fn.name);
                c.I32(fn.id);
                c.I32(fn.kind);
                c.I32(fn.return_kind);
                Text(c, fn.external_name);
                c.I32(fn.arg_count);
                // The loop follows arg_count and not the list: a count of 3 with kinds {1} writes
                // 1, 2, 2, surplus kinds are dropped, and a negative count writes nothing.
                for (int32_t a = 0; a < fn.arg_count; ++a)
                    c.I32(static_cast<size_t>(a) < fn.arg_kinds.size() ? fn.arg_kinds[a] : 2);
            }
        }
    }
}

}  // namespace pack
