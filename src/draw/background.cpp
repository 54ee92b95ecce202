#include "draw/background.h"

#include <memory>
#include <vector>

namespace {

std::vector<std::unique_ptr<CBackground>>& Backgrounds() {
    static std::vector<std::unique_ptr<CBackground>> backgrounds;
    return backgrounds;
}

}  // namespace

bool Background_Exists(int32_t index) {
    return Background_Data(index) != nullptr;
}

CBackground* Background_Data(int32_t index) {
    auto& all = Backgrounds();
    if (index < 0 || static_cast<size_t>(index) >= all.size()) return nullptr;
    return all[static_cast<size_t>(index)].get();
}

int32_t Background_AddForTest(int32_t width, int32_t height) {
    auto background = std::make_unique<CBackground>();
    background->m_width = width;
    background->m_height = height;
    Backgrounds().push_back(std::move(background));
    return static_cast<int32_t>(Backgrounds().size() - 1);
}

void Background_ClearForTest() {
    Backgrounds().clear();
}
