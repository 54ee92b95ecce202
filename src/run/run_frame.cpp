/*
 * Runs the main loop's frame: Run_Frame waits out the time left from the previous frame, opens the
 * drawing frame, lets Run_Step do the game's work and only then carries out a requested room
 * change, restart or end. Run_Step polls input, walks the update stages in a fixed order and draws
 * if no stage asked for another room. The stages share RequestedRoom: it is tested after each
 * stage's deferred instance changes, and once set it cuts the step short. Run_Start must come
 * first, because it starts the game and sets the clocks that pacing and delta time are measured
 * from.
 */
#include "run/run_frame.h"

#include <cmath>

#include "audio/audio_engine.h"
#include "core/console.h"
#include "core/game_header.h"
#include "core/game_state.h"
#include "core/gc_collector.h"
#include "core/hooks.h"
#include "core/mutex.h"
#include "core/object_base.h"
#include "core/path_text.h"
#include "core/runner_options.h"
#include "core/runtime_error.h"
#include "core/temp_string.h"
#include "core/timing.h"
#include "data/buffer_table.h"
#include "draw/draw_state.h"
#include "draw/particle.h"
#include "gfx/effects_manager.h"
#include "gfx/gpu_state.h"
#include "gfx/graphics_core.h"
#include "gfx/hooks.h"
#include "input/gamepad.h"
#include "input/input_seam.h"
#include "input/io_state.h"
#include "input/virtual_keys.h"
#include "net/socket_table.h"
#include "physics/physics_world.h"
#include "platform/linux_window.h"
#include "room/room.h"
#include "room/room_draw.h"
#include "run/collision_events.h"
#include "run/event_dispatch.h"
#include "run/event_stages.h"
#include "run/hooks.h"
#include "run/image_animation.h"
#include "run/input_events.h"
#include "run/instance.h"
#include "run/object.h"
#include "run/room_flow.h"
#include "run/saved_game.h"
#include "seq/sequence_manager.h"

// Zero means no reset is pending. A value of 3 counts down over two frames and resets the graphics
// on the third.
int32_t DisplayResetCountdown = 0;
bool Run_FramePacing = true;
bool Run_WaitingForDebugger = false;
bool Run_GameChangePending = false;
int32_t Run_FramesLastSecond = 0;
// Microseconds between the starts of the last two steps, so the pacing wait is included.
int64_t Run_DeltaTime = 0;
int32_t Run_StepCounter = 0;

