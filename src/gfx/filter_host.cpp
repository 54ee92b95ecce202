/*
 * Runs a shader as a full-surface filter over one layer or over everything drawn on the target so
 * far. Scripts reach the host through builtin methods: the begin call may redirect drawing into a
 * pooled surface, and the end call draws that surface, or the current target, through the shader.
 * m_layerSurface carries the choice between the two calls, with -1 meaning that nothing was
 * redirected. A redirected begin needs its matching end, which takes back the pushed target and
 * GPU state. The step call keeps the elapsed time that the end call uploads.
 */
#include "gfx/filter_host.h"

#include <cstdio>

#include "core/conversions.h"
#include "core/function_object.h"
#include "core/gc_roots.h"
#include "core/ref_array.h"
#include "core/runtime_error.h"
#include "core/timing.h"
#include "gfx/gl_backend.h"
#include "gfx/gl_texture.h"
#include "gfx/gpu_state.h"
#include "gfx/graphics_core.h"
#include "gfx/graphics_view.h"
#include "gfx/matrix.h"
#include "gfx/shader.h"
#include "gfx/surface.h"
#include "gfx/texture_table.h"
#include "gfx/vertex_batch.h"
#include "platform/linux_window.h"

namespace {

constexpr char kSingleLayer[] = "tkAffectsSingleLayerOnly";
constexpr int kDrawEvent = 8;
constexpr uint32_t kBlendOne = 2, kBlendSrcAlpha = 5, kBlendInvSrcAlpha = 6, kBlendInvDestAlpha = 8;

HbObjectBase* g_filterPrototype = nullptr;

// Builtin handlers get `self` typed as an instance; the kind test in FilterHost_From turns any
// other object into null, and the handlers then do nothing.
FilterHost* HostOf(CInstance* self) {
    return FilterHost_From(reinterpret_cast<HbObjectBase*>(self));
}

void F_Cleanup(RValue&, CInstance* self, CInstance*, int, RValue*) {
    if (FilterHost* host = HostOf(self)) host->m_layerSurface = -1;
}
void F_Step(RValue&, CInstance* self, CInstance*, int, RValue*) {
    if (FilterHost* host = HostOf(self)) host->StepTime();
}
void F_LayerBegin(RValue&, CInstance* self, CInstance*, int, RValue*) {
    if (FilterHost* host = HostOf(self)) host->LayerBegin();
}
void F_LayerEnd(RValue&, CInstance* self, CInstance*, int, RValue*) {
    if (FilterHost* host = HostOf(self)) host->LayerEnd();
}
void F_RoomStart(RValue&, CInstance*, CInstance*, int, RValue*) {}
void F_RoomEnd(RValue&, CInstance* self, CInstance*, int, RValue*) {
    if (FilterHost* host = HostOf(self)) host->FreeLayerSurface();
}

struct MethodRow {
    const char* name;
    BuiltinHandler handler;
    int argc;
};
// The constructor makes each row a property of the host, which is how Effect_CallMethod can find
// it by name.
constexpr MethodRow kMethods[] = {
    {"cleanup", F_Cleanup, 0},        {"step", F_Step, 0},
    {"layer_begin", F_LayerBegin, 1}, {"layer_end", F_LayerEnd, 1},
    {"room_start", F_RoomStart, 0},   {"room_end", F_RoomEnd, 0},
    {"@@Dispose@@", F_Cleanup, 0},
};

Matrix4x4 Identity() {
    Matrix4x4 m{};
    for (int i = 0; i < 4; ++i) m.m[i][i] = 1;
    return m;
}

// The view bounds are invalidated after each matrix change, so that bounds worked out from the old
// matrices are not used again.
void SetMatrices(const Matrix4x4& world, const Matrix4x4& view, const Matrix4x4& projection) {
    Graphics_SetMatrix(kMatrixWorld, &world);
    Graphics_InvalidateViewBounds();
    Graphics_SetMatrix(kMatrixView, &view);
    Graphics_InvalidateViewBounds();
    Graphics_SetMatrix(kMatrixProjection, &projection);
    Graphics_InvalidateViewBounds();
}

// An empty size gives 0 instead of a division by zero; a width of 256 gives 0.00390625.
double Inverse(int32_t size) {
    return size > 0 ? 1.0 / size : 0.0;
}

// One quad covering the target in clip space, upright: on a texture target clip y grows with the
// image's rows (the y-flip mode is -1), on the window against them.
void DrawCovering(int32_t surface, int32_t w, int32_t h) {
    // Clip space is 2 units wide, so a 640-pixel surface is scaled by 2/640 = 0.003125 and runs
    // from x -1 to 1. With sign -1, y runs from -1 up to 1; with sign 1, from 1 down to -1.
    g_GraphicsDepth = 0;
    const float sign = static_cast<float>(Graphics_GetYFlipMode());
    Surface_DrawExt(surface, 0xFFFFFFFFu, -1, sign, 2.0f / static_cast<float>(w),
                    -sign * 2.0f / static_cast<float>(h), 0, 1);
    // Flushed at once, so the quad is drawn with the shader, matrices and target in force now,
    // before the caller changes them.
    Graphics_FlushBatch();
}

}  // namespace

