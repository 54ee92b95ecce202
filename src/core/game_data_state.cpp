#include "core/game_data_state.h"

GameDataState& Runner_GameData() {
    static GameDataState state;
    return state;
}