namespace {

constexpr int32_t kOtherEndOfPath = 8;

// Taken after the pacing wait, not after the step; the next frame's budget is measured from it.
int64_t g_lastFrameEnd = 0;
int64_t g_secondStart = 0;
int32_t g_framesThisSecond = 0;
int64_t g_stepStart = 0;

// A requested room change ends the step after the stage's deferred operations.
bool Deferred() {
    // Carried out even when a room change is already requested, so the old room's pending changes
    // are applied before Run_Frame switches.
    UpdateActiveLists();
    return RequestedRoom != kRoomNone;
}

// Counts frames per whole second of the clock, not per elapsed second: with a start at 1.9 s, a
// frame at 2.05 s already publishes the count. That frame is counted in the new second, since the
// increment follows the reset. A clock that runs backwards pulls the start back with it, otherwise
// no boundary would be crossed until it caught up.
void CountFrame(int64_t now) {
    g_lastFrameEnd = now;
    if (now < g_secondStart) g_secondStart = now;
    if (now / 1000000 > g_secondStart / 1000000) {
        Run_FramesLastSecond = g_framesThisSecond;
        g_framesThisSecond = 0;
        g_secondStart = now;
    }
    ++g_framesThisSecond;
}

void ResetDisplayWhenDue() {
    if (DisplayResetCountdown > 1) {
        --DisplayResetCountdown;
    } else if (DisplayResetCountdown == 1) {
        Graphics_Reset();
        DisplayResetCountdown = 0;
    }
}

// Stage 6: positions saved and animation advanced; whether a timeline runs and a path is followed.
void PrepareInstances(bool* any_timeline, bool* any_on_path) {
    // The next link is read before the instance is worked on, so the walk does not depend on what
    // the animation step does to this one. Both flags are only ever set to true here; the caller
    // must clear them first.
    for (CInstance* instance = Run_Room->m_active.first; instance;) {
        CInstance* next = instance->m_roomNext;
        // Saved before any stage can move the instance, so the previous position is the one it had
        // when the step began.
        instance->m_xPrevious = instance->m_x;
        instance->m_yPrevious = instance->m_y;
        if (InstancePathState* path = instance->m_pathState) {
            path->pathPositionPrevious = path->pathPosition;
            if (path->pathIndex >= 0) *any_on_path = true;
        }
        if (instance->m_instanceFlags & kInstanceTimelineRunning) *any_timeline = true;
        Instance_AdvanceAnimation(instance);
        instance = next;
    }
}

// The update stages after input polling, for a step with a current room; false when a room change
// cut the step short.
bool UpdateStages() {
    const OverlayMarkerScope marker(0xff0000ffu, "Update");
    bool any_timeline = false, any_on_path = false;
    PrepareInstances(&any_timeline, &any_on_path);
    if (!Run_Room) return false;
    Run_Room->UpdateLayers();

    // The step event runs three times in the order 1, 0, 2, for the sequences before the instances
    // each time.
    CSequenceManager::PerformEvent(Run_Room, kEventStep, 1);
    HandleStep(1);
    if (Deferred()) return false;
    Network_Process();
    if (Deferred()) return false;
    // The flag dates from PrepareInstances: if no timeline ran then, one started during the stages
    // above waits for the next step.
    if (any_timeline) {
        HandleTimelines();
        if (Deferred()) return false;
    }
    HandleAlarm();
    if (Deferred()) return false;
    HandleKeyboard();
    if (Deferred()) return false;
    HandleMouse();
    if (Deferred()) return false;
    CSequenceManager::UpdateSequences(Run_Room);
    if (Deferred()) return false;
    CSequenceManager::PerformEvent(Run_Room, kEventStep, 0);
    HandleStep(0);
    if (Deferred()) return false;
    CSequenceManager::BroadcastSpriteMessages();
    CSequenceManager::ClearSpriteMessages();
    if (Deferred()) return false;
    const bool world_stepped = HandleInstanceMovement(any_on_path);
    if (Deferred()) return false;
    HandleOther();
    if (Deferred()) return false;
    HandleAsyncRequests();
    if (Deferred()) return false;
    // When a physics world has moved the instances, the ordinary collision stage is skipped.
    if (!world_stepped) {
        HandleCollision();
        if (Deferred()) return false;
    }
    CSequenceManager::PerformEvent(Run_Room, kEventStep, 2);
    HandleStep(2);
    if (Deferred()) return false;
    ParticleSystem_UpdateAll();
    return true;
}

void CollectorStep() {
    const OverlayMarkerScope marker(0xffff0000u, "Garbage Collector");
    GC_Collect(-1);
}

// Reached only by steps that ran every stage, so a step cut short by a room change neither draws,
// scrolls, raises Run_StepCounter nor runs the collector here. The room is tested again after
// drawing, before it is used for scrolling.
void DrawAndScroll() {
    if (!Run_Room) return;
    {
        const OverlayMarkerScope marker(0xff00ffffu, "Draw");
        Run_Room->RemoveMarkedInstances();
        if (Run_DrawEnabled) {
            DrawRoom();
            UpdateActiveLists();
        }
    }
    if (!Run_Room) return;
    {
        const OverlayMarkerScope marker(0xff008080u, "Scroll");
        Run_Room->ScrollBackgrounds();
        UpdateActiveLists();
        ++Run_StepCounter;
    }
    CollectorStep();
}

}  // namespace

