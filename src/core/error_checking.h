// The runtime's error-checking switch (true at start; tsk_release_mode turns it off). Read by the
// grid cell accessors and the grid's mixed-kind warnings.
#pragma once

extern bool ErrorChecking;

// Stores the run-time checks flag, then binds ds_grid_set and ds_grid_get, and the vertex
// writers, to their checking handlers (on) or the fast ones (off).
void Runner_SetReleaseMode(bool checks);
