# Camera tests draw through the real game window (Mesa under Xvfb).
set(SUITE_LABEL gl)