bool FilterHost_InDrawEvent() {
    const CurrentEventState& event = CurrentEvent();
    return event.type == kDrawEvent && event.subtype == 0;
}

FilterHost* FilterHost_From(HbObjectBase* obj) {
    return obj && obj->m_kind == kObjectFilterHost ? static_cast<FilterHost*>(obj) : nullptr;
}

// Enters the host in the collector's slot table and generation, defines its methods and looks up
// the uniform handles once, so that drawing needs no lookup in the shader by name. The three
// parameter vectors grow in step, one element per parameter of the definition, because
// UploadParameters indexes them by the parameter's position.
FilterHost::FilterHost(int32_t shader_id, std::shared_ptr<const EffectInfo> info)
    : HbObjectBase(0, kValueUnset), m_shaderId(shader_id), m_info(std::move(info)) {
    m_kind = kObjectFilterHost;
    m_gcSlot = GCSlotTable_Add(this);
    m_generation = GC_CurrentGeneration();
    if (m_gcSlot >= 0) GC_GetGeneration(m_generation)->AddSlot(m_gcSlot);
    SetupNativeClass(this, &g_filterPrototype, "FilterHost", "FilterHostPrototype", nullptr, 0);
    for (const MethodRow& row : kMethods) {
        CScriptRef* method = JS_CreateBuiltinFunction(row.handler, row.argc, false);
        DefineObject(row.name, method, 0);
        GC_WriteBarrier(this, method);
    }
    Shader* shader = Shader_Get(m_shaderId);
    m_uVTime = Shader_GetUniform(shader, "tk_vTime");
    m_uPTime = Shader_GetUniform(shader, "tk_pTime");
    m_uSurfaceDimensions = Shader_GetUniform(shader, "tk_pSurfaceDimensions");
    m_uSurfaceTexelSize = Shader_GetUniform(shader, "tk_pSurfaceTexelSize");
    m_uCamOffset = Shader_GetUniform(shader, "tk_pCamOffset");
    m_uPreMultiplyAlpha = Shader_GetUniform(shader, "tk_pPreMultiplyAlpha");
    if (!m_info) return;
    for (const EffectParameter& p : m_info->parameters) {
        const char* name = p.name.c_str();
        // A sampler called "noise" also gets the uniforms "noiseDimensions" and "noiseTexelSize",
        // filled from the sprite bound to it.
        if (p.type == kEffectParamSampler) {
            char dimensions[320], texel[320];
            std::snprintf(dimensions, sizeof dimensions, "%sDimensions", name);
            std::snprintf(texel, sizeof texel, "%sTexelSize", name);
            m_paramHandles.push_back(Shader_GetSamplerIndex(shader, name));
            m_paramDimensions.push_back(Shader_GetUniform(shader, dimensions));
            m_paramTexelSizes.push_back(Shader_GetUniform(shader, texel));
        } else {
            m_paramHandles.push_back(Shader_GetUniform(shader, name));
            // Placeholders that keep the three vectors the same length.
            m_paramDimensions.push_back(-1);
            m_paramTexelSizes.push_back(-1);
        }
    }
}

FilterHost::~FilterHost() {
    GCSlotTable_Release(this);
}

// The object deletes itself, so the caller must not touch it afterwards.
void FilterHost::Release(bool clear_map) {
    ClearWeakRefs();
    FreeContents(clear_map, nullptr);
    delete this;
}

// No GL and no surface here: pooled surfaces belong to the pool, freed on the main thread.
void FilterHost::ReleaseOnCollectorThread(bool clear_map, GCDeferredLists* lists) {
    FreeContents(clear_map, lists);
    delete this;
}

// The first call only records the start; later ones set the time since then. A start at 5,000,000
// and a step at 6,500,000 give 1,500,000, which LayerEnd uploads as 1.5 seconds.
void FilterHost::StepTime() {
    const int64_t now = Timing_Time();
    if (m_stepStart < 0)
        m_stepStart = now;
    else
        m_elapsed = now - m_stepStart;
}

void FilterHost::FreeLayerSurface() {
    if (m_layerSurface >= 0 && Surface_Exists(m_layerSurface)) Surface_Free(m_layerSurface, false);
    m_layerSurface = -1;
}

