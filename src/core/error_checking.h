// The runtime's error-checking switch (true at start; tsk_release_mode turns it off). Read by the
// grid cell accessors and the grid's mixed-kind warnings.
#pragma once

extern bool ErrorChecking;

// Stores the run-time checks flag: on, the accessors that test their input are used; off, the
// fast ones.
void Runner_SetReleaseMode(bool checks);
