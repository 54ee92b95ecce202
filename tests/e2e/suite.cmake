# The game program opens its window through Mesa under Xvfb.
set(SUITE_LABEL gl)
# The recording writer of the game runs, as a tool of its own; its code also goes into the suite.
add_executable(make_recording ${CMAKE_CURRENT_SOURCE_DIR}/e2e/make_recording/main.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/e2e/recording_script.cpp)
find_package(GIF REQUIRED)
find_package(PNG REQUIRED)
# The bytecode build runs beside the compiled ones; the game runs load the speech library.
set(SUITE_DEFINITIONS TESSEL_BYTECODE_GAME_PATH="$<TARGET_FILE:tessel-bytecode-game>"
    E2E_MAKE_RECORDING_PATH="$<TARGET_FILE:make_recording>" VOXLET_LIBRARY_PATH="$<TARGET_FILE:voxlet>")
set(SUITE_LIBRARIES GIF::GIF PNG::PNG)
set(SUITE_DEPENDS tessel-bytecode-game make_recording voxlet)

# The runs that play a mode to its game over take a minute or two each at the full frame rate, and
# their recordings are fixed in steps: the sanitizer build's slower frames would take them past
# their limit. They form test_e2e_long, labelled "long", which the sanitizer pass leaves out.
# Each counts as three processors (llvmpipe draws on threads), so that a parallel ctest starves
# none of them of frames.
list(REMOVE_ITEM suite_sources ${CMAKE_CURRENT_SOURCE_DIR}/e2e/long_run_test.cpp)
add_executable(test_e2e_long ${CMAKE_CURRENT_SOURCE_DIR}/e2e/long_run_test.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/e2e/player_run.cpp)
target_link_libraries(test_e2e_long PRIVATE test_support GTest::gtest_main ${SUITE_LIBRARIES})
target_compile_definitions(test_e2e_long PRIVATE ${SUITE_DEFINITIONS})
add_dependencies(test_e2e_long ${SUITE_DEPENDS})
# One label, as each property holds one value (see tests/CMakeLists.txt).
set(long_properties LABELS long TIMEOUT 300 PROCESSORS 3)
if(TESSEL_SANITIZE)
    list(APPEND long_properties ENVIRONMENT "LSAN_OPTIONS=suppressions=${CMAKE_CURRENT_SOURCE_DIR}/support/lsan_gl.supp")
endif()
gtest_discover_tests(test_e2e_long
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 60
    PROPERTIES ${long_properties})
