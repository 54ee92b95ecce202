// Drawing a room each frame on a real 1280 x 720 game window (Release, under Xvfb): DrawRoom with
// the application surface on, view 0 visible and static, 1000 sprite instances without Draw events
// on 4 layers (one 32 x 32 texture per layer), drawn by the sprites' own instance draws, and below
// them a tilemap layer of 100 x 100 cells of 12 x 7 px, all in view (10,000 tiles). Reported per
// frame: DrawRoom's own CPU time up to its last batch flush and, apart, the time glFinish then waits;
// goals 2 ms against the 16.67 ms frame, and within 2x of a peer that writes the same sprite and tile
// quads into one vertex array and draws them with raw GL calls, one draw per texture. Beside them, the
// part of each spent inside the driver's glDrawArrays (a software driver transforms vertices there) and
// the rest, and this thread's CPU time: the wall time beyond it is waiting, mostly for the software
// rasteriser to finish the application surface before the copy can sample it. Also the view-camera cache: its
// hit rate over the frames after the first, and the cost of a hit against a rebuild of the matrices (goal: a
// quarter).
#define GL_GLEXT_PROTOTYPES
#include <GL/gl.h>
#include <GL/glext.h>
#include <benchmark/benchmark.h>

#include <time.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "core/code_object.h"
#include "core/game_data_reader.h"
#include "core/gc_collector.h"
#include "core/gc_roots.h"
#include "core/little_endian.h"
#include "core/memory_manager.h"
#include "core/mutex.h"
#include "core/path_text.h"
#include "draw/background.h"
#include "draw/particle.h"
#include "draw/sprite.h"
#include "gfx/bitmap.h"
#include "gfx/gl_backend.h"
#include "gfx/gl_draw.h"
#include "gfx/gl_texture.h"
#include "gfx/graphics_core.h"
#include "gfx/graphics_view.h"
#include "gfx/matrix.h"
#include "gfx/surface.h"
#include "gfx/texture_table.h"
#include "gfx/vertex_batch.h"
#include "pack/game_data_writer.h"
#include "pack/object_chunk_writer.h"
#include "platform/linux_window.h"
#include "room/camera.h"
#include "room/camera_manager.h"
#include "room/layer_manager.h"
#include "room/room.h"
#include "room/room_draw.h"
#include "room/room_draw_layers.h"
#include "room/room_draw_legacy.h"
#include "room/room_draw_sequence.h"
#include "room/room_install.h"
#include "room/room_list.h"
#include "room/view_camera.h"
#include "room/window_mapping.h"
#include "run/instance.h"
#include "run/object.h"
#include "run/object_chunk.h"
#include "seq/keyframe_store.h"
#include "seq/sequence_instance.h"
#include "seq/sequence_manager.h"
#include "seq/sequence_track.h"
#include "seq/track_eval.h"
#include "seq/track_eval_node.h"

namespace {

constexpr int kWidth = 1280;
constexpr int kHeight = 720;
// Has to divide evenly by kLayers: the raw GL peer gives each layer's draw kInstances / kLayers
// sprites, so a remainder would be written to its array but left out of its draws.
constexpr int kInstances = 1000;
constexpr int kLayers = 4;
constexpr int kSize = 32;
constexpr double kFrameMs = 1000.0 / 60.0;
// The tilemap: 100 x 100 cells of 12 x 7 px fill 1200 x 700 of the view; its tileset is one
// image of 16 x 16 tiles, every tile index its own image cell.
constexpr int kCells = 100;
constexpr int kTileW = 12, kTileH = 7;
constexpr int kTilesetColumns = 16, kTilesetTiles = 256;
// The sprite layers take depths 0, 100, 200 and 300, so 400 places the tilemap behind all of them,
// since a larger depth lies further back.
constexpr int kTilemapDepth = 100 * kLayers;
constexpr uint32_t kTilesetColour = 0xFF4080C0u;

// Texture table ids, indexed by layer. The Scene constructor fills them, and the raw GL peer reads
// them to bind the same textures.
int g_textures[kLayers];

// The room that DrawRoom draws, together with the storage it borrows. Engine state ends up holding
// addresses inside this object (Run_Room, the view, the page entries, the tile ids and the cells),
// so it must stay where it was built. `ok` turns true only at the end of the constructor; an early
// return leaves it false and the benchmarks then skip.
struct Scene {
    bool ok = false;
    std::vector<uint8_t> bytes;
    CRoom room;
    RoomView view;
    CSprite sprites[kLayers];
    TPageEntry entries[kLayers] = {};
    int32_t tileset = -1;
    std::vector<uint8_t> tileIds;
    std::vector<uint32_t> cells;

