/*
 * Keeps an ordered run of values in one block of slots. The stores copy the incoming value, make
 * room where needed, then move the copy into its slot, so a failed growth adds nothing. Loading
 * and copying build a separate block first and hand it to Adopt once the old entries are released.
 * Searching and sorting both compare within DsPrecision.
 */
#include "data/ds_list.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

#include "core/conversions.h"
#include "core/memory_manager.h"
#include "core/path_text.h"
#include "core/random.h"
#include "core/runtime_error.h"
#include "core/stream.h"
#include "data/ds_gc_proxy.h"
#include "data/ds_id_table.h"
#include "data/ds_lock.h"
#include "data/ds_nested.h"
#include "data/ds_storage.h"
#include "data/value_codec.h"
#include "data/value_compare.h"

namespace {
constexpr int32_t kListTextId = 303;
}  // namespace

CDS_List::~CDS_List() {
    {
        DsLockScope lock;
        ClearEntries(true);
    }
    Adopt(nullptr, 0);
}

bool CDS_List::Reserve(int64_t capacity) {
    // Slots past the capacity are never written, so a block already large enough still reads 0
    // there.
    if (capacity <= m_allocated) {
        m_capacity = static_cast<int32_t>(capacity);
        return true;
    }
    // The block at least doubles while the capacity takes smaller steps. With 32 slots allocated,
    // a capacity of 48 asks for a block of 64, and the later step to 64 then needs no new block.
    const int64_t doubled = std::min<int64_t>(int64_t{m_allocated} * 2, INT32_MAX);
    int32_t allocated = m_allocated;
    if (!DsSlots_Resize(&m_values, &allocated, std::max(capacity, doubled))) return false;
    m_allocated = allocated;
    m_capacity = static_cast<int32_t>(capacity);
    return true;
}

// Frees the old block as raw memory, so its entries must have been released or moved out
// beforehand. m_count is left for the caller to set.
void CDS_List::Adopt(RValue* values, int32_t capacity) {
    MemoryManager::Free(m_values);
    m_values = values;
    m_capacity = capacity;
    m_allocated = capacity;
}

void CDS_List::AddSlow(const RValue& value) {
    DsStoreScope store(&m_proxy, kDsKindList, this, value);
    // Copied before the list grows: `value` may refer to an entry of this very list, and growing
    // can move the block it lives in.
    RValue copy = DsSlots_Copy(value);
    if (m_count >= m_capacity) {
        // From empty the capacity goes 16, 32 and on to 128, then 144 and 162 (128 / 8 = 16, 144 /
        // 8 = 18).
        const int64_t growth = m_capacity <= 127 ? 16 : m_capacity / 8;
        if (!Reserve(m_count + growth)) {
            RValue_Free(&copy);
            return;
        }
    }
    DsSlot_Move(&m_values[m_count++], &copy);
}

void CDS_List::Insert(int32_t position, const RValue& value) {
    if (position < 0 || position > m_count) return;
    DsStoreScope store(&m_proxy, kDsKindList, this, value);
    RValue copy = DsSlots_Copy(value);
    if (m_count >= m_capacity && !Reserve(int64_t{m_count} + 16)) {
        RValue_Free(&copy);
        return;
    }
    // Inserting at 1 in a list of 4 shifts three entries up. Slot 1 still holds the bits of the
    // entry now at 2, so it is overwritten without being released.
    std::memmove(static_cast<void*>(&m_values[position + 1]), &m_values[position],
                 sizeof(RValue) * static_cast<size_t>(m_count - position));
    DsSlot_Move(&m_values[position], &copy);
    ++m_count;
}

RValue* CDS_List::Set(int32_t position, const RValue& value, RValue* previous) {
    if (position < 0) {
        Runtime_Error("DS_LIST index is negative (%d)\n", position);
        return nullptr;
    }
    DsStoreScope store(&m_proxy, kDsKindList, this, value);
    RValue copy = DsSlots_Copy(value);
    // On an empty list, position 20 gives a count of 21 and a capacity of 37. The 64-bit sum keeps
    // the largest position from overflowing.
    const int64_t count = position >= m_count ? int64_t{position} + 1 : m_count;
    if (count >= m_capacity && !Reserve(count + 16)) {
        RValue_Free(&copy);
        return nullptr;
    }
    m_count = static_cast<int32_t>(count);
    RValue* slot = &m_values[position];
    if (previous) RValue_CopyConstruct(previous, slot);
    RValue_Free(slot);
    DsSlot_Move(slot, &copy);
    return previous;
}

