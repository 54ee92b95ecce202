# The game's tests run the compiled game itself: its objects are linked in as the program links them.
set(SUITE_LIBRARIES vespertune_game tessel_mixer_exports)
