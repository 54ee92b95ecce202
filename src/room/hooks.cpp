/*
 * Defines the sprite sequence hook, answering null until another function is installed.
 */
#include "room/hooks.h"

CSequence* (*Layer_SpriteSequence)(const CSprite*) = [](const CSprite*) -> CSequence* { return nullptr; };