void CDS_List::Replace(int32_t position, const RValue& value) {
    if (position < 0 || position >= m_count) return;
    DsStoreScope store(&m_proxy, kDsKindList, this, value);
    RValue copy = DsSlots_Copy(value);
    // Freed only after the copy is made, since `value` may refer to the entry being replaced.
    RValue_Free(&m_values[position]);
    DsSlot_Move(&m_values[position], &copy);
}

void CDS_List::Delete(int32_t position) {
    if (position < 0 || position >= m_count) return;
    RValue_Free(&m_values[position]);
    std::memmove(static_cast<void*>(&m_values[position]), &m_values[position + 1],
                 sizeof(RValue) * static_cast<size_t>(m_count - position - 1));
    // After the shift the old last slot repeats the entry below it. Releasing it would drop a
    // value that entry still uses, so it is only zeroed.
    DsSlot_Zero(&m_values[--m_count]);
}

int32_t CDS_List::FindIndex(const RValue& value) const {
    const double precision = DsPrecision;
    // Searches for a real or a string compare the entries of the same kind inline; every other
    // pair, and a difference that is not a number, takes the full comparison.
    const RValue* values = m_values;
    const int32_t n = m_count;
    if (value.Kind() == kValueNumber) {
        const double x = value.real;
        // A real outside the precision is passed over with one test, eight entries at a time;
        // equal, not-a-number and other kinds take the full comparison.
        auto closer = [&](const RValue& entry) {
            // The negated test lets a NaN difference through, such as infinity minus infinity.
            // With precision 0.5 and x at 3, an entry of 4 is dropped and 3.4 is kept.
            return (entry.kind & kValueKindMask) != 0 || !(std::fabs(entry.real - x) > precision);
        };
        auto equal = [&](const RValue& entry) {
            if (entry.Kind() == kValueNumber && std::fabs(entry.real - x) <= precision) return true;
            return Value_CompareSlow(&entry, &value, false, precision) == 0;
        };
        // A block with a candidate is walked again in order, so the lowest index wins. For 19
        // entries the blocks cover 0 to 15 and the last loop 16 to 18.
        int32_t i = 0;
        for (; i + 8 <= n; i += 8) {
            bool any = false;
            for (int32_t j = i; j < i + 8; ++j) any |= closer(values[j]);
            if (!any) continue;
            for (int32_t j = i; j < i + 8; ++j)
                if (closer(values[j]) && equal(values[j])) return j;
        }
        for (; i < n; ++i)
            if (closer(values[i]) && equal(values[i])) return i;
        return -1;
    }
    // A string value without text leaves this null and takes the general loop at the end, as do
    // the remaining kinds.
    const char* text = value.Kind() == kValueString && value.str ? value.str->m_text : nullptr;
    if (text) {
        for (int32_t i = 0; i < n; ++i) {
            const RValue& entry = values[i];
            if (entry.Kind() == kValueString && entry.str && entry.str->m_text) {
                if (std::strcmp(entry.str->m_text, text) == 0) return i;
                continue;
            }
            if (Value_CompareSlow(&entry, &value, false, precision) == 0) return i;
        }
        return -1;
    }
    for (int32_t i = 0; i < n; ++i)
        if (Value_Compare(&values[i], &value, false, precision) == 0) return i;
    return -1;
}

void CDS_List::Sort(bool ascending) {
    const int64_t n = m_count;
    if (n < 2) return;
    auto* scratch = static_cast<RValue*>(
        MemoryManager::Alloc(sizeof(RValue) * static_cast<size_t>(n), __FILE__, __LINE__, false));
    if (!scratch) return;
    const double precision = DsPrecision;
    const int direction = ascending ? 1 : -1;
    // b goes before a only when it orders strictly first, so equal entries keep their order.
    auto before = [&](const RValue& b, const RValue& a) {
        return Value_Compare(&b, &a, false, precision) * direction < 0;
    };
    // A bottom-up merge sort: every pass reads one full permutation and writes the next, and its
    // loops are bounded by the positions alone, so an inconsistent order cannot leave the list.
    RValue* from = m_values;
    RValue* to = scratch;
    try {
        // Sorting 3, 1, 2: width 1 merges 3 with 1 and carries 2 over, giving 1, 3, 2; width 2
        // merges 1, 3 with 2, giving 1, 2, 3. Clamping to n lets the last run be short or empty.
        for (int64_t width = 1; width < n; width *= 2) {
            for (int64_t low = 0; low < n; low += 2 * width) {
                const int64_t middle = std::min(low + width, n);
                const int64_t high = std::min(low + 2 * width, n);
                int64_t i = low, j = middle, k = low;
                while (i < middle && j < high)
                    DsSlot_Move(&to[k++], before(from[j], from[i]) ? &from[j++] : &from[i++]);
                while (i < middle) DsSlot_Move(&to[k++], &from[i++]);
                while (j < high) DsSlot_Move(&to[k++], &from[j++]);
            }
            std::swap(from, to);
        }
    } catch (...) {
        // A comparison raised (an unset entry): keep the last complete pass.
        if (from != m_values)
            std::memcpy(static_cast<void*>(m_values), from, sizeof(RValue) * static_cast<size_t>(n));
        MemoryManager::Free(scratch);
        throw;
    }
    // An odd number of passes, as with two entries, ends in the scratch block. The slots go back
    // as raw bits, so the scratch is freed without releasing any entry.
    if (from != m_values)
        std::memcpy(static_cast<void*>(m_values), from, sizeof(RValue) * static_cast<size_t>(n));
    MemoryManager::Free(scratch);
}

