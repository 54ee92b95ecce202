/*
 * Finds objects that nothing reaches and frees them, a slice at a time. GC_Collect picks the
 * generation and calls GC_MarkAndSweep, which pushes the roots, drains the mark stack until done
 * or out of time, and then sweeps the slot range fixed at the start. A slice that yields leaves
 * g_GCRunningCollection running, so the next call resumes it instead of starting anew. Only a
 * finished sweep sets statisticsValid, and from those statistics GC_ChooseNextGeneration picks
 * what to collect next. The mark bits, the stack and the garbage list are kept between collections
 * and reused.
 */
#include "core/gc_collector.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "core/console.h"
#include "core/function_object.h"
#include "core/game_state.h"
#include "core/gc_thread.h"
#include "core/memory_manager.h"
#include "core/ref_array.h"
#include "core/timing.h"

int64_t (*GC_TimeHook)() = Timing_Time;

namespace {

constinit GCState g_state;
constinit GCTuning g_tuning;

int64_t Now() {
    return GC_TimeHook();
}

GCGeneration* Generations() {
    return GC_GetGeneration(0);
}

// The stack is read from the front and filled at the back, so processed entries leave room at the
// start. With capacity 8, stackRead 3 and stackCount 8, the five waiting entries move to the front
// and three places open up without an allocation.
void PushEntry(HbObjectBase* obj, bool forced) {
    GCState& s = g_state;
    if (s.stackCount == s.stackCapacity && s.stackRead > 0) {
        // Drop the entries already processed before growing.
        const int32_t left = s.stackCount - s.stackRead;
        std::memmove(static_cast<void*>(s.stack), s.stack + s.stackRead, sizeof(GCMarkEntry) * left);
        s.stackCount = left;
        s.stackRead = 0;
    }
    if (s.stackCount == s.stackCapacity) {
        const int32_t capacity = s.stackCapacity ? s.stackCapacity * 2 : 1;
        auto* grown = static_cast<GCMarkEntry*>(
            MemoryManager::ReAlloc(s.stack, sizeof(GCMarkEntry) * capacity, __FILE__, __LINE__));
        if (!grown) return;
        s.stack = grown;
        s.stackCapacity = capacity;
    }
    // This bit keeps GC_MarkObject from pushing the same object twice while it waits.
    obj->m_flags |= kObjectOnMarkStack;
    s.stack[s.stackCount++] = {obj, forced};
}

}  // namespace

void GC_ClearMarkStack() {
    GCState& s = g_state;
    // Entries before stackRead have already lost their bit in the marking loop. A bit left set on
    // a waiting entry would make GC_MarkObject turn that object away in later collections.
    for (int32_t i = s.stackRead; i < s.stackCount; ++i) s.stack[i].obj->m_flags &= ~kObjectOnMarkStack;
    s.stackRead = 0;
    s.stackCount = 0;
}

