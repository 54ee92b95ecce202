#include "draw/text_state.h"

int g_CurrentFont = -1;
int g_TextHAlign = 0;
int g_TextVAlign = 0;
CFontTK* g_DefaultFont = nullptr;

void Text_FreeDefaultFont() {
    // Nothing builds a default font yet, so there is nothing to destroy.
    g_DefaultFont = nullptr;
}
