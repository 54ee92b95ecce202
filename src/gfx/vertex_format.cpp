#include "gfx/vertex_format.h"

// No registry yet: no id names a format.
VertexFormat* VertexFormat_Find(int) {
    return nullptr;
}
