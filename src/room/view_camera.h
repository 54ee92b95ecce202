// Pointing cameras at rectangles: what room drawing, the surface target stack and the page tiler
// use to set up the view of whatever is drawn next. Main thread only.
#pragma once

class CCamera;

// Makes the camera look at the rectangle (angle in degrees) and applies it; a null camera does
// nothing. A perspective camera keeps its own view rectangle and only gets the matrices.
void View_SetupCamera(CCamera* camera, float x, float y, float width, float height, float angle);
// The same on the default camera, which then becomes the active camera.
void View_SetupDefaultCamera(float x, float y, float width, float height, float angle);

// Installs the camera hooks of the layers below the cameras: the surface target stack, the page
// tiler's active-camera check and the window's view-to-room mapping. Called at start-up.
void View_InstallCameraHooks();
