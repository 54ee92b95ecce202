# Rendering tests draw through a real GL context (Mesa under Xvfb).
set(SUITE_LABELS gfx gl)
list(APPEND suite_sources ${CMAKE_CURRENT_SOURCE_DIR}/support/gl_context.cpp)
