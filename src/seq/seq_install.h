// Points the lower folders' hooks the sequences serve at them: the sequence a sprite's record holds
// (draw/hooks.h). Called once at start-up.
#pragma once

void Seq_InstallHooks();
// Registers the "ACRV" reader with the chunk walk.
void Seq_RegisterChunkReaders();
