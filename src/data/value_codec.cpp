/*
 * Turns script values into a byte stream and back, in one layout for writing and four for reading.
 * Writing recurses through arrays and carries the path of open arrays, so cycles and excessive
 * nesting are cut. For reading, DsText_Open must come first: it fills the stream, consumes the
 * type id and yields the version that ReadValue needs. ReadOne then branches on that version, and
 * arrays lead back to it with a depth one higher. Counts and lengths are checked against the bytes
 * left before memory is sized by them, and a refusal travels up as false to ReadValue, which
 * discards the partial value.
 */
#include "data/value_codec.h"

#include <cstring>

#include "core/console.h"
#include "core/gc_roots.h"
#include "core/memory_manager.h"
#include "core/ref_array.h"
#include "core/stream.h"

namespace {

// The arrays on the way from the value being written down to the current one.
struct WritePath {
    // Entries below `depth` are valid. WriteOne tests the depth before it adds one, so the index
    // stays within the array.
    const RefDynamicArrayOfRValue* arrays[kDsMaxArrayDepth];
    int depth = 0;

    // Finds open ancestors, not arrays already finished, so one array may appear twice side by
    // side and is written out both times.
    bool Holds(const RefDynamicArrayOfRValue* array) const {
        for (int i = 0; i < depth; ++i)
            if (arrays[i] == array) return true;
        return false;
    }
};

void WriteOne(CStream* stream, const RValue* value, WritePath& path) {
    const uint32_t kind = value->Kind();
    if (kind == kValueArray) {
        const RefDynamicArrayOfRValue* array = value->arr;
        // Tested before the kind is written, so that undefined can take the array's place.
        // Undefined has no payload, which keeps the reader in step with the stream.
        if (array && (path.depth >= kDsMaxArrayDepth || path.Holds(array))) {
            DebugConsole().Output(
                "Attempting to WriteValue for an array that holds itself or nests deeper than %d levels\n",
                kDsMaxArrayDepth);
            stream->WriteInteger(kValueUndefined);
            return;
        }
        // An array of two reals takes 32 bytes: kind and count with 4 each, then twice a 4-byte
        // kind and an 8-byte double.
        stream->WriteInteger(static_cast<int32_t>(kind));
        const int32_t count = array ? array->m_length : 0;
        stream->WriteInteger(count);
        // A null array has count 0 and leaves here, written like an empty one, before its items
        // would be touched.
        if (count == 0) return;
        path.arrays[path.depth++] = array;
        for (int32_t i = 0; i < count; ++i) WriteOne(stream, &array->m_items[i], path);
        --path.depth;
        return;
    }
    stream->WriteInteger(static_cast<int32_t>(kind));
    switch (kind) {
        case kValueNumber:
        case kValueBool:
            stream->WriteDouble(value->real);
            break;
        case kValueString:
            stream->WriteString(value->str ? value->str->m_text : nullptr);
            break;
        case kValuePtr:
        case kValueInt64:
            stream->WriteInteger64(value->v64);
            break;
        case kValueUndefined:
            break;
        case kValueInt32:
            stream->WriteInteger(value->v32);
            break;
        // The kind is already in the stream and no payload follows. ReadOne takes none for such a
        // kind either, so the values after it still line up.
        default:
            DebugConsole().Output("Attempting to WriteValue for unsupported type %d\n",
                                  static_cast<int>(kind));
            break;
    }
}

bool ReadOne(RValue* value, CStream* stream, int version, int depth);

// A count read from the stream that `item_bytes`-sized items could fill; -1 when it cannot.
int32_t ReadCount(CStream* stream, int64_t item_bytes) {
    const int32_t count = stream->ReadInteger();
    // Dividing the bytes left avoids the overflow that multiplying a huge count could cause. With
    // 40 bytes left and 4 per item, a count of 10 passes and 11 is refused.
    if (count < 0 || count > DsStream_BytesLeft(stream) / item_bytes) return -1;
    return count;
}

// value := a new array of `length` elements read in `version` (value holds nothing before). The
// array at `depth` is nested in `depth` others.
bool ReadElements(RValue* value, CStream* stream, int version, int depth, int32_t length) {
    // Depths 0 to 255 are accepted, the same number of levels that WriteOne produces.
    if (depth >= kDsMaxArrayDepth) return false;
    RefDynamicArrayOfRValue* array = RefDynamicArrayOfRValue::New();
    // The array is attached to `value` before it is filled, so after a failure further down,
    // freeing the outermost value reaches the partly read arrays too.
    value->arr = array;
    value->kind = kValueArray;
    if (!array->Resize(length)) return false;
    // Reading the elements can allocate strings and more arrays, so this one is rooted until the
    // loop ends.
    GCRootScope root(array);
    for (int32_t i = 0; i < length; ++i)
        if (!ReadOne(&array->m_items[i], stream, version, depth + 1)) return false;
    return true;
}

// value := an array of `rows` arrays, each a length and that many values.
bool ReadRows(RValue* value, CStream* stream, int version, int depth, int32_t rows) {
    // Rows carry no kind of their own, just a length, so they go straight to ReadElements at the
    // next depth instead of through ReadOne.
    if (depth >= kDsMaxArrayDepth) return false;
    RefDynamicArrayOfRValue* array = RefDynamicArrayOfRValue::New();
    value->arr = array;
    value->kind = kValueArray;
    if (!array->Resize(rows)) return false;
    GCRootScope root(array);
    const int64_t min_bytes = DsFormat_MinValueBytes(version);
    for (int32_t r = 0; r < rows; ++r) {
        const int32_t length = ReadCount(stream, min_bytes);
        if (length < 0 || !ReadElements(&array->m_items[r], stream, version, depth + 1, length)) return false;
    }
    return true;
}

// The meaning of the count depends on the version. Currently it is the number of elements; in the
// two older layouts it is the number of rows. A stored 1, 3 and three values is a flat array of
// three in version 3, but one row of three in version 2.
bool ReadArray(RValue* value, CStream* stream, int version, int depth) {
    const int64_t min_bytes = DsFormat_MinValueBytes(version);
    // Version 3 rows each take at least their 4-byte length.
    const int32_t count = ReadCount(stream, version == kDsFormatCurrent ? min_bytes : 4);
    if (count < 0) return false;
    if (version == kDsFormatCurrent) return ReadElements(value, stream, version, depth, count);
    if (version == kDsFormatV3 && count == 1) {
        const int32_t length = ReadCount(stream, min_bytes);
        return length >= 0 && ReadElements(value, stream, version, depth, length);
    }
    return ReadRows(value, stream, version, depth, count);
}

// value := a string of the stored bytes; a stored length of 0 gives "" or, with `empty_as_null`,
// a string without text.
bool ReadText(RValue* value, CStream* stream, bool empty_as_null) {
    // The length must be checked before the stream's memory is used directly, since the raw
    // pointer below has no bounds check.
    const int32_t length = stream->ReadInteger();
    if (length < 0 || length > DsStream_BytesLeft(stream)) return false;
    const char* bytes = reinterpret_cast<const char*>(stream->GetData() + stream->GetPosition());
    auto* record =
        static_cast<RefString*>(MemoryManager::Alloc(sizeof(RefString), __FILE__, __LINE__, false));
    if (record) {
        if (length == 0)
            record->Init(empty_as_null ? nullptr : "");
        else
            record->Init(bytes, static_cast<size_t>(length));
    }
    // The direct access did not move the position, so the text is skipped here. That also happens
    // when the allocation failed and `record` is null, so the next value is still found.
    stream->Seek(length, 1);
    value->str = record;
    value->kind = kValueString;
    return true;
}

// Each legacy value has the same layout whatever its kind: a 4-byte kind, an 8-byte double, a
// 4-byte length and the text. A number therefore still has to skip its text.
bool ReadLegacy(RValue* value, CStream* stream) {
    const int32_t kind = stream->ReadInteger();
    const double real = stream->ReadDouble();
    const int32_t length = stream->ReadInteger();
    if (length < 0 || length > DsStream_BytesLeft(stream)) return false;
    // A real stays a number; every other kind becomes the string.
    if (kind == kValueNumber) {
        stream->Seek(length, 1);
        value->real = real;
        value->kind = kValueNumber;
        return true;
    }
    // Steps back over the length just read, because ReadText reads it again itself.
    stream->Seek(-4, 1);
    return ReadText(value, stream, false);
}

bool ReadOne(RValue* value, CStream* stream, int version, int depth) {
    // The old content is released and the value made undefined first, so paths that return without
    // storing anything leave a valid undefined value.
    RValue_Free(value);
    RValue_MakeUndefined(value);
    // Has to come before the kind is read, because ReadLegacy reads the kind itself.
    if (version == kDsFormatLegacy) return ReadLegacy(value, stream);
    const int32_t kind = stream->ReadInteger();
    if (version == kDsFormatV2) {
        switch (kind) {
            case kValueNumber:
                value->real = stream->ReadDouble();
                value->kind = kValueNumber;
                return true;
            case kValueString:
                return ReadText(value, stream, true);
            case kValueArray:
                return ReadArray(value, stream, version, depth);
            // Other kinds have no payload in version 2, so the value stays undefined and reading
            // goes on right after the kind.
            default:
                return true;
        }
    }
    switch (kind) {
        case kValueNumber:
        case kValueBool:
            value->real = stream->ReadDouble();
            value->kind = static_cast<uint32_t>(kind);
            return true;
        case kValueString:
            return ReadText(value, stream, false);
        case kValueArray:
            return ReadArray(value, stream, version, depth);
        case kValuePtr:  // never a pointer again: the bits become an int64
        case kValueInt64:
            value->v64 = stream->ReadInteger64();
            value->kind = kValueInt64;
            return true;
        case kValueUndefined:
            return true;
        case kValueInt32:
            value->v32 = stream->ReadInteger();
            value->kind = kValueInt32;
            return true;
        default:
            DebugConsole().Output("Attempting to ReadValue for unsupported type %d\n", kind);
            // An unknown kind is not a refusal: the value stays undefined and the rest of the text
            // is still read.
            return true;
    }
}

}  // namespace