    Scene() {
        MemoryManager_Init();
        RefStringLock_Init();
        GC_CreateGlobals(1, 1);
        GC_SetCurrentGeneration(0);
        CreateDesktopWindow(kWidth, kHeight);
        if (!Window_GetDisplay() || !GR_D3D_Init(nullptr, kWidth, kHeight, 0)) return;
        // Instances need an object to belong to, so a game data image with one object is written
        // to memory and read back through the normal loader. CreateInstanceLayer below then refers
        // to that object as index 0. Writer and loader must be given the same number, 17.
        pack::GameDataWriter writer;
        pack::ObjectRecord object;
        object.name = "oStar";
        pack::WriteObjectChunk(writer, {object}, 17);
        bytes = writer.Build();
        GameDataImage image(bytes.data(), bytes.size());
        std::vector<GameDataChunk> chunks;
        std::string error;
        // Starts zeroed and stays so when the image has no OBJT chunk, in which case Object_Load
        // is handed an empty chunk.
        GameDataChunk objects{};
        if (image.Chunks(&chunks, &error))
            for (const GameDataChunk& c : chunks)
                if (std::string(c.tag) == "OBJT") objects = c;
        if (!Object_Load(image, objects, 17, &error)) return;
        Object_BuildEventLists();
        // This flag stays true for the layered room. LegacyScene clears it while it fills its own
        // room and sets it again afterwards.
        GameDataV2 = true;
        Run_Room = &room;
        room.m_width = kWidth;
        room.m_height = kHeight;
        Room_InstallHooks();
        // Two cameras are made: this one only as the room's default, the next for view 0. The view
        // refers to its camera by id, which is also how the camera benchmarks find it.
        CCamera* fallback = CCameraManager::CreateCamera();
        Room_SetDefaultCameraID(fallback->GetID());
        CCamera* camera = CCameraManager::CreateCamera();
        view.visible = true;
        view.viewWidth = kWidth, view.viewHeight = kHeight;
        view.portWidth = kWidth, view.portHeight = kHeight;
        view.cameraId = camera->GetID();
        camera->SetViewWidth(kWidth), camera->SetViewHeight(kHeight);
        // As room start builds a view's camera.
        camera->RebuildAtViewCentre();
        room.m_viewsEnabled = true;
        room.m_views[0] = &view;
        for (int i = 0; i < kLayers; ++i) {
            // The shift puts 0x40 into one colour byte: layer 0 gives 0xFF000040, layer 1 gives
            // 0xFF004000, layer 2 gives 0xFF400000, and layer 3 repeats layer 0's colour in a
            // texture of its own. None equals kTilesetColour, so TilemapOnScreen cannot mistake a
            // sprite for a tile.
            std::vector<uint32_t> pixels(kSize * kSize, 0xFF000000u | (0x40u << (8 * (i % 3))));
            g_textures[i] = Texture_CreateFromData(kSize, kSize, pixels.data(), pixels.size() * 4);
            // The entry spans the whole texture without an offset, so a sprite's quad covers
            // texture coordinates 0 to 1, just as the raw GL peer writes it.
            entries[i] = TPageEntry{
                0, 0, kSize, kSize, 0, 0, kSize, kSize, kSize, kSize, static_cast<int16_t>(g_textures[i])};
            CSprite& sprite = sprites[i];
            sprite.m_width = sprite.m_height = kSize;
            sprite.m_frameCount = 1;
            sprite.m_frames = {&entries[i]};
            sprite.m_boundingRadius = CSprite::BoundingRadius(kSize, kSize, 0, 0);
            // The instances name their sprites by the numbers 0 to 3, which holds only if these
            // four are registered first and in this order.
            Sprite_AddForTest(&sprite);
        }
        if (!AddTilemap()) return;
        CLayer* layers[kLayers];
        // The layers get depths 0, 100, 200 and 300 in index order.
        for (int i = 0; i < kLayers; ++i) layers[i] = CLayerManager::AddLayer(&room, 100 * i, nullptr);
        for (int i = 0; i < kInstances; ++i) {
            // The remainders scatter the sprites in a repeatable way and keep each one wholly
            // inside the window. Instance 100 lands at 3700 % 1248 = 1204 and 5300 % 688 = 484;
            // the largest possible x is 1247, whose right edge is 1279.
            CInstance* instance = room.CreateInstanceLayer(layers[i % kLayers], 0,
                                                           static_cast<float>((i * 37) % (kWidth - kSize)),
                                                           static_cast<float>((i * 53) % (kHeight - kSize)));
            // The same remainder picks the layer and the sprite, so a layer uses a single texture.
            // The raw GL peer relies on this when it groups quads by sprite index.
            instance->m_spriteIndex = i % kLayers;
        }
        g_ApplicationSurfaceEnabled = g_ApplicationSurfaceDraw = true;
        g_ApplicationWidth = kWidth;
        g_ApplicationHeight = kHeight;
        ok = true;
    }

