# Primitives, cameras and backgrounds draw through a real GL context (Mesa under Xvfb).
set(SUITE_LABEL gl)
# The surface built-ins' saved files are read back with the graphics suite's PNG reader.
list(APPEND suite_sources ${CMAKE_CURRENT_SOURCE_DIR}/gfx/image_read_back.cpp)
# Run-time sprites load images written by the real libraries.
list(APPEND suite_sources ${CMAKE_CURRENT_SOURCE_DIR}/gfx/image_fixtures.cpp)
# The replay of hostile images goes through the fuzz targets' own entry points.
list(APPEND suite_sources ${CMAKE_CURRENT_SOURCE_DIR}/fuzz/image_entry.cpp)
