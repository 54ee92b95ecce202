/*
 * Serialises a vector sprite description into one byte block: a header with the tables, then the
 * items, then the frames with their elements, and last the masks. The small helpers each append
 * one kind of record to the same writer, so the order of calls is the file order. The version from
 * the description is passed down to them and decides which fields exist. Counts always come ahead
 * of the data they describe.
 */
#include "pack/vector_data_writer.h"

#include "pack/game_data_writer.h"

namespace pack {
namespace {

// Written as three rows of a 3 x 3 matrix, with translation at the end of the first two rows and a
// fixed 0, 0, 1 as the last.
void Matrix(ByteWriter& w, const VectorMatrixDesc& m) {
    for (float v : {m.a, m.c, m.tx, m.b, m.d, m.ty, 0.0f, 0.0f, 1.0f}) w.F32(v);
}

void Words(ByteWriter& w, const std::vector<uint32_t>& v) {
    for (uint32_t x : v) w.U32(x);
}
void Floats(ByteWriter& w, const std::vector<float>& v) {
    for (float x : v) w.F32(x);
}

// The kind word decides what follows; a kind other than 1, 2 or 3 has no data after it.
void Fill(ByteWriter& w, int32_t version, const VectorFillDesc& f) {
    w.I32(f.kind);
    switch (f.kind) {
        case 1:
            w.U32(f.colour);
            break;
        case 2:
            w.I32(f.gradientType);
            if (version >= 8) w.I32(f.pageEntry);
            Matrix(w, f.matrix);
            w.U32(static_cast<uint32_t>(f.stops.size()));
            for (const auto& [ratio, colour] : f.stops) {
                w.I32(ratio);
                w.U32(colour);
            }
            break;
        case 3:
            w.I32(f.mode);
            w.I32(f.bitmapId);
            Matrix(w, f.matrix);
            break;
        default:
            break;
    }
}

void Subshape(ByteWriter& w, int32_t version, const VectorSubshapeDesc& s) {
    w.I32(s.word0);
    w.I32(s.fill);
    w.I32(s.line);
    // Counts are in elements, not in stored numbers: 8 floats in points count as 4 points, and 6
    // indices in triangles as 2 triangles. All counts come first and the arrays follow in the same
    // order, so the version tests here and below must stay in step.
    w.U32(static_cast<uint32_t>(s.points.size() / 2));
    w.U32(static_cast<uint32_t>(s.pairs.size() / 2));
    w.U32(static_cast<uint32_t>(s.triangles.size() / 3));
    w.U32(static_cast<uint32_t>(s.strokePoints.size() / 2));
    w.U32(static_cast<uint32_t>(s.strokeTriangles.size() / 3));
    if (version >= 5) {
        w.U32(static_cast<uint32_t>(s.fillFringeEdges.size() / 2));
        w.U32(static_cast<uint32_t>(s.fillFringeOffsets.size() / 2));
    }
    if (version >= 6) {
        w.U32(static_cast<uint32_t>(s.strokeFringeEdges.size() / 2));
        w.U32(static_cast<uint32_t>(s.strokeFringeOffsets.size() / 2));
    }
    Floats(w, s.points);
    Words(w, s.pairs);
    Words(w, s.triangles);
    Floats(w, s.strokePoints);
    Words(w, s.strokeTriangles);
    if (version >= 5) {
        Words(w, s.fillFringeEdges);
        Floats(w, s.fillFringeOffsets);
    }
    if (version >= 6) {
        Words(w, s.strokeFringeEdges);
        Floats(w, s.strokeFringeOffsets);
    }
}

void Item(ByteWriter& w, int32_t version, const VectorItemDesc& item) {
    w.I32(item.kind);
    // Any other kind consists of its kind word alone, without an id.
    if (item.kind != 1 && item.kind != 2) return;
    w.I32(item.id);
    if (item.kind == 1) {
        for (int32_t v : item.words) w.I32(v);
        w.U32(static_cast<uint32_t>(item.shapes.size()));
        for (const VectorShapeDesc& shape : item.shapes) {
            w.U32(static_cast<uint32_t>(shape.fills.size()));
            w.U32(static_cast<uint32_t>(shape.strokeColours.size()));
            w.U32(static_cast<uint32_t>(shape.subshapes.size()));
            for (const VectorFillDesc& f : shape.fills) Fill(w, version, f);
            Words(w, shape.strokeColours);
            for (const VectorSubshapeDesc& s : shape.subshapes) Subshape(w, version, s);
        }
        return;
    }
    w.I32(item.bitmapKind);
    w.I32(item.width);
    w.I32(item.height);
    // From version 8 a bitmap item names a page entry and carries no pixel data of its own.
    if (version >= 8) {
        w.I32(item.pageEntry);
        return;
    }
    w.U32(static_cast<uint32_t>(item.data.size()));
    w.U32(static_cast<uint32_t>(item.alpha.size()));
    w.U32(static_cast<uint32_t>(item.palette.size()));
    // Padding is measured from the start of the three blobs taken together. With 5, 2 and 3 bytes
    // the total is 10, so 2 zeros follow; the blobs themselves are not padded apart.
    const size_t start = w.Size();
    w.Bytes(item.data.data(), item.data.size());
    w.Bytes(item.alpha.data(), item.alpha.size());
    w.Bytes(item.palette.data(), item.palette.size());
    w.Zeros((4 - (w.Size() - start) % 4) % 4);
}

}  // namespace

// Run-length code: the top bit is the value and the low 7 bits are the run length minus 1, so a
// byte covers 1 to 128 pixels. 130 solid pixels become 0xFF and 0x81. Any non-zero input counts as
// solid, and an empty mask gives no bytes.
std::vector<uint8_t> PackVectorMask(const std::vector<uint8_t>& mask) {
    std::vector<uint8_t> out;
    for (size_t i = 0; i < mask.size();) {
        const uint8_t value = mask[i] ? 1 : 0;
        size_t run = 1;
        while (run < 128 && i + run < mask.size() && (mask[i + run] ? 1 : 0) == value) ++run;
        out.push_back(static_cast<uint8_t>((value << 7) | (run - 1)));
        i += run;
    }
    return out;
}

std::vector<uint8_t> WriteVectorData(const VectorDataDesc& desc) {
    ByteWriter w;
    // Version 4 without tables has a short header of a single zero word. Otherwise the top bit of
    // the first word marks that a version word follows, and the lower bits hold the table length:
    // 5 bytes of tables give 0x80000005.
    if (desc.version == 4 && desc.tables.empty()) {
        w.I32(0);
    } else {
        w.U32(0x80000000u | static_cast<uint32_t>(desc.tables.size()));
        w.I32(desc.version);
    }
    w.Bytes(desc.tables.data(), desc.tables.size());
    // The outer % 4 keeps a length that is already a multiple of 4 from gaining four extra zeros.
    w.Zeros((4 - desc.tables.size() % 4) % 4);
    w.U32(static_cast<uint32_t>(desc.items.size()));
    for (const VectorItemDesc& item : desc.items) Item(w, desc.version, item);

    w.I32(desc.word0);
    w.U32(static_cast<uint32_t>(desc.frames.size()));
    // Bounds are ordered left, right, top, bottom, here and in the frames and elements below.
    for (float v : {desc.left, desc.right, desc.top, desc.bottom}) w.F32(v);
    w.U32(static_cast<uint32_t>(desc.masks.size()));
    w.I32(desc.maskWidth);
    w.I32(desc.maskHeight);
    for (const VectorFrameDesc& f : desc.frames) {
        w.U32(static_cast<uint32_t>(f.elements.size()));
        for (float v : {f.left, f.right, f.top, f.bottom}) w.F32(v);
        for (const VectorElementDesc& e : f.elements) {
            w.I32(e.drawn);
            w.I32(e.item);
            w.I32(e.depth);
            w.I32(e.clipDepth);
            for (int32_t v : e.mult) w.I32(v);
            for (int32_t v : e.add) w.I32(v);
            for (float v : {e.left, e.right, e.top, e.bottom}) w.F32(v);
            Matrix(w, e.matrix);
        }
    }
    for (const std::vector<uint8_t>& mask : desc.masks) {
        const std::vector<uint8_t> code = PackVectorMask(mask);
        // The stored length leaves out the padding, so a reader must round it up to a multiple of
        // 4 to find the next mask.
        w.U32(static_cast<uint32_t>(code.size()));
        w.Bytes(code.data(), code.size());
        w.Zeros((4 - code.size() % 4) % 4);
    }
    return w.Data();
}

}  // namespace pack
