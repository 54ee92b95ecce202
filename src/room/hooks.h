// What the rooms ask of the floors above them. Each pointer has a default that answers as the
// failure case; its owner installs the real one at start-up.
#pragma once

class CSequence;
class CSprite;

// Owner: sequences (not built yet; Seq_InstallHooks will install it).
// The sequence a sprite's frames come from (its first track a sprite-frames track); null (always,
// by default, and for a null sprite) when it has none, and the sprite element animates by frames.
extern CSequence* (*Layer_SpriteSequence)(const CSprite* sprite);
