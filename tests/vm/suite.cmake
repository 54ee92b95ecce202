# The runtime starts in the test's own process, with its window under Xvfb.
set(SUITE_LABEL gl)
