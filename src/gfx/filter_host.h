// The engine's host object of a filter: a script-visible object whose `layer_begin` and
// `layer_end` run the filter shader over the layer (or over everything drawn before it) through
// the manager's work surfaces, with the effect uniforms and the definition's parameters.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "core/object_base.h"
#include "gfx/effects_manager.h"

class FilterHost : public HbObjectBase {
public:
    FilterHost(int32_t shader_id, std::shared_ptr<const EffectInfo> info);
    ~FilterHost() override;

    void Release(bool clear_map) override;
    void ReleaseOnCollectorThread(bool clear_map, GCDeferredLists* lists) override;

    void LayerBegin();
    void LayerEnd();
    void StepTime();
    // Frees the layer surface (room end); main thread.
    void FreeLayerSurface();

    int32_t m_shaderId;
    std::shared_ptr<const EffectInfo> m_info;
    int32_t m_layerSurface = -1;
    int64_t m_stepStart = -1;
    int64_t m_elapsed = 0;
    int32_t m_uVTime = -1, m_uPTime = -1, m_uSurfaceDimensions = -1, m_uSurfaceTexelSize = -1,
            m_uCamOffset = -1, m_uPreMultiplyAlpha = -1;
    std::vector<int32_t> m_paramHandles, m_paramDimensions, m_paramTexelSizes;

private:
    void UploadParameters();
};

// The host of an object, or null when it is no FilterHost.
FilterHost* FilterHost_From(HbObjectBase* obj);
// "Draw event" test shared by both methods: type 8, subtype 0.
bool FilterHost_InDrawEvent();