namespace {

// Grows the mark bits to `words` words; the words added are cleared.
bool ResizeMarkBits(int32_t words) {
    GCState& s = g_state;
    if (words <= s.markWords) return true;
    auto* bits = static_cast<uint32_t*>(
        MemoryManager::ReAlloc(s.markBits, sizeof(uint32_t) * words, __FILE__, __LINE__));
    if (!bits) return false;
    // Marking can span several steps while the slot table grows, so new words must start as
    // unmarked and the old ones must keep their bits.
    std::memset(bits + s.markWords, 0, sizeof(uint32_t) * (words - s.markWords));
    s.markBits = bits;
    s.markWords = words;
    return true;
}

void EndCollection() {
    g_GCRunningCollection = GCRunningCollection{};
    // Generations run from 0 to 4, so 5 lets GC_MarkObject accept an object of any generation
    // while no marking is under way.
    g_state.highestCollected = 5;
}

// The sweep and the compaction touch objects scattered over the heap, one cache miss each unless
// the lines are asked for ahead of use. The collector reads the vtable line and the line of the
// bookkeeping fields; `write` when the object is about to be changed.
void PrefetchObject(const HbObjectBase* obj, bool write) {
    if (write) {
        __builtin_prefetch(obj, 1);
        __builtin_prefetch(&obj->m_gcSlot, 1);
    } else {
        __builtin_prefetch(obj);
        __builtin_prefetch(&obj->m_gcSlot);
    }
}

// Asks for the unmarked objects of one word of mark bits, [base, base + 32) clipped to `high`.
void PrefetchUnmarked(const GCSlotTable& t, uint32_t word, int32_t base, int32_t high) {
    // Each round takes the lowest set bit and then clears it. For a word of 0xFFFFFFF5 the
    // inverted value is binary 1010, which gives the slots base + 1 and base + 3.
    for (uint32_t unmarked = ~word; unmarked != 0; unmarked &= unmarked - 1) {
        const int32_t slot = base + std::countr_zero(unmarked);
        if (slot >= high) break;
        if (slot >= 0)
            if (const HbObjectBase* obj = t.objects[slot]) PrefetchObject(obj, false);
    }
}

// How far ahead of use the freeing and compaction loops ask for their objects.
constexpr int32_t kPrefetchDistance = 32;

// The slots of the objects a sweep found unreachable.
struct SweepList {
    int32_t* slots = nullptr;
    int32_t count = 0;
    int32_t capacity = 0;

    bool Add(int32_t slot) {
        if (count == capacity) {
            const int32_t grown_capacity = capacity ? capacity * 2 : 1024;
            auto* grown = static_cast<int32_t*>(
                MemoryManager::ReAlloc(slots, sizeof(int32_t) * grown_capacity, __FILE__, __LINE__));
            if (!grown) return false;
            slots = grown;
            capacity = grown_capacity;
        }
        slots[count++] = slot;
        return true;
    }
};
constinit SweepList g_garbage;

void CallDispose(HbObjectBase* obj, RValue* method) {
    RValue result = RValue_Undefined();
    JS_CallValue(reinterpret_cast<CInstance*>(obj), &result, method, 0, nullptr);
    RValue_Free(&result);
    // The flag makes the call happen once: if a later sweep finds the object unreachable again, it
    // goes straight to the garbage list.
    obj->m_flags |= kObjectDisposeDone;
}

// Calls the object's dispose method when it has one; true when it ran.
bool DisposeIfAny(HbObjectBase* obj) {
    RValue method = obj->FindDisposeMethod();
    const bool found = method.Kind() != kValueUnset;
    if (found) CallDispose(obj, &method);
    RValue_Free(&method);
    return found;
}

// The main thread's own freeing. Arrays go through the deferred lists like the thread's, so no
// array is deleted before every count that this sweep drops on it has been dropped.
void FreeNow(HbObjectBase* obj) {
    if (obj->m_kind == kObjectArray) {
        GCSlotTable_Release(obj);
        obj->ReleaseOnCollectorThread(false, &GC_DeferredLists());
        return;
    }
    HbObjectBase::FreeObject(obj, false);
}

// Survivors of generations 0..g move down to the lowest slots of their range in slot order; those
// younger than g - 1 are promoted by one.
void PromoteAndCompact(int g) {
    GCSlotTable& t = GC_SlotTable();
    int32_t low = INT32_MAX, high = -1;
    for (int i = 0; i <= g; ++i) {
        GCGeneration* generation = GC_GetGeneration(i);
        low = std::min(low, generation->lowestSlot);
        high = std::max(high, generation->highestSlot);
        generation->lowestSlot = INT32_MAX;
        generation->highestSlot = -1;
    }
    high = std::min(high, t.capacity - 1);
    // The last slot filled so far, starting just before the range. Objects in slots 10, 12 and 15
    // with low = 10 end in 10, 11 and 12, and lowestFree becomes 13.
    int32_t last = low - 1;
    for (int32_t slot = low; slot <= high; ++slot) {
        if (slot + kPrefetchDistance <= high)
            if (HbObjectBase* ahead = t.objects[slot + kPrefetchDistance]) PrefetchObject(ahead, true);
        HbObjectBase* obj = t.objects[slot];
        if (!obj) continue;
        if (obj->m_generation < g - 1) ++obj->m_generation;
        int32_t placed = slot;
        if (slot > last + 1) {
            placed = last + 1;
            t.objects[placed] = obj;
            t.objects[slot] = nullptr;
            // The object records its own slot, so it must change together with the table or the
            // next sweep would find the two in disagreement.
            obj->m_gcSlot = placed;
        }
        last = placed;
        if (GCGeneration* generation = GC_GetGeneration(obj->m_generation)) generation->AddSlot(placed);
    }
    t.freeCount = 0;
    // With no slots in use, low stays INT32_MAX and high is -1, so this test also keeps the unused
    // value of last out of lowestFree.
    if (high >= low && last + 1 < t.capacity) t.lowestFree = std::max(0, last + 1);
}

}  // namespace

