// Shared by the room-drawing suites: a layer-mode room that is the current room, the run loop's
// objects whose draw events append to a log, a script that does the same, recording shader
// built-ins, a sprite whose frames are solid colours, and a real window under Xvfb.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

// Before the GL fixture: X11 defines DestroyAll as a macro.
#include "room/camera_manager.h"

#include "core/builtin_table.h"
#include "core/code_object.h"
#include "core/game_header.h"
#include "core/game_state.h"
#include "core/hooks.h"
#include "core/script.h"
#include "draw/sprite.h"
#include "gfx/effects_manager.h"
#include "gfx/graphics_core.h"
#include "gfx/graphics_window_fixture.h"
#include "gfx/hooks.h"
#include "gfx/render_target.h"
#include "gfx/surface.h"
#include "gfx/texture_table.h"
#include "gfx/vertex_batch.h"
#include "platform/linux_window.h"
#include "room/layer.h"
#include "room/layer_manager.h"
#include "room/room_draw.h"
#include "room/room_draw_layers.h"
#include "room/room_install.h"
#include "room/room_list.h"
#include "room/room_test_fixture.h"
#include "room/view_camera.h"
#include "room/window_mapping.h"
#include "run/game_commands.h"

namespace room_draw_test {

inline std::vector<std::string>& Log() {
    static std::vector<std::string> log;
    return log;
}

inline std::string Joined() {
    std::string out;
    for (const std::string& entry : Log()) out += (out.empty() ? "" : " ") + entry;
    return out;
}

// Extra work a test wants done inside one object's event; null for none.
inline void (*&EventAction())(CInstance* self, int subtype) {
    static void (*action)(CInstance*, int) = nullptr;
    return action;
}

// Object events log "<object letter><subtype>", e.g. "a72".
template <char Name>
void LogEvent(CInstance* self, CInstance*) {
    Log().push_back(std::string(1, Name) + std::to_string(CurrentEvent().subtype));
    if (EventAction()) EventAction()(self, CurrentEvent().subtype);
}

// The layer script logs "script:<type>/<number>/<event_object> v<view_current> <on|off><layer id>".
inline RValue& LayerScript(CInstance* self, CInstance*, RValue& result, int, RValue**) {
    const bool on = self && (self->m_instanceFlags & kInstanceOnLayer);
    Log().push_back("script:" + std::to_string(CurrentEvent().type) + "/" +
                    std::to_string(CurrentEvent().subtype) + "/" +
                    std::to_string(CurrentEvent().objectIndex) + " v" + std::to_string(View_CurrentIndex) +
                    (on ? " on" : " off") + std::to_string(self ? self->m_layerId : -9));
    return result;
}

inline void ShaderSet(RValue&, CInstance*, CInstance*, int, RValue* args) {
    Log().push_back("shader_set:" + std::to_string(static_cast<int>(args[0].real)));
}
inline void ShaderReset(RValue&, CInstance*, CInstance*, int, RValue*) {
    Log().push_back("shader_reset");
}

// Frame colours of FrameSprite as texels and as the window reads them back (0xBBGGRR): yellow,
// cyan, magenta, white; none of them is the room's or the window's colour.
constexpr uint32_t kFrameTexel[4] = {0xFF00FFFFu, 0xFFFFFF00u, 0xFFFF00FFu, 0xFFFFFFFFu};
constexpr int kFrameSize = 8;

// An 8 x 8 sprite of four frames, each one solid colour, so which frame was drawn and where reads
// back from the window. Its textures go with it.
struct FrameSprite {
    FrameSprite() {
        for (uint32_t texel : kFrameTexel) {
            const std::vector<uint32_t> pixels(kFrameSize * kFrameSize, texel);
            sprite.m_textures.push_back(
                Texture_CreateFromData(kFrameSize, kFrameSize, pixels.data(), pixels.size() * 4));
        }
        sprite.m_frameCount = 4;
        sprite.m_width = sprite.m_height = kFrameSize;
        sprite.m_boundingRadius = CSprite::BoundingRadius(kFrameSize, kFrameSize, 0, 0);
        index = Sprite_AddForTest(&sprite);
    }
    ~FrameSprite() { sprite.FreeTextures(); }
    FrameSprite(const FrameSprite&) = delete;
    FrameSprite& operator=(const FrameSprite&) = delete;

    CSprite sprite;
    int32_t index = -1;
};

class RoomDrawTest : public room_test::RoomInstancesFixture {
protected:
    static constexpr int kWidth = 320;
    static constexpr int kHeight = 240;
    static constexpr int32_t kScript = 0;  // the script index of LayerScript