// With GameDataV2 the game timer decides, and the rate falls back to 60 when it is not fixed or is
// below 1; fractions are cut, so 59.94 gives 59. Otherwise the room's speed is used, and a speed
// below 1 is corrected in the room itself.
int32_t Run_TargetFrameRate() {
    if (GameDataV2) {
        const double fps = GameTimer.GetFPS();
        return GameTimer.fixedRate > 0 && fps >= 1 ? static_cast<int32_t>(fps) : 60;
    }
    if (!Run_Room) return 60;
    if (Run_Room->m_speed < 1) Run_Room->m_speed = 1;
    return Run_Room->m_speed;
}

// Microseconds still to wait. At rate 60 with 10000 elapsed, 16666.67 - 10000 leaves 6666. A late
// frame gets 0, and the result never exceeds one second, even if the elapsed time is negative.
int64_t Run_FrameBudget(int32_t rate, int64_t elapsed) {
    if (GameDataV2 && GameTimer.fixedRate <= 0) return 0;
    if (rate < 1) rate = 1;
    float x = 1000000.0f / static_cast<float>(rate) - static_cast<float>(elapsed);
    if (!(x > 0)) return 0;
    if (x > 1000000.0f) x = 1000000.0f;
    return static_cast<int64_t>(x);
}

int32_t Run_FreePooledObjects(int64_t start, int64_t budget) {
    return HbObjectBase_FreePoolsWithin(start, budget);
}

void Run_Start() {
    if (!GameRunning) {
        GameRunning = true;
        if (GameDataV2) g_DrawColour = g_DefaultDrawColour;
        StartGame();
    }
    Run_WaitingForDebugger = false;
    if (Run_DebugWaitingForDebugger()) {
        DebugConsole().Output("...Waiting for debugger to connect...\n");
        Run_WaitingForDebugger = true;
    }
    if (!g_GameHeader.debuggerDisabled) {
        const std::string& path = RunnerOptions.profileDumpFile;
        CProfiler::Init(&g_Profiler, path.empty() ? nullptr : path.c_str(),
                        path.empty() ? 0 : RunnerOptions.profileDumpFrames);
    }
    // Read after StartGame, so the time spent starting the game counts neither towards the first
    // frame's budget nor its delta time.
    const int64_t now = Timing_Time();
    g_lastFrameEnd = g_secondStart = g_stepStart = now;
    g_framesThisSecond = Run_FramesLastSecond = 0;
    tagIConsole& out = DebugConsole();
    out.Output("**********************************.\n");
    out.Output("Entering main loop.\n");
    out.Output("**********************************.\n");
}

void Run_Step() {
    const int64_t now = Timing_Time();
    Run_DeltaTime = now - g_stepStart;
    g_stepStart = now;
    GPUState::FlushAll();
    // A queued load runs here, between steps, before the room is tested and before any stage walks
    // its instances.
    Game_RunQueuedLoad();
    {
        const OverlayMarkerScope marker(0xff00ff00u, "IO&Hobb");
        IO_Update();
        Run_PauseEventUpdate();
    }
    if (!Run_Room) {
        // Without a room (extension initialisers that failed) only the room-independent work runs.
        HandleAsyncRequests();
        CollectorStep();
        return;
    }
    // Before the drawing stage, so a work surface drawn with this frame dates from this frame.
    EffectsManager::Step();
    if (UpdateStages()) DrawAndScroll();
}

float Run_PhysicsStepRate() {
    if (GameDataV2) return static_cast<float>(GameTimer.GetFPS());
    return Run_Room ? static_cast<float>(Run_Room->m_speed) : 0.0f;
}

// Returns true when a physics world did the moving, which tells UpdateStages to leave out
// HandleCollision.
bool HandleInstanceMovement(bool any_on_path) {
    const ProfilerSection section(kProfilerHandleInstanceMovement);
    if (!Run_Room) return false;
    if (CPhysicsWorld* world = Run_Room->m_physicsWorld) {
        // The world moves its bodies' instances; the others stay where they are.
        world->PhysicsWorldUpdate(Run_PhysicsStepRate(), any_on_path);
        return true;
    }
    // An instance whose creation stamp is later than this one is still moved if the walk reaches
    // it, but gets no end-of-path event. AdvancePath stands first in the condition so that the
    // path advances either way.
    const int64_t stamp = Run_TakeStamp();
    for (CInstance* instance = Run_Room->m_active.first; instance;) {
        CInstance* next = instance->m_roomNext;
        instance->ApplyFrictionAndGravity();
        if (instance->AdvancePath() && instance->m_creationStamp <= stamp)
            Perform_Event(instance, instance, kEventOther, kOtherEndOfPath);
        instance->SetPosition(instance->m_x + instance->m_hspeed, instance->m_y + instance->m_vspeed);
        instance = next;
    }
    return false;
}

