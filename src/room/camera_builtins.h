// The camera and view built-ins: the script face of the cameras and of the current room's views.
#pragma once

// Registers the 47 camera_* and view_* functions (part of the graphics family).
void InitCameraFunctions();