// Leaves the stream just after the id, where the content begins. With `current_id` 503, the ids
// 503, 502 and 501 give versions 0, 3 and 2, and 500 gives -1.
int DsText_Open(CStream* stream, const char* text, int32_t current_id, bool legacy) {
    stream->ConvertFromString(text);
    const int32_t id = stream->ReadInteger();
    int version = -1;
    if (id == current_id)
        version = kDsFormatCurrent;
    else if (id == current_id - 1)
        version = kDsFormatV3;
    else if (id == current_id - 2)
        version = kDsFormatV2;
    // The flag replaces a recognised version; an unknown id stays -1 even with it set.
    if (version >= 0 && legacy) version = kDsFormatLegacy;
    return version;
}

int64_t DsFormat_MinValueBytes(int version) {
    // A legacy value needs 4 + 8 + 4 bytes even with empty text. Elsewhere an undefined value is
    // just its 4-byte kind.
    return version == kDsFormatLegacy ? 16 : 4;
}

int64_t DsStream_BytesLeft(const CStream* stream) {
    const int64_t left = stream->GetSize() - stream->GetPosition();
    // A position past the end counts as nothing left, so counts and lengths above 0 are then
    // refused.
    return left > 0 ? left : 0;
}

void WriteValue(CStream* stream, const RValue* value) {
    // One path serves the whole value and is passed by reference, so nested arrays do not each put
    // a copy of it on the stack.
    WritePath path;
    WriteOne(stream, value, path);
}

bool ReadValue(RValue* value, CStream* stream, int version) {
    if (ReadOne(value, stream, version, 0)) return true;
    // A refusal can leave an array that is filled in part; it is released so the caller sees
    // undefined instead.
    RValue_Free(value);
    RValue_MakeUndefined(value);
    return false;
}
