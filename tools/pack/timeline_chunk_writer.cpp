/*
 * Writes the timeline chunk as nested forward references: the table points at records, and each
 * record's moment list points at event records placed right after it. The event records themselves
 * come from WriteEventRecord, shared with the object chunk writer.
 */
#include "pack/timeline_chunk_writer.h"

#include "pack/object_chunk_writer.h"

namespace pack {

void WriteTimelineChunk(GameDataWriter& writer, const std::vector<TimelineRecord>& timelines) {
    ChunkBuilder& c = writer.AddChunk("TMLN");
    const std::string prefix = "TMLN.";
    c.U32(static_cast<uint32_t>(timelines.size()));
    for (size_t i = 0; i < timelines.size(); ++i) {
        if (timelines[i].empty)
            c.U32(0);
        else
            c.Ref(prefix + std::to_string(i));
    }
    for (size_t i = 0; i < timelines.size(); ++i) {
        const TimelineRecord& t = timelines[i];
        if (t.empty) continue;
        const std::string label = prefix + std::to_string(i);
        c.Label(label);
        c.String(t.name);
        c.I32(static_cast<int32_t>(t.moments.size()));
        for (size_t m = 0; m < t.moments.size(); ++m) {
            c.I32(t.moments[m].step);
            if (t.moments[m].action_code_ids.empty())
                c.U32(0);
            else
                c.Ref(label + ".moment." + std::to_string(m));
        }
        // A second pass is needed because the step and offset pairs must stand together before the
        // first event record. It skips the same moments that got 0 above, so labels and references
        // match.
        for (size_t m = 0; m < t.moments.size(); ++m) {
            if (t.moments[m].action_code_ids.empty()) continue;
            const std::string moment_label = label + ".moment." + std::to_string(m);
            c.Label(moment_label);
            WriteEventRecord(c, moment_label, t.moments[m].action_code_ids);
        }
    }
}

}  // namespace pack
