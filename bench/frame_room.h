// The run loop's benchmark room: one object "oMover" whose Step event adds 1 to x, a room of n of
// its instances, and the GL back end started on an unmapped window of the X server.
#pragma once

#include <GL/glx.h>
#include <X11/Xlib.h>

#include <vector>

#include "bench_objects.h"
#include "core/code_object.h"
#include "core/gc_collector.h"
#include "core/memory_manager.h"
#include "core/mutex.h"
#include "core/timing.h"
#include "gfx/graphics_core.h"
#include "pack/object_chunk_writer.h"
#include "room/room.h"
#include "run/instance.h"
#include "run/object.h"
#include "run/room_flow.h"
#include "run/run_install.h"

namespace bench_frame {

inline void AddOne(CInstance* self, CInstance*) {
    self->m_x += 1;
}

inline void Prepare() {
    static bool ready = false;
    if (ready) return;
    ready = true;
    MemoryManager_Init();
    RefStringLock_Init();
    Timing_Init();
    GC_CreateGlobals(1, 1);
    Run_InstallHooks();
    GC_State().enabled = false;
    static GameCodeScriptEntry table[] = {{"tsk_add_one", reinterpret_cast<void*>(&AddOne), nullptr}};
    GameCode_SetScriptTable(table, 1);
    Code_InitTable(1);
    Code_Add(0, 0);
    pack::ObjectRecord object;
    object.name = "oMover";
    object.events.resize(kEventStep + 1);
    object.events[kEventStep].push_back({0, {0}});
    static std::vector<uint8_t> bytes;
    Bench_LoadObjects({object}, &bytes);
    Object_BuildEventLists();
}

// The GL back end started on an unmapped window of the X server; false without one.
inline bool StartGraphics() {
    static bool started = [] {
        Display* display = XOpenDisplay(nullptr);
        if (!display) return false;
        int attributes[] = {GLX_RGBA, GLX_DOUBLEBUFFER, GLX_RED_SIZE, 8, GLX_GREEN_SIZE, 8, GLX_BLUE_SIZE, 8,
                            None};
        XVisualInfo* visual = glXChooseVisual(display, DefaultScreen(display), attributes);
        if (!visual) return false;
        const Window root = RootWindow(display, visual->screen);
        XSetWindowAttributes wa{};
        wa.colormap = XCreateColormap(display, root, visual->visual, AllocNone);
        const Window window = XCreateWindow(display, root, 0, 0, 640, 480, 0, visual->depth, InputOutput,
                                            visual->visual, CWColormap, &wa);
        GLXContext context = glXCreateContext(display, visual, nullptr, True);
        XFree(visual);
        if (!context || !glXMakeCurrent(display, window, context)) return false;
        return GR_D3D_Init(nullptr, 640, 480, 0);
    }();
    return started;
}

struct Room {
    CRoom room;
    std::vector<CInstance*> instances;

    explicit Room(int64_t n) {
        Prepare();
        Run_Room = &room;
        room.m_speed = 60;
        for (int64_t i = 0; i < n; ++i) instances.push_back(room.CreateInstance(0, 0, static_cast<float>(i)));
    }
    ~Room() {
        room.DeleteInstances();
        Run_Room = nullptr;
    }
};

}  // namespace bench_frame
