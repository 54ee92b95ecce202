#include "room/layer_manager.h"

bool CLayerManager::BuildRoomLayers(CRoom*, const GameDataImage&, uint32_t, std::string*) {
    return true;
}

void CLayerManager::CleanRoomLayers(CRoom*) {}
