# The game program opens its window through Mesa under Xvfb.
set(SUITE_LABEL gl)
# The recording writer of the game runs, as a tool of its own; its code also goes into the suite.
add_executable(make_recording ${CMAKE_CURRENT_SOURCE_DIR}/e2e/make_recording/main.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/e2e/recording_script.cpp)
# The bytecode build runs beside the compiled ones; the game runs load the speech library.
set(SUITE_DEFINITIONS TESSEL_BYTECODE_GAME_PATH="$<TARGET_FILE:tessel-bytecode-game>"
    E2E_MAKE_RECORDING_PATH="$<TARGET_FILE:make_recording>" VOXLET_LIBRARY_PATH="$<TARGET_FILE:voxlet>")
find_package(GIF REQUIRED)
find_package(PNG REQUIRED)
set(SUITE_LIBRARIES GIF::GIF PNG::PNG)
set(SUITE_DEPENDS tessel-bytecode-game make_recording voxlet)