GCState& GC_State() {
    return g_state;
}

GCTuning& GC_Tuning() {
    return g_tuning;
}

uint32_t GC_CurrentEpoch() {
    return g_state.epoch;
}

// Null is accepted. The epoch rises when a collection starts, so marks from earlier collections
// compare lower and the object can be pushed again. `force` skips only the generation test, never
// the duplicate tests.
void GC_MarkObject(HbObjectBase* obj, bool force) {
    if (!obj || (obj->m_flags & kObjectOnMarkStack) || obj->m_markEpoch >= g_state.epoch) return;
    if (!force && obj->m_generation > g_state.highestCollected) return;
    PushEntry(obj, force);
}

void GC_MarkValue(const RValue* value) {
    const uint32_t kind = value->Kind();
    if ((kind == kValueArray || kind == kValueStruct || kind == kValueAccessor) && value->obj)
        GC_MarkObject(value->obj, false);
}

// Keeps a running average of how many objects appear between steps, so marking keeps pace with
// allocation even when the time budget is used up. The first call only records the count and
// returns 0. If the count then grows from 1000 to 2000, the default tuning gives 1000 * 3 * 0.02,
// about 60 entries. A falling count adds nothing, and the average decays by 2 percent.
int32_t GC_MinimumWork(GCState& state, const GCTuning& tuning, int32_t live) {
    int32_t minimum = 0;
    if (state.lastLiveCount >= 0) {
        const int32_t fresh = std::max(0, live - state.lastLiveCount);
        state.allocationAverage =
            static_cast<float>(fresh) * tuning.allocationFactor * tuning.allocationSmoothing +
            (1.0f - tuning.allocationSmoothing) * state.allocationAverage;
        minimum = static_cast<int32_t>(state.allocationAverage);
    }
    state.lastLiveCount = live;
    return minimum;
}

