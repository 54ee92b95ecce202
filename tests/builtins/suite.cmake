# The native-library built-ins bind functions of the extension suite's probe library, which lands
# beside the test programs, and must refuse its planted copy.
set(SUITE_DEPENDS extprobe extplanted)
set(SUITE_DEFINITIONS EXT_PLANTED_LIBRARY="$<TARGET_FILE:extplanted>" EXT_PROBE_LIBRARY="$<TARGET_FILE:extprobe>")
