/*
 * Holds the free lists that all rooms share for layers, elements and tile blocks, and the values a
 * layer or block record returns to. LayerPools_Init fills the lists on first use and then does
 * nothing until LayerPools_Finalise has emptied them.
 */
#include "room/layer_pool.h"

#include "core/memory_manager.h"

ObjectPool<CLayer> g_LayerPool;
ObjectPool<CLayerBackgroundElement> g_BackgroundElementPool;
ObjectPool<CLayerInstanceElement> g_InstanceElementPool;
ObjectPool<CLayerOldTilemapElement> g_OldTilemapElementPool;
ObjectPool<CLayerSpriteElement> g_SpriteElementPool;
ObjectPool<CLayerTilemapElement> g_TilemapElementPool;
ObjectPool<CLayerParticleElement> g_ParticleElementPool;
ObjectPool<CLayerTileElement> g_TileElementPool;
ObjectPool<CLayerSequenceElement> g_SequenceElementPool;
ObjectPool<OldTileBlock> g_OldTileBlockPool;

uint32_t g_TilemapGlobalMask = TileData::kDefaultMask;

namespace {

bool g_poolsCreated = false;

}  // namespace

// Fresh pool records come straight from the constructor, not through PoolReset, so these values
// must match the ones set there.
CLayer::CLayer()
    : m_beginScript(RValue_Real(-1.0)), m_endScript(RValue_Real(-1.0)), m_effect(RValue_Undefined()) {}

void PoolReset(CLayer* layer) {
    layer->m_id = -1;
    layer->m_depth = 0;
    layer->m_xoffset = layer->m_yoffset = 0;
    layer->m_hspeed = layer->m_vspeed = 0;
    layer->m_visible = true;
    // A record reused with this flag still set would be refused by RemoveLayer.
    layer->m_deleting = false;
    layer->m_dynamic = false;
    layer->m_pName = nullptr;
    layer->m_beginScript = RValue_Real(-1.0);
    layer->m_endScript = RValue_Real(-1.0);
    layer->m_effectActive = layer->m_effectEnabled = true;
    layer->m_effect = RValue_Undefined();
    layer->m_pInitialEffectInfo = nullptr;
    layer->m_shaderID = -1;
    layer->m_elements = LayerElementList{};
    layer->m_flink = layer->m_blink = nullptr;
    layer->m_gcProxy = nullptr;
}

void PoolReset(OldTileBlock* block) {
    *block = OldTileBlock{};
}

// Works from the inside out: a text parameter's strings are freed before the array that holds
// them. `info` itself is released with delete, unlike its members.
void LayerEffectInfo_Free(CLayerEffectInfo* info) {
    if (!info) return;
    for (int32_t i = 0; i < info->paramCount; ++i) {
        CLayerEffectParam& param = info->params[i];
        if (param.kind == eLayerEffectValue_Text)
            for (int32_t v = 0; v < param.count; ++v) MemoryManager::Free(param.Texts()[v]);
        MemoryManager::Free(param.values);
        MemoryManager::Free(param.name);
    }
    MemoryManager::Free(info->params);
    MemoryManager::Free(info->effectType);
    delete info;
}

void LayerPools_Init() {
    if (g_poolsCreated) return;
    // Set first, so a nested call returns at once and does not fill the pools twice.
    g_poolsCreated = true;
    Layer_DropScriptInstance();
    // Fill also sets the first growth: 32 records now, 32 more at the first shortage, then 64.
    g_LayerPool.Fill(32);
    g_BackgroundElementPool.Fill(32);
    g_InstanceElementPool.Fill(256);
    g_OldTilemapElementPool.Fill(32);
    g_SpriteElementPool.Fill(64);
    g_TilemapElementPool.Fill(32);
    g_ParticleElementPool.Fill(32);
    g_TileElementPool.Fill(1024);
    g_SequenceElementPool.Fill(32);
    g_OldTileBlockPool.Fill(32);
    // Restores the default when the pools are created again after a Finalise.
    g_TilemapGlobalMask = TileData::kDefaultMask;
}

bool LayerPools_Created() {
    return g_poolsCreated;
}

// Reaches free records only; those still linked into a room stay allocated.
void LayerPools_Finalise() {
    g_LayerPool.FreeAll();
    g_BackgroundElementPool.FreeAll();
    g_InstanceElementPool.FreeAll();
    g_OldTilemapElementPool.FreeAll();
    g_SpriteElementPool.FreeAll();
    g_TilemapElementPool.FreeAll();
    g_ParticleElementPool.FreeAll();
    g_TileElementPool.FreeAll();
    g_SequenceElementPool.FreeAll();
    g_OldTileBlockPool.FreeAll();
    Layer_DropScriptInstance();
    g_poolsCreated = false;
}
