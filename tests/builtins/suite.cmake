# The native-library built-ins bind functions of the extension suite's probe library, which lands
# beside the test programs, and must refuse its planted copy.
set(SUITE_DEPENDS extprobe extplanted)
set(SUITE_DEFINITIONS EXT_PLANTED_LIBRARY="$<TARGET_FILE:extplanted>" EXT_PROBE_LIBRARY="$<TARGET_FILE:extprobe>")
# The sprite and font rows draw through a real GL context (Mesa under Xvfb), load images written
# by the real libraries and read their saved PNG files back with libpng.
set(SUITE_LABEL gl)
list(APPEND suite_sources ${CMAKE_CURRENT_SOURCE_DIR}/gfx/image_fixtures.cpp ${CMAKE_CURRENT_SOURCE_DIR}/gfx/image_read_back.cpp)
