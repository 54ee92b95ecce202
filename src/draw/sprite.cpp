#include "draw/sprite.h"

#include <cstddef>
#include <vector>

namespace {

std::vector<CSprite*>& Table() {
    static std::vector<CSprite*> table;
    return table;
}

}  // namespace

CSprite* Sprite_Data(int32_t index) {
    if (index < 0 || static_cast<std::size_t>(index) >= Table().size()) return nullptr;
    return Table()[static_cast<std::size_t>(index)];
}

bool Sprite_Exists(int32_t index) {
    return Sprite_Data(index) != nullptr;
}

int32_t Sprite_AddForTest(CSprite* sprite) {
    Table().push_back(sprite);
    return static_cast<int32_t>(Table().size() - 1);
}

void Sprite_ClearForTest() {
    Table().clear();
}
