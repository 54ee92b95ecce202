/*
 * Creates the single game data state on first use and deletes its options ini.
 */
#include "core/game_data_state.h"

#include "core/ini_file.h"

void OptionsIniDeleter::operator()(IniFile* ini) const {
    delete ini;
}

GameDataState& Runner_GameData() {
    static GameDataState state;
    return state;
}
