# The suite loads libvoxlet.so with dlopen, never links it, so that it can also unload it.
set(SUITE_DEFINITIONS VOXLET_LIBRARY_PATH="$<TARGET_FILE:voxlet>")
set(SUITE_DEPENDS voxlet)