void GC_MarkAndSweep(int g, int32_t frame, bool complete) {
    GCState& s = g_state;
    GCSlotTable& t = GC_SlotTable();
    GCRunningCollection& rc = g_GCRunningCollection;
    const int32_t capacity = t.capacity;
    const int32_t live = t.count;
    // Rounds up to whole words: 33 slots need two.
    const int32_t words = (capacity + 31) / 32;
    if (!ResizeMarkBits(words)) return;

    if (!rc.running) {
        // Bits of the previous collection must go before a new one starts. A resumed collection
        // skips this and keeps what it has marked.
        if (s.markBits) std::memset(s.markBits, 0, sizeof(uint32_t) * s.markWords);
        if (g > 4 || g < 0) return;
        ++s.epoch;
        GC_GetGeneration(g)->collectionTime = 0;
        int32_t low = INT32_MAX, high = -1;
        for (int i = 0; i <= g; ++i) {
            low = std::min(low, GC_GetGeneration(i)->lowestSlot);
            high = std::max(high, GC_GetGeneration(i)->highestSlot);
        }
        // With no slots in use the range becomes empty and the sweep visits nothing. Otherwise
        // high turns into an exclusive bound.
        if (high < 0)
            low = high = 0;
        else
            ++high;
        GC_ClearMarkStack();
        rc = GCRunningCollection{true, g, low, std::min(high, capacity)};
        s.markedCount = 0;
        s.highestCollected = g;
        s.sliceStart = Now();
        s.deadline = s.sliceStart + g_tuning.sliceBudget;
        const RememberedSet* roots = GC_GetGeneration(g)->rememberedSet;
        for (uint32_t i = 0; i < roots->Capacity(); ++i) {
            const RememberedSet::Slot& entry = roots->SlotAt(i);
            // Remembered objects may be older than g, which the generation test would reject, so
            // they are forced onto the stack.
            if (entry.hash != 0) GC_MarkObject(entry.value, true);
        }
    } else {
        // A resumed step stays with the generation it began with, whatever the caller passes.
        g = rc.generation;
        s.sliceStart = Now();
        s.deadline = s.sliceStart + g_tuning.sliceBudget;
    }
    GCGeneration* generation = GC_GetGeneration(g);

    // Roots are offered on every step, since they may have changed since the last slice. Those
    // already marked in this epoch are turned away at once.
    GC_AddEngineRoots(generation);
    for (int32_t i = 0; i < generation->extraRootCount; ++i) GC_MarkObject(generation->extraRoots[i], true);

    const int32_t minimum = GC_MinimumWork(s, g_tuning, live);
    const int32_t interval = std::max(1, g_tuning.sliceCheckInterval);
    for (int32_t k = 1; s.stackRead < s.stackCount; ++k) {
        if (s.stackRead + kPrefetchDistance < s.stackCount)
            PrefetchObject(s.stack[s.stackRead + kPrefetchDistance].obj, true);
        // The entry is copied out because marking may push more objects, and a push can move the
        // stack to new memory.
        const GCMarkEntry entry = s.stack[s.stackRead++];
        // Resetting both indices before GCMark lets new pushes start at the front; the loop goes
        // on if there are any.
        if (s.stackRead == s.stackCount) s.stackRead = s.stackCount = 0;
        if (entry.forced) s.force = true;
        entry.obj->GCMark(s.markBits, capacity);
        // Cleared only after GCMark, so an object that refers to itself is not pushed again
        // meanwhile.
        entry.obj->m_flags &= ~kObjectOnMarkStack;
        // The clock is read only once the minimum is met, and then at multiples of the interval.
        // With a minimum of 60 and an interval of 32, the first reading comes at entry 64.
        if (!complete && k >= minimum && k % interval == 0) {
            const int64_t now = Now();
            if (now > s.deadline) {
                generation->collectionTime += now - s.sliceStart;
                return;
            }
        }
    }

    // The sweep never starts while the thread still frees the previous batch; a per-frame step
    // comes back for it later, a complete collection waits.
    if (s.threadOn && GC_ThreadStarted() && !complete && GC_ThreadBusy()) {
        generation->collectionTime += Now() - s.sliceStart;
        return;
    }
    GC_WaitForThreadIdle();
    GC_ProcessFreeLists();
    // A requested change of threading takes effect here, when the previous batch is finished and
    // its deferred work has been processed.
    s.threadOn = s.threadRequested;
    const bool on_thread = s.threadOn && GC_ThreadStarted();
    s.highestCollected = 5;

    const int32_t low = rc.lowSlot;
    const int32_t high = std::min(rc.highSlot, t.capacity);
    const uint32_t* bits = s.markBits;

    // One pass over the range finds the garbage and asks each for its dispose method; nothing is
    // freed unless no dispose method ran, so each object is read once here and once when freed.
    SweepList& garbage = g_garbage;
    garbage.count = 0;
    bool disposed = false;
    int32_t seen = 0;
    const int32_t last_word = high > 0 ? (high - 1) >> 5 : -1;
    if (low >> 5 <= last_word) PrefetchUnmarked(t, bits[low >> 5], (low >> 5) << 5, high);
    // `seen` counts occupied slots, so the walk can stop once it has met as many as the table held
    // at the start of this step. A full word adds 32 without its objects being read.
    for (int32_t w = low >> 5; w <= last_word && seen < live; ++w) {
        const uint32_t word = bits[w];
        if (w < last_word) PrefetchUnmarked(t, bits[w + 1], (w + 1) << 5, high);
        if (word == ~0u) {
            seen += 32;
            continue;
        }
        for (int32_t b = 0; b < 32; ++b) {
            const int32_t slot = (w << 5) + b;
            if (slot < low) continue;
            if (slot >= high) break;
            HbObjectBase* obj = t.objects[slot];
            if (!obj) continue;
            ++seen;
            // Objects older than g are normally not marked, so a missing bit says nothing about
            // them and they must be kept.
            if ((word & (1u << b)) || obj->m_generation > g) continue;
            // After one dispose method has run, the rest of the range is still walked so that
            // every other unreachable object gets its call too, but nothing more is listed.
            if (!(obj->m_flags & kObjectDisposeDone) && DisposeIfAny(obj)) {
                disposed = true;
            } else if (!disposed && !garbage.Add(slot)) {
                disposed = true;  // no room to list it: free nothing this time rather than some
            }
        }
    }
    if (disposed) {
        // What the dispose methods made reachable again is found by the next collection.
        EndCollection();
        return;
    }

    GCThreadBatch& batch = GC_ThreadBatch();
    int32_t collected = 0;
    for (int32_t i = 0; i < garbage.count; ++i) {
        if (i + kPrefetchDistance < garbage.count)
            if (const HbObjectBase* ahead = t.objects[garbage.slots[i + kPrefetchDistance]])
                PrefetchObject(ahead, true);
        const int32_t slot = garbage.slots[i];
        HbObjectBase* obj = t.objects[slot];
        if (obj->m_gcSlot != slot) {
            DebugConsole().Output("Entry in wrong slot - entry = %d, actual = %d\n", obj->m_gcSlot, slot);
            obj->m_gcSlot = slot;  // so its release frees the slot it really holds
        }
        // Must come before the object is freed, because a later collection marks whatever these
        // sets hold.
        GC_RemoveFromRememberedSetsUpTo(obj, g);
        ++collected;
        // Every object takes its step before freeing here, whichever way it is freed: a kind's own
        // Release need not clear its weak references, and one that kept pointing at a freed
        // target would read it when it is freed itself, later in this sweep or afterwards.
        obj->ClearWeakRefs();
        if (obj->m_kind == kObjectMethod || !on_thread) {
            FreeNow(obj);
        } else {
            // The slot is given back here on the main thread; only the release of the object
            // itself is left to the batch.
            GCSlotTable_Release(obj);
            batch.Add(obj);
        }
    }
    if (!on_thread) {
        GC_ProcessFreeLists();
    } else if (batch.count > 0) {
        GC_PostBatch();
    } else {
        batch.lastStepTime.store(0, std::memory_order_relaxed);
    }

    // Runs from old to young so that each set moves up by one generation, in step with the
    // promotion in PromoteAndCompact. In the other order, the entries of generation 0 would be
    // carried through every set up to g - 1.
    for (int k = g - 2; k >= 0; --k) {
        GCGeneration* younger = GC_GetGeneration(k);
        GCGeneration* older = GC_GetGeneration(k + 1);
        const RememberedSet* set = younger->rememberedSet;
        for (uint32_t i = 0; i < set->Capacity(); ++i) {
            const RememberedSet::Slot& entry = set->SlotAt(i);
            if (entry.hash != 0) RememberedSet_Add(older, entry.value);
        }
        RememberedSet_Clear(younger);
    }

    if (g >= 2) PromoteAndCompact(g);

    // The elapsed time covers this last step only, as steps that yielded have already added theirs
    // to collectionTime.
    GC_UpdateStatistics(Generations(), g, frame, s.markedCount, collected, Now() - s.sliceStart);
    EndCollection();
    s.statisticsValid = true;
    s.lastCollectedGeneration = g;
}

