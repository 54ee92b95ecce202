# The game's tests run the compiled game itself: its objects are linked in as the program links them.
# They open windows, so the GL driver's own leaks are suppressed in the sanitizer build.
set(SUITE_LABEL gl)
# The service client's tests check its score hash with an independent SHA-1.
find_package(OpenSSL REQUIRED COMPONENTS Crypto)
set(SUITE_LIBRARIES vespertune_game tessel_mixer_exports OpenSSL::Crypto)
# The speech library is loaded by the game as its extension; the gamepads come from the input
# suite's device-file rig.
set(SUITE_DEFINITIONS VOXLET_LIBRARY_PATH="$<TARGET_FILE:voxlet>")
set(SUITE_DEPENDS voxlet)
list(APPEND suite_sources ${CMAKE_CURRENT_SOURCE_DIR}/input/evdev_fixture.cpp)
list(APPEND suite_sources ${CMAKE_CURRENT_SOURCE_DIR}/gfx/image_read_back.cpp)
