// Writers of the options, code, variable, list, texture-page and texture chunks and of the debug
// side file.
#include <png.h>

#include <algorithm>
#include <stdexcept>

#include "pack/chunk_writers.h"

namespace pack {

namespace {

// Empty text goes out through NullString, not as a reference to an empty string. The extras in
// WriteOptionsChunk bypass this and use String.
void OptionalText(ChunkBuilder& c, const std::string& text) {
    if (text.empty())
        c.NullString();
    else
        c.String(text);
}

void OptionalRef(ChunkBuilder& c, const std::string& label) {
    if (label.empty())
        c.U32(0);
    else
        c.Ref(label);
}

}  // namespace

// The layouts differ in their head; both end with the count of extras and the name and value
// pairs.
void WriteOptionsChunk(GameDataWriter& writer, const OptionsInfo& o) {
    ChunkBuilder& c = writer.AddChunk("OPTN");
    if (o.new_layout) {
        c.I32(-1);
        c.I32(o.version);
        c.U64(o.flags);
        c.I32(o.number_16);
        c.I32(o.window_colour);
        // In the new layout the numbers in the field names are payload offsets. The fields so far
        // take 4 + 4 + 8 + 4 + 4 = 24 bytes, so 12 zeros put number_36 at 36; the later 8 carry 44
        // to text_52 at 52.
        c.Zeros(12);
        c.I32(o.number_36);
        c.I32(o.number_40);
        c.Zeros(8);
        OptionalText(c, o.text_52);
        c.I32(o.flag_56);
    } else {
        for (int i = 0; i < 35; ++i) c.U32(o.old_words[i]);
    }
    c.U32(static_cast<uint32_t>(o.extras.size()));
    for (const auto& [name, value] : o.extras) {
        c.String(name);
        c.String(value);
    }
}

// Computes where each record and its bytecode will land, stores the link distances in a copy of
// the words, then writes in that same order. Returns the number of uses per chain, keyed by chain
// name.
std::map<std::string, uint32_t> WriteCodeChunk(GameDataWriter& writer, const CodeChunkInfo& info) {
    ChunkBuilder& c = writer.AddChunk("CODE");
    const size_t n = info.records.size();
    c.U32(static_cast<uint32_t>(n));
    for (size_t i = 0; i < n; ++i) c.Ref("CODE.record." + std::to_string(i));

    // Payload position of each record's bytecode.
    std::vector<size_t> code_at(n);
    std::vector<size_t> record_at(n);
    size_t at = c.Size();
    if (info.new_layout) {
        // The 20-byte records stand together and the code blocks follow. With two records and 12
        // bytes written so far, the records land at 12 and 32 and the bytecode starts at 52.
        for (size_t i = 0; i < n; ++i) record_at[i] = at + 20 * i;
        at += 20 * n;
        for (size_t i = 0; i < n; ++i) {
            code_at[i] = at;
            at += 4 * info.records[i].words.size();
        }
    } else {
        for (size_t i = 0; i < n; ++i) {
            record_at[i] = at;
            code_at[i] = at + 8;
            at += 8 + 4 * info.records[i].words.size();
        }
    }

    // Uses of each chain in file order, and the words with the distances stored.
    for (size_t i = 0; i < n; ++i) {
        const CodeRecord& r = info.records[i];
        // A negative shares means the record has its own block. Otherwise it must name an earlier
        // record that shares nothing itself, because the owner is looked up in one step below, and
        // it must carry no words.
        if (r.shares >= 0 && (!info.new_layout || static_cast<size_t>(r.shares) >= i ||
                              info.records[static_cast<size_t>(r.shares)].shares >= 0 || !r.words.empty()))
            throw std::logic_error("record " + std::to_string(i) + " shares no earlier block of its own");
    }
    std::vector<std::vector<uint32_t>> words(n);
    for (size_t i = 0; i < n; ++i) words[i] = info.records[i].words;
    struct Site {
        size_t record, word;
        UseChain kind;
    };
    std::map<std::string, std::vector<Site>> chains;
    for (size_t i = 0; i < n; ++i)
        for (const CodeUse& use : info.records[i].uses) {
            // FunctionNew stores its distance in the use word itself, the other kinds in the word
            // after it: a use at word 4 needs 5 words or 6.
            const size_t needed = use.kind == UseChain::FunctionNew ? use.word + 1 : use.word + 2;
            if (needed > words[i].size()) throw std::logic_error("a use lies outside its record's bytecode");
            chains[use.chain].push_back({i, use.word, use.kind});
        }
    std::map<std::string, uint32_t> counts;
    std::map<size_t, std::map<size_t, std::string>> labels;  // record -> word -> label
    for (auto& [chain, sites] : chains) {
        // Uses within a record may come in any order, but the distances must run forward, so the
        // sites are sorted by file position.
        std::sort(sites.begin(), sites.end(), [&](const Site& a, const Site& b) {
            return code_at[a.record] + 4 * a.word < code_at[b.record] + 4 * b.word;
        });
        counts[chain] = static_cast<uint32_t>(sites.size());
        // Marks the chain's first use, so another chunk can point there by this name.
        labels[sites[0].record][sites[0].word] = "use." + chain;
        for (size_t k = 0; k < sites.size(); ++k) {
            const Site& s = sites[k];
            const int64_t here = static_cast<int64_t>(code_at[s.record] + 4 * s.word);
            const int64_t next =
                k + 1 < sites.size()
                    ? static_cast<int64_t>(code_at[sites[k + 1].record] + 4 * sites[k + 1].word)
                    : here;
            // Uses at 100, 140 and 200 get 40, 60 and 0; the last one is measured against itself.
            const uint32_t distance = static_cast<uint32_t>(next - here);
            uint32_t& w = words[s.record][s.kind == UseChain::FunctionNew ? s.word : s.word + 1];
            switch (s.kind) {
                case UseChain::VariableOld:
                    // The top three bits are kept and the distance takes the lower 29, so
                    // 0xA0000005 with distance 40 becomes 0xA0000028. The next case keeps four
                    // bits.
                    w = (w & 0xE0000000u) | (distance & 0x1FFFFFFFu);
                    break;
                case UseChain::VariableNew:
                    w = (w & 0xF0000000u) | (distance & 0x0FFFFFFFu);
                    break;
                default:
                    w = distance;
                    break;
            }
        }
    }

    auto write_words = [&](size_t i) {
        for (size_t k = 0; k < words[i].size(); ++k) {
            auto it = labels[i].find(k);
            if (it != labels[i].end()) c.Label(it->second);
            c.U32(words[i][k]);
        }
    };
    for (size_t i = 0; i < n; ++i) {
        const CodeRecord& r = info.records[i];
        // A sharing record has no words itself, so its size and code offset are taken from the
        // owner.
        const size_t block = r.shares >= 0 ? static_cast<size_t>(r.shares) : i;
        c.Label("CODE.record." + std::to_string(i));
        c.String(r.name);
        c.U32(static_cast<uint32_t>(4 * info.records[block].words.size()));
        if (info.new_layout) {
            // Locals fill the low half and the argument word the high half: 3 locals and argument
            // word 2 give 0x00020003.
            c.U32((r.locals & 0xFFFFu) | (r.argument_word << 16));
            // Relative to this field, which sits 12 bytes into the record. A record at 12 whose
            // code is at 52 writes 52 - 24 = 28.
            c.I32(static_cast<int32_t>(static_cast<int64_t>(code_at[block]) -
                                       static_cast<int64_t>(record_at[i] + 12)));
            c.U32(r.entry_offset);
        } else {
            write_words(i);
        }
    }
    if (info.new_layout)
        for (size_t i = 0; i < n; ++i) write_words(i);
    // Distances and offsets came from positions computed beforehand, so a mismatch with the bytes
    // written would leave them pointing at the wrong place.
    if (c.Size() != at) throw std::logic_error("code chunk layout out of step");
    return counts;
}

// Records follow one another without a count or offset table: five words each in the new layout,
// after three head words, and three words each in the old.
void WriteVariableChunk(GameDataWriter& writer, const VariableChunkInfo& info) {
    ChunkBuilder& c = writer.AddChunk("VARI");
    if (info.new_layout) {
        c.U32(info.global_count);
        c.U32(info.instance_count);
        c.U32(info.max_locals);
    }
    for (const VariableRecord& v : info.variables) {
        c.String(v.name);
        if (info.new_layout) {
            c.I32(v.instance_kind);
            c.I32(v.variable_id);
        }
        c.U32(v.use_count);
        OptionalRef(c, v.first_use_label);
    }
}

void WriteListChunk(GameDataWriter& writer, const std::string& tag, const std::vector<uint32_t>& entries) {
    ChunkBuilder& c = writer.AddChunk(tag);
    c.U32(static_cast<uint32_t>(entries.size()));
    for (uint32_t e : entries) c.U32(e);
}

void WriteTexturePageChunk(GameDataWriter& writer, const std::vector<TexturePageEntry>& entries) {
    ChunkBuilder& c = writer.AddChunk("TPAG");
    c.U32(static_cast<uint32_t>(entries.size()));
    // The Label calls in the loop below resolve these references, so both loops must build the
    // same name from the same index.
    for (size_t i = 0; i < entries.size(); ++i) c.Ref("TPAG.entry." + std::to_string(i));
    for (size_t i = 0; i < entries.size(); ++i) {
        c.Label("TPAG.entry." + std::to_string(i));
        for (uint16_t f : entries[i].fields) c.U16(f);
    }
}

void WriteTextureChunk(GameDataWriter& writer, bool version2, const std::vector<TextureRecord>& textures) {
    ChunkBuilder& c = writer.AddChunk("TXTR");
    c.U32(static_cast<uint32_t>(textures.size()));
    for (size_t i = 0; i < textures.size(); ++i) c.Ref("TXTR.record." + std::to_string(i));
    for (size_t i = 0; i < textures.size(); ++i) {
        c.Label("TXTR.record." + std::to_string(i));
        c.U32(textures[i].flags);
        if (version2) c.U32(textures[i].extra);
        c.Ref("TXTR.data." + std::to_string(i));
    }
    for (size_t i = 0; i < textures.size(); ++i) {
        // The padding must come before the label, or the record's reference would point at the
        // padding instead of the image's first byte.
        c.Align(4);
        c.Label("TXTR.data." + std::to_string(i));
        c.Bytes(textures[i].image.data(), textures[i].image.size());
    }
}

std::vector<uint8_t> EncodePng(uint32_t width, uint32_t height, const std::vector<uint8_t>& rgba) {
    if (rgba.size() != static_cast<size_t>(width) * height * 4)
        throw std::invalid_argument("pixel count mismatch");
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (!png) throw std::runtime_error("libpng: cannot create a writer");
    png_infop info = png_create_info_struct(png);
    std::vector<uint8_t> out;
    // libpng reports errors by jumping back to this setjmp, so a later failure, such as a zero
    // width, ends here: the writer is freed and the error thrown. A null info is caught before
    // setjmp runs.
    if (!info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, info ? &info : nullptr);
        throw std::runtime_error("libpng: cannot encode the image");
    }
    png_set_write_fn(
        png, &out,
        [](png_structp p, png_bytep data, png_size_t length) {
            auto* bytes = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(p));
            bytes->insert(bytes->end(), data, data + length);
        },
        nullptr);
    png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (uint32_t y = 0; y < height; ++y)
        png_write_row(png, const_cast<png_bytep>(rgba.data() + static_cast<size_t>(y) * width * 4));
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}

std::vector<uint8_t> BuildDebugFile(const DebugFileInfo& info) {
    GameDataWriter writer;
    ChunkBuilder& d = writer.AddChunk("DBGI");
    d.U32(static_cast<uint32_t>(info.entries.size()));
    for (uint32_t e : info.entries) d.U32(e);
    d.U32(static_cast<uint32_t>(info.texts.size()));
    for (const std::string& text : info.texts) d.String(text);
    ChunkBuilder& inst = writer.AddChunk("INST");
    // Names win over numbers: when instance_names holds entries, the instances list is not
    // written.
    if (info.instance_names.empty()) {
        inst.U32(static_cast<uint32_t>(info.instances.size()));
        for (uint32_t e : info.instances) inst.U32(e);
    } else {
        inst.U32(static_cast<uint32_t>(info.instance_names.size()));
        for (const std::string& name : info.instance_names) inst.String(name);
    }
    writer.AddRawChunk("SCPT", info.scripts);
    return writer.Build();
}

}  // namespace pack