// Redirects the layer into a cleared pooled surface of the target's size when the host's
// single-layer variable is at least 0.5. An early return leaves nothing pushed or acquired, so
// with m_layerSurface still -1 LayerEnd filters the whole target instead.
void FilterHost::LayerBegin() {
    if (!FilterHost_InDrawEvent()) return;
    const RValue* single = GetVarByName(kSingleLayer);
    if (!single || single->Kind() == kValueUnset || RValue_ToReal(single) < 0.5) return;
    const int32_t target = Surface_GetTarget();
    const int32_t w = target >= 0 ? Surface_GetWidth(target) : g_ClientWidth;
    const int32_t h = target >= 0 ? Surface_GetHeight(target) : g_ClientHeight;
    if (w <= 0 || h <= 0) return;
    WorkSurfacePool& pool = EffectsManager::Pool();
    const int32_t surface = pool.Acquire(w, h);
    if (surface < 0) return;
    if (!Surface_PushTarget(0, surface)) {
        pool.Release(surface);
        return;
    }
    // Set only after the push has succeeded, because LayerEnd takes it as proof that there is a
    // target and a GPU state to pop.
    m_layerSurface = surface;
    g_EffectServices.ClearAlpha(0, 0);
    // The push changed the target, so the camera's view has to be set up again for it before the
    // layer draws.
    g_EffectServices.ReapplyActiveCamera();
    GPUState::Push();
    // The layer's alpha accumulates over the cleared surface.
    if (GPUState::GetRenderState(kRenderSepAlphaEnable) == 0 &&
        GPUState::GetRenderState(kRenderSrcBlend) == kBlendSrcAlpha &&
        GPUState::GetRenderState(kRenderDestBlend) == kBlendInvSrcAlpha) {
        // Alpha becomes src * (1 - dst) + dst: half over half gives 0.5 * 0.5 + 0.5 = 0.75. The
        // colour factors used for alpha too would give 0.5. Other blend set-ups are left as they
        // are.
        GPUState::SetRenderState(kRenderSepAlphaEnable, 1);
        GPUState::SetRenderState(kRenderSrcBlendAlpha, kBlendInvDestAlpha);
        GPUState::SetRenderState(kRenderDestBlendAlpha, kBlendOne);
    }
}

// With a layer surface, draws it through the shader onto the target beneath. Without one, filters
// the target into a pooled surface and copies the result back, since a surface can't be sampled
// reliably while it is being drawn to.
void FilterHost::LayerEnd() {
    if (!FilterHost_InDrawEvent()) return;
    WorkSurfacePool& pool = EffectsManager::Pool();
    const int32_t source = Surface_GetTarget();
    if (source < 0) return;
    if (m_layerSurface >= 0 && source != m_layerSurface) {
        // The layer left the target stack unbalanced: pop only what layer_begin pushed.
        pool.Release(m_layerSurface);
        GPUState::Pop();
        m_layerSurface = -1;
        return;
    }
    const int32_t w = Surface_GetWidth(source), h = Surface_GetHeight(source);
    if (w <= 0 || h <= 0) return;
    int32_t temp = -1;
    const bool layered = m_layerSurface >= 0;
    if (layered) {
        // The reverse of the order in LayerBegin; afterwards the target beneath the layer is
        // current again.
        GPUState::Pop();
        Surface_PopTarget();
    } else {
        temp = pool.Acquire(w, h);
        if (temp < 0) return;
    }

    // Shader, state, matrices and depth are saved here and put back at the end, also when the push
    // of the work surface fails.
    Shader* saved_shader = g_PendingShader;
    GPUState::Push();
    Matrix4x4 world, view, projection;
    Graphics_GetMatrix(kMatrixWorld, &world);
    Graphics_GetMatrix(kMatrixView, &view);
    Graphics_GetMatrix(kMatrixProjection, &projection);
    const float depth = g_GraphicsDepth;
    float cam_x = 0, cam_y = 0;
    if (!g_EffectServices.ActiveCameraView(&cam_x, &cam_y)) cam_x = cam_y = 0;

    bool pushed = true;
    if (!layered) pushed = Surface_PushTarget(0, temp);
    if (pushed) {
        Shader_SetPending(Shader_Get(m_shaderId));
        Shader_Apply();
        // Depth test, blending, colour mask and culling may hold anything the layer left, and each
        // could keep the quad from replacing every pixel.
        GPUState::SetRenderState(kRenderZTestEnable, 0);
        GPUState::SetRenderState(kRenderZWriteEnable, 0);
        GPUState::SetRenderState(kRenderBlendEnable, 0);
        GPUState::SetRenderState(kRenderColorWriteEnable, 15);
        GPUState::SetRenderState(kRenderCullMode, 0);
        const Matrix4x4 identity = Identity();
        SetMatrices(identity, identity, identity);

        const double seconds = static_cast<double>(m_elapsed) / 1000000.0;
        Shader_SetUniformF(m_uVTime, 1, seconds, 0, 0, 0);
        Shader_SetUniformF(m_uPTime, 1, seconds, 0, 0, 0);
        Shader_SetUniformF(m_uSurfaceDimensions, 2, w, h, 0, 0);
        Shader_SetUniformF(m_uSurfaceTexelSize, 2, Inverse(w), Inverse(h), 0, 0);
        Shader_SetUniformF(m_uCamOffset, 2, cam_x, cam_y, 0, 0);
        Shader_SetUniformF(m_uPreMultiplyAlpha, 1, 0, 0, 0, 0);
        // Uploaded while the filter's shader is applied, since the handles were looked up in that
        // shader.
        UploadParameters();

        if (layered) {
            // Colour blended onto the cleared surface is already multiplied by its alpha, so the
            // source factor is one. Half-covered white is stored as 0.5 and must add 0.5; a second
            // multiplication would make it 0.25.
            GPUState::SetRenderState(kRenderBlendEnable, 1);
            GPUState::SetRenderState(kRenderSepAlphaEnable, 0);
            GPUState::SetRenderState(kRenderSrcBlend, kBlendOne);
            GPUState::SetRenderState(kRenderDestBlend, kBlendInvSrcAlpha);
        }
        DrawCovering(source, w, h);

        if (!layered) {
            // The work surface must stop being the target before it can be drawn from.
            Surface_PopTarget();
            SetMatrices(identity, identity, identity);
            Shader_SetPending(nullptr);
            Shader_Apply();
            // Blending is still off: the filtered image replaces the target's content.
            DrawCovering(temp, w, h);
        }
    }
    // Released only after the last draw from it, as the pool may hand a released surface to the
    // next caller.
    if (layered) {
        pool.Release(m_layerSurface);
        m_layerSurface = -1;
    } else {
        pool.Release(temp);
    }

    GPUState::Pop();
    Shader_SetPending(saved_shader);
    Shader_Apply();
    g_GraphicsDepth = depth;
    SetMatrices(world, view, projection);
}

