# The game program opens its window through Mesa under Xvfb.
set(SUITE_LABEL gl)
# The bytecode build runs beside the compiled ones.
set(SUITE_DEFINITIONS TESSEL_BYTECODE_GAME_PATH="$<TARGET_FILE:tessel-bytecode-game>")
set(SUITE_DEPENDS tessel-bytecode-game)
