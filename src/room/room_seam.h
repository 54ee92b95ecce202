// The depth-ordered drawing of a room without layers, between the background depth 12000 and the
// foreground depth -12000. Interim: draws nothing until the legacy room drawing lands under this
// name.
#pragma once

struct ViewBounds;

void Room_DrawLegacyDepthOrdered(const ViewBounds& rect);
