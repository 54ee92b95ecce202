# The element renderers draw through a real GL context (Mesa under Xvfb).
set(SUITE_LABEL gl)