    // Builds the tileset and the map that uses it, and returns false if the texture could not be
    // made or the layer did not accept the element. The bitmap is 16 * 12 = 192 by 16 * 7 = 112
    // pixels.
    bool AddTilemap() {
        Background_Init();
        tileset = Background_AddForTest(kTilesetColumns * kTileW, kTilesetTiles / kTilesetColumns * kTileH);
        CBackground* b = Background_Data(tileset);
        // One flat colour for the whole image lets TilemapOnScreen test a single pixel without
        // knowing which tile lies there. The bitmap must be in place before CreateTexture turns it
        // into a texture.
        b->m_bitmap = std::make_unique<CBitmap32>(CBitmap32::CreateFilled(
            kTilesetColumns * kTileW, kTilesetTiles / kTilesetColumns * kTileH, kTilesetColour));
        b->CreateTexture();
        if (b->m_textureId < 0) return false;
        b->m_tileWidth = kTileW, b->m_tileHeight = kTileH;
        b->m_tileColumns = kTilesetColumns;
        b->m_tileCount = kTilesetTiles;
        b->m_framesPerTile = 1;
        tileIds.resize(kTilesetTiles * 4);
        // The table is raw little-endian bytes, four per tile with one frame each, 1024 in all.
        // Entry n holds n, so a cell value leads straight to the image cell with that number.
        for (uint32_t i = 0; i < kTilesetTiles; ++i) LE_WriteU32(tileIds.data() + 4 * i, i);
        // The background gets a bare pointer into tileIds, and the map below gets one into cells.
        // Neither vector may be resized after this, or the pointers would dangle.
        b->m_tileIds = tileIds.data();
        cells.resize(kCells * kCells);
        // Cell 0 gets tile 1, cell 5 gets 36, and cell 37 gets 1 + 259 % 255 = 5. As 7 and 255
        // share no factor, 255 cells in a row use 255 different tiles.
        for (size_t i = 0; i < cells.size(); ++i) cells[i] = CellTile(i);
        CLayerTilemapElement* map = CLayerManager::NewTilemapElement();
        map->m_backgroundIndex = tileset;
        map->m_mapWidth = map->m_mapHeight = kCells;
        map->m_pTiles = cells.data();
        CLayer* layer = CLayerManager::AddLayer(&room, kTilemapDepth, nullptr);
        return CLayerManager::AddElement(&room, layer, map, false) >= 0;
    }

    // Every cell holds a tile (1..255), so every cell is drawn.
    static uint32_t CellTile(size_t i) { return 1 + static_cast<uint32_t>(i * 7 % 255); }
};

// Built on the first call, which the benchmarks make before their timed loops. It is not deleted,
// so no destructor pulls the room or the sprites from under the engine globals that point at them
// at exit.
Scene& TheScene() {
    static Scene* scene = new Scene;
    return *scene;
}

double Ms(std::chrono::steady_clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

// This thread's CPU time: what the wall time shows apart from waiting for the driver's threads.
double ThreadCpuMs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) * 1e-6;
}