// The first collection of a generation supplies its reference counts. Later ones renew the marked
// count and garbage ratio only if at least one frame was skipped and an older generation was
// collected in between. With 200 marked and 50 collected the new ratio is 0.25.
// lastCollectionFrame is written last because both tests need its old value.
void GC_UpdateStatistics(GCGeneration* generations, int g, int32_t frame, int32_t marked, int32_t collected,
                         int64_t elapsed) {
    GCGeneration& record = generations[g];
    if (record.lastCollectionFrame == -1) {
        record.referenceMarkedCount = marked;
        record.referenceCollectedCount = collected;
    } else if (record.lastCollectionFrame + 1 < frame) {
        bool older_since = false;
        for (int h = g + 1; h < kGCGenerations; ++h)
            older_since |= generations[h].lastCollectionFrame > record.lastCollectionFrame;
        if (older_since) {
            record.referenceMarkedCount = marked;
            record.referenceGarbageRatio =
                marked > 0 ? static_cast<float>(collected) / static_cast<float>(marked) : 4096.0f;
        }
    }
    record.lastCollectionFrame = frame;
    record.markedCount = marked;
    record.collectedCount = collected;
    record.collectionTime += elapsed;
}

// Returns 0 unless the figures call for an older generation. It never returns 4, which is
// collected only when GC_Collect is given that number.
int GC_ChooseNextGeneration(int g, GCGeneration* generations, const GCTuning& tuning) {
    GCGeneration& record = generations[g];
    const int32_t M = record.markedCount;
    const int32_t C = record.collectedCount;
    const int32_t RM = record.referenceMarkedCount;
    const int32_t RC = record.referenceCollectedCount;
    if (RM == 0 || (M <= tuning.cheapObjects && record.collectionTime <= tuning.cheapTime)) return 0;

    // Compares what survived now with what survived at the reference collection. With 1100 marked
    // and 200 collected against 500 and 100, the ratio is 900 / 400 = 2.25, above the default
    // limit of 2.
    const float r = RM - RC > 0 ? static_cast<float>(M - C) / static_cast<float>(RM - RC) : 0.0f;
    bool promote = r > tuning.promotionRatio;
    bool time_rule = false;
    if (g <= 2 && !promote) {
        float& S = record.referenceGarbageRatio;
        if (M <= 0) {
            time_rule = true;
        } else if (S == 0.0f) {
            return g + 1;
        } else if (!(S > 0.0f)) {
            time_rule = true;
        } else {
            // A falling share of garbage suggests that this generation is no longer worth
            // collecting alone. With S = 0.25, a share of 0.1 gives 0.4 and moves on, while 0.2
            // gives 0.8 and stays. S grows by a tenth each time, so a steady share of 0.2 passes
            // after five such increases.
            const float c = static_cast<float>(C) / static_cast<float>(M);
            promote = c < tuning.garbageRatioLimit && c / S < tuning.garbageRatioDrop;
            S *= tuning.referenceGrowth;
        }
    }
    if (promote && !time_rule) {
        if (g >= 3) {
            // Generation 3 repeats rather than moving on, and its present size becomes the measure
            // for the next ratio.
            generations[3].referenceMarkedCount = generations[3].markedCount;
            return 3;
        }
        return g + 1;
    }
    // The last test compares cost: 1200 microseconds for generation 1 against 500 for generation 0
    // is 2.4, so generation 2 follows. A younger time of zero skips the division.
    if (g == 1 || g == 2) {
        const int64_t younger = generations[g - 1].collectionTime;
        if (younger > 0 &&
            static_cast<double>(record.collectionTime) / static_cast<double>(younger) > tuning.timeRatio)
            return g + 1;
    }
    return 0;
}

