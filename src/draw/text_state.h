// The text module's state that the draw-state reset restores.
// Interim until text drawing lands: the values only, and no default font is ever built.
#pragma once

class CFontTK;

// Font index; -1 selects the built-in default font.
extern int g_CurrentFont;
// 0 left/top, 1 centre, 2 right/bottom.
extern int g_TextHAlign;
extern int g_TextVAlign;
// The built-in default font, built on first need.
extern CFontTK* g_DefaultFont;

// Destroys the default font, when there is one, and clears the pointer.
void Text_FreeDefaultFont();
