# The suite exports the mixer's functions as the game program does, and loads a small shared object
# that calls them back through the dynamic linker.
add_library(test_audio_probe SHARED ${CMAKE_CURRENT_SOURCE_DIR}/audio/probe/mixer_probe.cpp)
target_include_directories(test_audio_probe PRIVATE ${CMAKE_SOURCE_DIR}/src)
set(SUITE_LIBRARIES tessel_mixer_exports ${CMAKE_DL_LIBS})
set(SUITE_DEFINITIONS MIXER_PROBE_PATH="$<TARGET_FILE:test_audio_probe>")
set(SUITE_DEPENDS test_audio_probe)
