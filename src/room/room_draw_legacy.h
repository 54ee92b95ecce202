// Drawing a room without layers by depth: the background slots, then instances, legacy tiles and
// particle systems merged from the deepest to the nearest, then the foreground slots. The active
// list is in ascending depth order and the tiles are sorted by descending depth before drawing,
// so the merge compares only the heads of three ordered streams. Main thread only.
#pragma once

struct ViewBounds;

// The whole branch: backgrounds at depth 12000, the merge that fits the room's content,
// foregrounds at -12000; the depth is -13000 after it.
void Room_DrawLegacy(const ViewBounds& rect);
// Instances, tiles and particle systems, each at min(11000, its depth); ties go instance, then
// particles, then tile. Tiles outside rect are skipped. Ends with a batch flush.
void Room_DrawLegacyDepthOrdered(const ViewBounds& rect);
// The same for a room without tiles, at the depth the backgrounds left.
void Room_DrawLegacyInstancesAndParticles();
// Every drawable instance of the active list from the deepest.
void Room_DrawLegacyInstances();