// An explicit n or a pending request drops any collection in progress and runs a new one to its
// end in this call. A pending request works even while collection is disabled; n alone does not.
void GC_Collect(int n) {
    GCState& s = g_state;
    GCRunningCollection& rc = g_GCRunningCollection;
    s.statisticsValid = false;
    if (!s.enabled && !s.requested) return;

    bool complete = false;
    int g = s.nextGeneration;
    bool starting = !rc.running;
    if (n >= 0 || s.requested) {
        EndCollection();
        s.requested = false;
        complete = true;
        starting = true;
        if (n >= 0) {
            g = n;
            s.nextGeneration = n;
        }
    }
    if (starting && g > 0) {
        for (int i = 0; i < g && i < kGCGenerations; ++i) {
            RememberedSet* set = GC_GetGeneration(i)->rememberedSet;
            // Shrinks sparse sets of younger generations: a capacity of 64 qualifies with three
            // entries, but not with four.
            if (set->Capacity() >= 17 && set->Capacity() > 16 * set->Count()) set->Shrink();
        }
    }

    GC_MarkAndSweep(g, s.frame, complete);
    // Reached with a yielded, abandoned or dispose-only step, in which case the frame and the
    // chosen generation stay as they are.
    if (rc.running || !s.statisticsValid) return;

    s.nextGeneration = GC_ChooseNextGeneration(g, Generations(), g_tuning);
    ++s.frame;
}

