#include "room/hooks.h"

CSequence* (*Layer_SpriteSequence)(const CSprite*) = [](const CSprite*) -> CSequence* { return nullptr; };
void (*Layer_DrawSequenceElement)(const ViewBounds&, CLayer*, CLayerSequenceElement*) =
    [](const ViewBounds&, CLayer*, CLayerSequenceElement*) {};
