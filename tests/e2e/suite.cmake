# The game program opens its window through Mesa under Xvfb.
set(SUITE_LABEL gl)