void GC_CollectAll() {
    if (HeadlessMode) return;
    GCState& s = g_state;
    const bool was_enabled = s.enabled;
    s.enabled = true;
    GC_Collect(4);
    if (s.threadOn && GC_ThreadStarted()) {
        GC_WaitForThreadIdle();
        GC_ProcessFreeLists();
    }
    s.enabled = was_enabled;
}

// Waits for the thread before touching the records. A lastCollectionFrame of -1 makes the next
// collection of each generation set its reference counts afresh.
void GC_Reset() {
    GCState& s = g_state;
    if (s.threadOn) {
        GC_WaitForThreadIdle();
        GC_ProcessFreeLists();
    }
    s.nextGeneration = 0;
    s.frame = 0;
    for (int i = 0; i < kGCGenerations; ++i) {
        GCGeneration* generation = GC_GetGeneration(i);
        RememberedSet_Clear(generation);
        generation->lowestSlot = INT32_MAX;
        generation->highestSlot = -1;
        generation->lastCollectionFrame = -1;
        generation->referenceMarkedCount = 0;
        generation->referenceCollectedCount = 0;
        generation->markedCount = 0;
        generation->collectedCount = 0;
        generation->referenceGarbageRatio = g_tuning.initialReferenceGarbageRatio;
        generation->collectionTime = 0;
    }
}

void GC_ReleaseGlobals() {
    if (g_state.threadOn) {
        GC_WaitForThreadIdle();
        GC_ProcessFreeLists();
    }
    if (g_pGlobalObject) {
        // The global object may sit in the set of each generation up to its own. It has to leave
        // them while the pointer is still known, or they would go on marking it as a root.
        for (int i = 0; i <= g_pGlobalObject->m_generation && i < kGCGenerations; ++i)
            RememberedSet_Remove(GC_GetGeneration(i), g_pGlobalObject);
    }
    g_pGlobalObject = nullptr;
    g_pObjectContainer = nullptr;
}

GCStats GC_GetStats() {
    const GCState& s = g_state;
    GCStats stats;
    const int g = s.lastCollectedGeneration;
    if (s.statisticsValid && g >= 0 && g < kGCGenerations) {
        const GCGeneration* record = GC_GetGeneration(g);
        stats.objectsTouched = record->markedCount;
        stats.objectsCollected = record->collectedCount;
        stats.traversalTime = record->collectionTime;
    }
    // Relaxed order is enough, since this is a lone number that guards no other data.
    stats.collectionTime = GC_ThreadBatch().lastStepTime.load(std::memory_order_relaxed);
    stats.gcFrame = s.frame;
    stats.generationCollected = g;
    const GCSlotTable& t = GC_SlotTable();
    for (int32_t i = 0; i < t.capacity; ++i) {
        // Counts by walking the whole table, so the cost grows with its capacity. The clamp keeps
        // the index inside the array.
        if (const HbObjectBase* obj = t.objects[i])
            ++stats.objectsInGeneration[std::clamp(obj->m_generation, 0, kGCGenerations - 1)];
    }
    return stats;
}
