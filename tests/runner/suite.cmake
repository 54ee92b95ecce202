# Window tests run the game program and read its window through Mesa under Xvfb.
set(SUITE_LABEL gl)