// Returns the frame rate to aim for next, or 60 once the game has ended.
int Run_Frame() {
    // While the run waits for the debugger the profiler only sees frame ends.
    if (!Run_WaitingForDebugger) CProfiler::BeginFrame(&g_Profiler);
    // After the room change, on every way out of the frame; the debugger's poll comes last.
    struct ProfilerFrameEnd {
        ~ProfilerFrameEnd() {
            CProfiler::EndFrame(&g_Profiler);
            Run_DebugTick();
        }
    } frame_end;
    TempString_Reset();
    int64_t now = Timing_Time();
    // If the clock went backwards the elapsed time becomes zero instead of negative, which would
    // lengthen the wait.
    if (now < g_lastFrameEnd) g_lastFrameEnd = now;
    if (GameDataV2) GameTimer.Tick();
    const int32_t rate = Run_TargetFrameRate();
    // The profiler's own cost in the last frame is not the game's.
    const int64_t overhead = g_Profiler.active ? g_Profiler.publishedOverhead : 0;
    const int64_t budget = Run_FrameBudget(rate, now - g_lastFrameEnd - overhead);
    if (Run_FramePacing && budget > 0) {
        const OverlayMarkerScope marker(0xff804040u, "TimingWait");
        const ProfilerSection section(kProfilerRoomSpeedSync);
        const int64_t start = Timing_Time();
        // Part of the wait is spent freeing pooled objects, and the remainder is measured afresh:
        // with a budget of 6000, freeing that takes 2000 leaves 4000 to sleep.
        Run_FreePooledObjects(start, budget);
        const int64_t left = start + budget - Timing_Time();
        if (left > 0) Timing_Sleep(left, true);
    }
    CountFrame(Timing_Time());

    try {
        // Released before an escaping script exception reaches its handler.
        MutexGuard guard(&BufferFrameMutex());
        Audio_Tick();
        // While waiting for the debugger audio keeps ticking, but no step runs and nothing is
        // drawn.
        if (Run_WaitingForDebugger) return rate;
        ResetDisplayWhenDue();
        const bool started = Start_Frame();
        if (g_Profiler.active) CProfiler::BeginStep(&g_Profiler);
        Run_Step();
        if (g_Profiler.active) CProfiler::EndStep(&g_Profiler);
        // Drawn while the frame is still open, even when it draws nothing else.
        if (started) IO_DrawVirtualKeys();
        Input_EndFrame();
        // Paired with Start_Frame, so it is skipped when no frame was opened. The argument is
        // false when a room index has been requested or drawing is disabled.
        if (started) End_Frame(RequestedRoom < 0 && Run_DrawEnabled);

        // A pending game change overrides whatever room the step requested.
        if (Run_GameChangePending) RequestedRoom = kRoomEndForNewGame;
        // Handled only after the step and the frame are finished, so no stage has its room
        // replaced by this switch while walking it.
        switch (RequestedRoom) {
            case kRoomEndGame:
            case kRoomEndForNewGame:
                GameRunning = false;
                return 60;
            case kRoomRestartGame:
                Run_End();
                Gamepad_AnnounceConnected();
                StartGame();
                Run_DebugAfterRestart();
                break;
            case kRoomNone:
                break;
            default:
                SwitchRoom(RequestedRoom);
                break;
        }
    } catch (const HbTSKException& exception) {
        // An exception thrown by the step bypasses the room switch above, so a request made before
        // it is not carried out in this frame.
        Exception_HandleUnhandled(exception.value);
    }
    // Asked again because the switch may have brought in a room with another speed.
    return Run_TargetFrameRate();
}