void CDS_List::Shuffle() {
    if (m_count < 1) return;
    // The step count is 64-bit because eight times a count of 268435456 no longer fits int32_t. A
    // single entry still makes 16 draws.
    for (int64_t step = 0, steps = int64_t{m_count} * 8; step < steps; ++step) {
        const uint32_t a = Random_Int(m_count);
        const uint32_t b = Random_Int(m_count);
        RValue held;
        DsSlot_Move(&held, &m_values[a]);
        DsSlot_Move(&m_values[a], &m_values[b]);
        DsSlot_Move(&m_values[b], &held);
    }
}

void CDS_List::Clear() {
    DsLockScope lock;
    ClearEntries(false);
}

void CDS_List::ClearEntries(bool in_destructor) {
    DsFlagScope destroying(&m_destroying, true);
    // Must precede the release, because the entries hold the ids of the nested containers. The
    // flag is already set, so a nested list that holds this one cannot delete it meanwhile.
    DestroyNested(in_destructor);
    DsSlots_ReleaseRange(m_values, 0, m_count);
    m_count = 0;
    DsProxy_Detach(&m_proxy);
}

void CDS_List::DestroyNested(bool in_destructor) {
    for (int32_t i = 0; i < m_count; ++i) DsNested_Destroy(m_values[i], in_destructor);
}

void CDS_List::CopyFrom(const CDS_List* source) {
    if (source == this) return;
    if (!source) {
        Clear();
        return;
    }
    DsSlotBlock block;
    if (!block.Reserve(source->m_capacity)) return;
    // Made before the copy, which takes the proxy as an argument.
    if (source->m_proxy && !m_proxy) m_proxy = new DS_GCProxy(kDsKindList, this);
    block.Copy(source->m_values, source->m_capacity, m_proxy);
    DsSlots_ReleaseRange(m_values, 0, m_count);
    // Read into a local first: within one call, Take could run before the capacity is read, since
    // argument order is unspecified.
    const int32_t capacity = block.capacity;
    Adopt(block.Take(), capacity);
    m_count = source->m_count;
}

char* CDS_List::WriteText() const {
    CStream stream(0);
    stream.WriteInteger(kListTextId);
    stream.WriteInteger(m_count);
    for (int32_t i = 0; i < m_count; ++i) WriteValue(&stream, &m_values[i]);
    return stream.ConvertToString();
}

bool CDS_List::ReadText(const char* text, bool legacy) {
    DsLockScope lock;
    CStream stream(0);
    const int version = DsText_Open(&stream, text, kListTextId, legacy);
    if (version < 0) return false;
    const int32_t count = stream.ReadInteger();
    // Bounds the count before slots are allocated for it: it cannot exceed the bytes left divided
    // by the fewest bytes one value can take.
    if (count < 0 || count > DsStream_BytesLeft(&stream) / DsFormat_MinValueBytes(version)) return false;
    DsSlotBlock block;
    if (!block.Read(&stream, version, count)) return false;
    // Reached only once every value has been read. The clear detaches the proxy, so one is
    // attached again below when the new entries hold an object.
    ClearEntries(false);
    const int32_t capacity = block.capacity;
    Adopt(block.Take(), capacity);
    m_count = count;
    if (block.holdsObject) DsProxy_AttachForValues(&m_proxy, kDsKindList, this, m_values, m_count);
    return true;
}

void CDS_List::MarkValues(uint32_t* mark_bits, int32_t bit_count) const {
    DsValues_MarkObjects(m_values, m_count, mark_bits, bit_count);
}

void CDS_List::MarkHeld() const {
    for (int32_t i = 0; i < m_count; ++i) DsValue_Mark(m_values[i]);
}
