# Real input through the XTest extension into the game window, each test on an X server of its own.
set(SUITE_LABEL gl)
find_package(X11 REQUIRED)
set(SUITE_LIBRARIES X11::Xtst)
