// The one routine that hands vertices to glDrawArrays: program selection, attribute pointers for
// the built-in layouts and vertex formats, re-binding of marked sampler stages.
#pragma once

#include <cstdint>

struct ShaderProgram;
struct VertexFormat;

// Draws `count` vertices of `layout` starting at `vertices` (null base: offsets into the bound
// GL array buffer). Without a program for the layout nothing is drawn.
void Graphics_DrawArrays(int prim, int count, const void* vertices, int layout);

// Attribute pointers of a vertex format for `program`, counted from `vertices`.
void Graphics_SetFormatAttributes(const ShaderProgram& program, const VertexFormat& format,
                                  const void* vertices);

// The attribute arrays the selected program enabled; the draw disables them afterwards.
void Graphics_ClearEnabledAttributes();
void Graphics_EnableAttribute(int location);

// glDrawArrays calls, the vertices of the last one, and the time spent inside the driver's
// glDrawArrays (a software driver shades vertices there), since the last reset (once per frame).
int Graphics_GetDrawCallCount();
int Graphics_GetLastDrawVertexCount();
int64_t Graphics_GetDrawCallNanoseconds();
void Graphics_ResetDrawCallCount();