// Whether the window shows the tileset's colour at a tile no sprite covers: a view whose camera
// has no matrices would measure a room drawn entirely off screen.
bool TilemapOnScreen(const Scene& scene) {
    // Probes tile centres, starting at pixel (6, 3), and decides on the first one that is clear of
    // sprites, so a single pixel gives the answer.
    for (int y = 0; y < kCells * kTileH; y += kTileH)
        for (int x = 0; x < kCells * kTileW; x += kTileW) {
            const int px = x + kTileW / 2, py = y + kTileH / 2;
            bool covered = false;
            // The box is widened by one pixel on each side, so a sprite edge that rounds outwards
            // cannot colour the probed pixel. A sprite at x = 0 rules out probes from -1 to 33.
            for (const CInstance* i = scene.room.m_active.first; i && !covered; i = i->m_roomNext)
                covered = px >= i->m_x - 1 && px <= i->m_x + kSize + 1 && py >= i->m_y - 1 &&
                          py <= i->m_y + kSize + 1;
            if (covered) continue;
            uint8_t pixel[4] = {};
            glReadBuffer(GL_BACK);
            // GL counts rows from the bottom while the room counts from the top, hence the flip:
            // room row 3 is read from GL row 716.
            glReadPixels(px, kHeight - 1 - py, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
            // The colour is 0xAARRGGBB.
            return pixel[0] == ((kTilesetColour >> 16) & 0xFF) &&
                   pixel[1] == ((kTilesetColour >> 8) & 0xFF) && pixel[2] == (kTilesetColour & 0xFF);
        }
    // Reached only when sprites cover every probe; the caller treats this like a wrong colour and
    // skips the benchmark.
    return false;
}

// Splits each frame at two points. Wall time up to DrawRoom's return counts as cpu and the
// glFinish after it as finish, while the benchmark's own time per iteration includes both. Sums
// are kept over all iterations and divided by the frame count at the end.
void BM_DrawRoom(benchmark::State& state) {
    Scene& scene = TheScene();
    if (!scene.ok) {
        state.SkipWithError("no display");
        return;
    }
    DrawRoom();  // the first frame fills the cache and makes the application surface
    glFinish();
    if (!TilemapOnScreen(scene)) {
        state.SkipWithError("the room is not on screen");
        return;
    }
    // The counters run on across benchmarks, so this snapshot is subtracted afterwards. Taken
    // after the warm-up frame, it keeps that frame's misses out of the hit rate.
    const ViewCameraCacheStats before = ViewCameraCache_GetStats();
    double cpu = 0, finish = 0, driver = 0, draws = 0, thread = 0;
    for (auto _ : state) {
        // The draw count and the draw nanoseconds are both added up once per frame below, so both
        // have to start from zero here; otherwise earlier frames would be counted again.
        Graphics_ResetDrawCallCount();
        const double threadStart = ThreadCpuMs();
        const auto start = std::chrono::steady_clock::now();
        DrawRoom();
        const auto drawn = std::chrono::steady_clock::now();
        // Read before glFinish, so the thread time covers the same stretch as cpu and the two can
        // be compared.
        thread += ThreadCpuMs() - threadStart;
        glFinish();
        const auto done = std::chrono::steady_clock::now();
        cpu += Ms(drawn - start);
        finish += Ms(done - drawn);
        driver += static_cast<double>(Graphics_GetDrawCallNanoseconds()) * 1e-6;
        draws += Graphics_GetDrawCallCount();
    }
    const double frames = static_cast<double>(state.iterations());
    ViewCameraCacheStats stats = ViewCameraCache_GetStats();
    stats.hits -= before.hits;
    stats.misses -= before.misses;
    state.counters["drawroom_cpu_ms"] = cpu / frames;
    state.counters["glfinish_ms"] = finish / frames;
    state.counters["in_driver_draw_ms"] = driver / frames;
    // The driver's share is contained in cpu: with 1.5 ms in DrawRoom and 0.6 ms in glDrawArrays,
    // 0.9 ms remains for the engine.
    state.counters["outside_driver_ms"] = (cpu - driver) / frames;
    state.counters["draw_calls"] = draws / frames;
    state.counters["thread_cpu_ms"] = thread / frames;
    state.counters["frame_share"] = cpu / frames / kFrameMs;
    // The test on the sum avoids dividing zero by zero when no lookup was made.
    state.counters["cache_hit_rate"] =
        stats.hits + stats.misses
            ? static_cast<double>(stats.hits) / static_cast<double>(stats.hits + stats.misses)
            : 0;
}
BENCHMARK(BM_DrawRoom)->Unit(benchmark::kMillisecond);

void BM_CameraCacheHit(benchmark::State& state) {
    Scene& scene = TheScene();
    if (!scene.ok) {
        state.SkipWithError("no display");
        return;
    }
    // What a hit does beyond the Apply both paths share: the slot search and the record copy.
    CCamera* camera = CCameraManager::GetCamera(scene.view.cameraId);
    // Primes the cache with exactly the rectangle and angle looked up in the loop. Without a
    // match, Find would return null, the copy would be skipped and only the search would be timed.
    View_SetupCamera(camera, 0, 0, kWidth, kHeight, 0);
    for (auto _ : state) {
        const CCamera* ready = ViewCameraCache_Find(0, 0, kWidth, kHeight, 0);
        if (ready) camera->CopyFrom(*ready);
        benchmark::DoNotOptimize(camera->m_view);
    }
}
BENCHMARK(BM_CameraCacheHit);

void BM_CameraRebuild(benchmark::State& state) {
    Scene& scene = TheScene();
    if (!scene.ok) {
        state.SkipWithError("no display");
        return;
    }
    CCamera* camera = CCameraManager::GetCamera(scene.view.cameraId);
    for (auto _ : state) {
        // Setting the view rectangle belongs to the measured cost, because a miss has to place the
        // camera before it can build its matrices.
        camera->SetViewX(0), camera->SetViewY(0), camera->SetViewWidth(kWidth),
            camera->SetViewHeight(kHeight);
        camera->RebuildAtViewCentre();
        benchmark::DoNotOptimize(camera->m_view);
    }
}
BENCHMARK(BM_CameraRebuild);

// The legacy depth order: a room without layers of 2000 sprite-drawn instances, 2000 tiles and 4
// particle depths, against a peer that makes the same per-item calls (the instance's default
// sprite draw, the tile draw, the particle call) from an array merged beforehand, so the two
// differ only by the three-head merge and the list walk (goal: within 1.3x). And a sequence
// element of 50 graphic tracks against 50 world-matrix compositions and sprite draws made
// directly (goal: within 1.5x).
constexpr int kLegacyItems = 2000;
constexpr int kParticleDepths = 4;

// A second room, drawn by depth instead of by layer, and a sequence element in a separate holder
// room. It borrows the sprites and the tileset of Scene, so Scene must be built first. `merged`
// and `nodes` give the peers the same items without the engine's merge and walk.
struct LegacyScene {
    bool ok = false;
    CRoom room;
    CRoom holder;  // holds the sequence element's layer
    CLayer* layer = nullptr;
    CLayerSequenceElement* element = nullptr;
    std::vector<TrackEvalNode*> nodes;
    struct Item {
        int kind;  // 0 instance, 1 particles, 2 tile
        float depth;
        CInstance* instance;
        const RoomTileRecord* tile;
    };
    std::vector<Item> merged;

    explicit LegacyScene(Scene& scene) {
        if (!scene.ok) return;
        // Off only while the instances, tiles and particle systems are made; it is set back before
        // the sequence is built. The scene check above comes first, so no return can leave it off.
        GameDataV2 = false;
        for (int i = 0; i < kLegacyItems; ++i) {
            // Instance depths run from 0 to 96 and tile depths from 0 to 88, so each depth holds
            // about twenty of a kind and the merge has to switch between the lists often.
            CInstance* instance =
                room.CreateInstanceDepth(i % 97, 0, static_cast<float>((i * 37) % (kWidth - kSize)),
                                         static_cast<float>((i * 53) % (kHeight - kSize)));
            instance->m_spriteIndex = i % kLayers;
            room.AddTile(RoomTileRecord{static_cast<float>((i * 41) % (kWidth - kTileW)),
                                        static_cast<float>((i * 29) % (kHeight - kTileH)), scene.tileset, 0,
                                        0, kTileW, kTileH, static_cast<float>(i % 89), 0, 1, 1, 0xFFFFFF, 1,
                                        true});
        }
        // Must come before `merged` is filled: that list keeps addresses into m_tiles, and sorting
        // later would put other tiles behind them.
        room.SortTiles();
        Particle_InitTextures();
        for (int i = 0; i < kParticleDepths; ++i)
            ParticleSystem_Get(ParticleSystem_Create(-1, true))->depth = static_cast<float>(25 * i);
        GameDataV2 = true;
        // Runs from the last instance to the first. The stable sort below keeps that order among
        // instances of equal depth.
        for (CInstance* i = room.m_active.last; i; i = i->m_roomPrevious)
            merged.push_back({0, i->m_depth, i, nullptr});
        // These depths must equal the ones given to the particle systems above (0, 25, 50 and 75),
        // because the peer passes them to ParticleSystem_DrawAtDepth.
        for (int i = 0; i < kParticleDepths; ++i)
            merged.push_back({1, static_cast<float>(25 * i), nullptr, nullptr});
        for (int i = 0; i < room.m_tileCount; ++i)
            merged.push_back({2, room.m_tiles[i].depth, nullptr, &room.m_tiles[i]});
        // Larger depths come first, so they are drawn first and end up behind. On a tie the kind
        // decides: at depth 75 the instances come first, then the particles, then the tiles.
        std::stable_sort(merged.begin(), merged.end(), [](const Item& a, const Item& b) {
            return a.depth != b.depth ? a.depth > b.depth : a.kind < b.kind;
        });
        ok = BuildSequence(scene);
    }

    // Makes 50 graphic tracks and, for each, an evaluation node whose matrix is already filled in.
    // Tracks and nodes are linked in the same order, so node t belongs to track t. Returns false
    // if a keyframe or the element is refused.
    bool BuildSequence(Scene& scene) {
        layer = CLayerManager::AddLayer(&holder, 0, "sequence");
        CSequence* sequence = CSequenceManager::NewSequence();
        sequence->m_length = 60;
        for (int t = 0; t < 50; ++t) {
            CSequenceBaseTrack* track = Track_Create(kTrackGraphic);
            if (sequence->m_tracksLast) {
                sequence->m_tracksLast->m_next = track;
                track->m_previous = sequence->m_tracksLast;
            } else {
                sequence->m_tracksFirst = track;
            }
            sequence->m_tracksLast = track;
            auto* map = new Keyframe<CGraphicTrackKey*>::ChannelMap(1);
            auto* key = new CGraphicTrackKey;
            key->m_channel = 0;
            key->m_spriteIndex = t % kLayers;
            map->Insert(0, key);
            auto* store = static_cast<CKeyFrameStore<CGraphicTrackKey*>*>(track->GetKeyframeStore());
            // The key runs from 0 for 60, the sequence's whole length, so the head position 10 set
            // below falls inside it on every track.
            if (!store->AddKeyframe(false, map, 0, 60)) return false;
            auto* node = new TrackEvalNode;
            // The last two arguments are the position: track 49 sits at (980, 539), which the
            // element's x of 30 moves to (1010, 539), still in the window.
            SeqMatrix_Build(node->m_matrix, 0, 0, 1, 1, static_cast<float>(t * 7), static_cast<float>(t * 20),
                            static_cast<float>(t * 11));
            if (!nodes.empty()) nodes.back()->m_next = node;
            nodes.push_back(node);
        }
        CSequenceInstance* instance = CSequenceManager::CreateInstance();
        instance->m_sequenceIndex = sequence->m_id;
        // The instance needs only the head of the list, since the others follow through m_next.
        instance->m_rootNodes = nodes[0];
        instance->m_headPosition = 10;
        element = CLayerManager::NewSequenceElement();
        element->m_sequenceIndex = sequence->m_id;
        element->m_instanceIndex = instance->m_index;
        element->m_x = 30;
        (void)scene;
        return CLayerManager::AddElement(&holder, layer, element, false) >= 0;
    }
};

// Passing TheScene() builds the main scene first if nothing has done so yet. If that failed, `ok`
// stays false here too.
LegacyScene& TheLegacyScene() {
    static LegacyScene* scene = new LegacyScene(TheScene());
    return *scene;
}

const ViewBounds kWindowRect = {0, 0, static_cast<float>(kWidth), static_cast<float>(kHeight)};

// Runs one drawing function per iteration with the legacy room as the running room, then puts the
// former room back, since later benchmarks may draw through Run_Room. The view bounds are set to
// the whole window and invalidated first, so no bounds from an earlier benchmark are used.
// glFinish is inside the timed loop, so the times include the rendering.
template <typename Draw>
void RunLegacy(benchmark::State& state, Draw draw) {
    LegacyScene& legacy = TheLegacyScene();
    if (!legacy.ok) {
        state.SkipWithError("no display");
        return;
    }
    CRoom* running = Run_Room;
    Run_Room = &legacy.room;
    g_ViewAreaBounds = kWindowRect;
    Graphics_InvalidateViewBounds();
    for (auto _ : state) {
        draw(legacy);
        glFinish();
    }
    Run_Room = running;
}

void BM_LegacyDepthMerge(benchmark::State& state) {
    RunLegacy(state, [](LegacyScene&) { Room_DrawLegacyDepthOrdered(kWindowRect); });
}
BENCHMARK(BM_LegacyDepthMerge)->Unit(benchmark::kMillisecond);

void BM_LegacyDepthMergePeer(benchmark::State& state) {
    RunLegacy(state, [](LegacyScene& legacy) {
        for (const LegacyScene::Item& item : legacy.merged) {
            // The cap has no effect on this data, whose largest depth is 96.
            Graphics_SetDepth(std::min(11000.0f, item.depth));
            if (item.kind == 0) {
                Room_DrawInstance(item.instance);
            } else if (item.kind == 1) {
                ParticleSystem_DrawAtDepth(item.depth);
            } else {
                const RoomTileRecord& t = *item.tile;
                Background_Data(t.backgroundIndex)
                    ->DrawPart(static_cast<float>(t.left), static_cast<float>(t.top),
                               static_cast<float>(t.width), static_cast<float>(t.height), t.x, t.y, t.xScale,
                               t.yScale, static_cast<uint32_t>(t.blend), t.alpha);
            }
        }
        // Quads still waiting in the batch must be submitted here, or the glFinish in RunLegacy
        // would not wait for them.
        Graphics_FlushBatch();
    });
}
BENCHMARK(BM_LegacyDepthMergePeer)->Unit(benchmark::kMillisecond);

void BM_SequenceElement50Tracks(benchmark::State& state) {
    RunLegacy(state, [](LegacyScene& legacy) {
        Layer_DrawSequenceElement(kWindowRect, legacy.layer, legacy.element);
        Graphics_FlushBatch();
    });
}
BENCHMARK(BM_SequenceElement50Tracks)->Unit(benchmark::kMicrosecond);

// Does by hand what the element's draw needs: the element's placement times the current world
// matrix, then each node's matrix times that result. The order of the factors matters, as the
// node's matrix is relative to the element.
void BM_SequenceElement50TracksPeer(benchmark::State& state) {
    RunLegacy(state, [](LegacyScene& legacy) {
        Matrix4x4 element_world, saved, world;
        Graphics_GetMatrix(kMatrixWorld, &saved);
        Matrix4x4 placement;
        SeqMatrix_Build(placement, 0, 0, 1, 1, 0, legacy.element->m_x, 0);
        Matrix_Multiply(element_world, placement, saved);
        Graphics_SetMatrix(kMatrixWorld, &element_world);
        int t = 0;
        for (const TrackEvalNode* node : legacy.nodes) {
            Matrix_Multiply(world, node->m_matrix, element_world);
            Graphics_SetMatrix(kMatrixWorld, &world);
            // The view bounds depend on the world matrix, so each change in the loop is followed
            // by an invalidation: one for the track's matrix and one when the element's is put
            // back.
            Graphics_InvalidateViewBounds();
            // The counter follows the node list, so track t draws sprite t % 4, the index stored
            // in its key by BuildSequence.
            CSprite* sprite = Sprite_Data(t++ % kLayers);
            sprite->Draw(0xFFFFFF, 0, 0, 0, 1, 1, 0, 1);
            Graphics_SetMatrix(kMatrixWorld, &element_world);
            Graphics_InvalidateViewBounds();
        }
        // Without this the next frame would start from the element's matrix and shift by another
        // 30 pixels, 300 after ten frames.
        Graphics_SetMatrix(kMatrixWorld, &saved);
        Graphics_FlushBatch();
    });
}
BENCHMARK(BM_SequenceElement50TracksPeer)->Unit(benchmark::kMicrosecond);

// The peer: the same 10,000 tile and 1000 sprite quads into one array each frame, one raw draw per
// texture. Last, since it leaves the GL state as raw calls set it.
void BM_RawGLPeer(benchmark::State& state) {
    Scene& scene = TheScene();
    if (!scene.ok) {
        state.SkipWithError("no display");
        return;
    }
    // Vertices still in the engine's batch have to go out before the program, buffer and matrices
    // are changed below.
    Graphics_FlushBatch();
    glUseProgram(0);
    // With no buffer bound, the gl*Pointer calls below take plain memory addresses, which is what
    // `vertices` supplies.
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // Bottom is kHeight and top is 0, so y grows downwards and the room coordinates can be used
    // unchanged.
    glOrtho(0, kWidth, kHeight, 0, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glEnable(GL_TEXTURE_2D);
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    glEnableClientState(GL_COLOR_ARRAY);
    constexpr int kTiles = kCells * kCells;
    // Sized once for (10000 + 1000) * 6 = 66000 vertices and overwritten each frame, so the loop
    // does not allocate.
    std::vector<TexturedVertex> vertices(static_cast<size_t>(kTiles + kInstances) * 6);
    const uint32_t c = 0xFFFFFFFFu;
    constexpr float kTileU = 1.0f / kTilesetColumns, kTileV = 1.0f / (kTilesetTiles / kTilesetColumns);
    double cpu = 0, finish = 0, driver = 0, thread = 0;
    for (auto _ : state) {
        const double threadStart = ThreadCpuMs();
        const auto start = std::chrono::steady_clock::now();
        glClear(GL_COLOR_BUFFER_BIT);
        size_t at = 0;
        for (int row = 0; row < kCells; ++row)
            for (int column = 0; column < kCells; ++column) {
                // The tile number gives column and row in the 16 x 16 tileset: cell 5 holds tile
                // 36, so column 4, row 2, and u0 = 0.25, v0 = 0.125.
                const uint32_t n = scene.cells[static_cast<size_t>(row) * kCells + column];
                const float u0 = static_cast<float>(n % kTilesetColumns) * kTileU, u1 = u0 + kTileU;
                const float v0 = static_cast<float>(n / kTilesetColumns) * kTileV, v1 = v0 + kTileV;
                const float x1 = static_cast<float>(column * kTileW), x2 = x1 + kTileW;
                const float y1 = static_cast<float>(row * kTileH), y2 = y1 + kTileH;
                vertices[at++] = {u0, v0, c, x1, y1, 0};
                vertices[at++] = {u1, v0, c, x2, y1, 0};
                vertices[at++] = {u0, v1, c, x1, y2, 0};
                vertices[at++] = {u0, v1, c, x1, y2, 0};
                vertices[at++] = {u1, v0, c, x2, y1, 0};
                vertices[at++] = {u1, v1, c, x2, y2, 0};
            }
        // One pass over the instance list per layer places sprites with the same texture side by
        // side, so a single draw can cover them.
        for (int layer = 0; layer < kLayers; ++layer)
            for (CInstance* i = scene.room.m_active.first; i; i = i->m_roomNext) {
                if (i->m_spriteIndex != layer) continue;
                const float x1 = i->m_x, y1 = i->m_y, x2 = x1 + kSize, y2 = y1 + kSize;
                vertices[at++] = {0, 0, c, x1, y1, 0};
                vertices[at++] = {1, 0, c, x2, y1, 0};
                vertices[at++] = {1, 1, c, x2, y2, 0};
                vertices[at++] = {1, 1, c, x2, y2, 0};
                vertices[at++] = {0, 1, c, x1, y2, 0};
                vertices[at++] = {0, 0, c, x1, y1, 0};
            }
        const auto* base = reinterpret_cast<const uint8_t*>(vertices.data());
        // The offsets must match TexturedVertex: two texture floats at 0, the four colour bytes at
        // 8 and three position floats at 12.
        glTexCoordPointer(2, GL_FLOAT, sizeof(TexturedVertex), base);
        glColorPointer(4, GL_UNSIGNED_BYTE, sizeof(TexturedVertex), base + 8);
        glVertexPointer(3, GL_FLOAT, sizeof(TexturedVertex), base + 12);
        // Only glDrawArrays is timed as driver time, not the bind before it. A missing texture
        // falls back to name 0.
        const auto Draw = [&](int texture_id, GLint first, GLsizei count) {
            const GLTexture* texture = Texture_GetGLTexture(texture_id);
            glBindTexture(GL_TEXTURE_2D,
                          texture && texture->glName > 0 ? static_cast<GLuint>(texture->glName) : 0);
            const auto before = std::chrono::steady_clock::now();
            glDrawArrays(GL_TRIANGLES, first, count);
            driver += Ms(std::chrono::steady_clock::now() - before);
        };
        // The tiles go first so that the sprites are painted over them.
        Draw(Background_Data(scene.tileset)->m_textureId, 0, kTiles * 6);
        // 250 sprites make 1500 vertices per layer, so layer 0 starts at vertex 60000 and layer 1
        // at 61500, in the order the loops above wrote them.
        const GLsizei perLayer = kInstances / kLayers * 6;
        for (int layer = 0; layer < kLayers; ++layer)
            Draw(g_textures[layer], kTiles * 6 + layer * perLayer, perLayer);
        const auto drawn = std::chrono::steady_clock::now();
        thread += ThreadCpuMs() - threadStart;
        glFinish();
        const auto done = std::chrono::steady_clock::now();
        cpu += Ms(drawn - start);
        finish += Ms(done - drawn);
    }
    const double frames = static_cast<double>(state.iterations());
    state.counters["peer_cpu_ms"] = cpu / frames;
    state.counters["thread_cpu_ms"] = thread / frames;
    state.counters["glfinish_ms"] = finish / frames;
    state.counters["in_driver_draw_ms"] = driver / frames;
    state.counters["outside_driver_ms"] = (cpu - driver) / frames;
}
BENCHMARK(BM_RawGLPeer)->Unit(benchmark::kMillisecond);

}  // namespace
