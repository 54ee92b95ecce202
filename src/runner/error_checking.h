// The runtime's error-checking switch (true at start; tsk_release_mode turns it off). Read by the
// grid cell accessors and the grid's mixed-kind warnings. Interim: a plain global until the
// runner's SetErrorChecking lands.
#pragma once

extern bool ErrorChecking;