// Reads the current values from the host's variables, so a script's change shows at the next draw.
// A missing or unset variable uploads nothing.
void FilterHost::UploadParameters() {
    if (!m_info) return;
    const auto& params = m_info->parameters;
    for (size_t i = 0; i < params.size() && i < m_paramHandles.size(); ++i) {
        const EffectParameter& p = params[i];
        const RValue* value = GetVarByName(p.name.c_str());
        if (!value || value->Kind() == kValueUnset) continue;
        const int32_t handle = m_paramHandles[i];
        if (value->Kind() == kValueArray) {
            if (!value->arr || p.type == kEffectParamSampler) continue;
            const int32_t n = value->arr->Length();
            // Booleans go up as integers, both here and in the single-value case below.
            if (p.type == kEffectParamInt || p.type == kEffectParamBool) {
                std::vector<int> ints(static_cast<size_t>(n));
                for (int32_t k = 0; k < n; ++k) ints[k] = RValue_ToInt32(value->arr->ElementAt(k));
                Shader_SetUniformIArray(handle, n, ints.data());
            } else if (p.type == kEffectParamFloat) {
                std::vector<float> floats(static_cast<size_t>(n));
                for (int32_t k = 0; k < n; ++k)
                    floats[k] = static_cast<float>(RValue_ToReal(value->arr->ElementAt(k)));
                Shader_SetUniformFArray(handle, n, floats.data());
            }
            continue;
        }
        switch (p.type) {
            case kEffectParamInt:
            case kEffectParamBool:
                Shader_SetUniformI(handle, 1, RValue_ToInt32(value), 0, 0, 0);
                break;
            case kEffectParamFloat:
                Shader_SetUniformF(handle, 1, RValue_ToReal(value), 0, 0, 0);
                break;
            case kEffectParamSampler: {
                int32_t sw = 0, sh = 0;
                const TPageEntry* frame = g_EffectServices.SpriteBitmapFrame(RValue_ToInt32(value), &sw, &sh);
                if (!frame || handle < 0) break;
                // Quads still in the batch belong to the old texture and must be drawn before this
                // stage changes.
                Graphics_FlushBatch();
                SetTexture(handle, Texture_GetGLTexture(frame->tp));
                Shader_SetUniformF(m_paramDimensions[i], 2, sw, sh, 0, 0);
                Shader_SetUniformF(m_paramTexelSizes[i], 2, Inverse(sw), Inverse(sh), 0, 0);
                GPU_SetTextureRepeatStage(handle, p.repeat);
                GPU_SetTextureInterpolationStage(handle, p.filter);
                break;
            }
            default:
                break;
        }
    }
}