    void SetUp() override {
        RoomInstancesFixture::SetUp();
        Log().clear();
        EventAction() = nullptr;
        static GameCodeScriptEntry table[] = {
            {"tsk_Object_a", reinterpret_cast<void*>(&LogEvent<'a'>), nullptr},
            {"tsk_Object_b", reinterpret_cast<void*>(&LogEvent<'b'>), nullptr},
            {"tsk_Object_c", reinterpret_cast<void*>(&LogEvent<'c'>), nullptr},
            {"tsk_Object_d", reinterpret_cast<void*>(&LogEvent<'d'>), nullptr},
            {"tsk_Script_Layer", reinterpret_cast<void*>(&LayerScript), nullptr},
        };
        GameCode_SetScriptTable(table, 5);
        Code_DestroyTable();
        Code_InitTable(4);
        for (int i = 0; i < 4; ++i) Code_Add(i, 0);
        const ScriptRecord records[] = {{"tsk_Script_Layer", 4}};
        Script_LoadRecords(records, 1);
        Script_Prepare();
        int32_t id = -1;
        if (!Builtin_FindId("shader_set", &id)) Builtin_Register("shader_set", ShaderSet, 1);
        if (!Builtin_FindId("shader_reset", &id)) Builtin_Register("shader_reset", ShaderReset, 0);

        TESSEL_REQUIRE_DISPLAY();
        ASSERT_TRUE(tessel_test::KeepGLDriverLoaded());
        OpenWindow(kWidth, kHeight);
        Room_InstallHooks();
        Room_InstallHooks();
        CCameraManager::Reset();
        defaultCamera_ = CCameraManager::CreateCamera();
        Room_SetDefaultCameraID(defaultCamera_->GetID());
        ResetDrawingState();
        room_.m_width = kWidth;
        room_.m_height = kHeight;
        room_.m_colour = 0x0000FF;  // red
        for (RoomView* view : room_.m_views) *view = RoomView{};
    }

    void TearDown() override {
        CloseWindow();
        Layer_ForceDrawDepth(false, 0);
        Layer_DropScriptInstance();
        g_RunState.cursorSprite = -1;
        CCameraManager::Reset();
        Room_SetDefaultCameraID(-1);
        Surface_SaveActiveCamera = [](SurfaceCameraState*) { return false; };
        Surface_RestoreActiveCamera = [](const SurfaceCameraState&) { return false; };
        Surface_SetupDefaultCamera = [](float, float, float, float, float) { return false; };
        Window_CameraMatrices = nullptr;
        Script_Free();
        RoomInstancesFixture::TearDown();
    }

    void OpenWindow(int width, int height) {
        CreateDesktopWindow(width, height);
        Graphics_ResetBatch();
        ASSERT_TRUE(GR_D3D_Init(nullptr, width, height, 0));
    }
    void CloseWindow() {
        if (!Window_GetDisplay()) return;
        while (Surface_StackDepth() > 0) Surface_PopTarget();
        Surface_FreeAll();
        g_ApplicationSurface = kNoApplicationSurface;
        Graphics_ResetBatch();
        while (RenderTarget_Depth() > 0) RenderTarget_Pop();
        Graphics_Shutdown();
        Graphics_ShutdownBackEnd();
        Window_Destroy();
    }

    static void ResetDrawingState() {
        g_ApplicationSurface = kNoApplicationSurface;
        g_ApplicationSurfaceEnabled = g_ApplicationSurfaceDraw = true;
        g_ApplicationSurfaceWasEnabled = true;
        g_ApplicationSurfaceResize = {};
        g_ApplicationWidth = g_ClientWidth;
        g_ApplicationHeight = g_ClientHeight;
        g_GuiSettings = GuiSettings{};
        g_WindowFlags = 0;
        g_PortScaleX = g_PortScaleY = 1.0f;
        View_CurrentIndex = 0;
        ViewCameraCache_Reset();
        g_GameOptions.windowColour = 0x000000;
    }

    // Objects a..d; each handles the Draw subtypes listed for it.
    static void LoadObjects(const std::vector<std::vector<int>>& handled) {
        std::vector<pack::ObjectRecord> records;
        for (size_t i = 0; i < handled.size(); ++i) {
            pack::ObjectRecord o = run_test::Object(std::string(1, static_cast<char>('a' + i)));
            for (int subtype : handled[i]) run_test::Handle(o, 8, subtype, static_cast<int32_t>(i));
            records.push_back(o);
        }
        ASSERT_EQ(run_test::LoadObjects(records), "");
        Object_BuildEventLists();
    }

    static uint32_t Pixel(int x, int y) { return Graphics_GetPixel(x, y) & 0xFFFFFFu; }
    // The FrameSprite frame seen at a window pixel, -1 for none of them.
    static int FrameAt(int x, int y) {
        const uint32_t p = Pixel(x, y);
        for (int i = 0; i < 4; ++i)
            if (p == (kFrameTexel[i] & 0xFFFFFFu)) return i;
        return -1;
    }

    CCamera* defaultCamera_ = nullptr;
};

constexpr uint32_t kRed = 0x0000FFu, kGreen = 0x00FF00u, kBlue = 0xFF0000u;

}  // namespace room_draw_test
