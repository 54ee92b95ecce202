# The game's tests run the compiled game itself: its objects are linked in as the program links them.
# They open windows, so the GL driver's own leaks are suppressed in the sanitizer build.
set(SUITE_LABEL gl)
set(SUITE_LIBRARIES vespertune_game tessel_mixer_exports)
