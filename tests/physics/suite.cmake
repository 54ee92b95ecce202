# The bodies' debug drawing goes through a real GL context (Mesa under Xvfb).
set(SUITE_LABEL gl)
