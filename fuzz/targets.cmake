# TAVIX_FUZZ_TARGETS: the names in fuzz/targets.txt (a change there configures again).
set(tavix_fuzz_list ${CMAKE_SOURCE_DIR}/fuzz/targets.txt)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${tavix_fuzz_list})
file(STRINGS ${tavix_fuzz_list} tavix_fuzz_lines REGEX "^[A-Za-z]")
set(TAVIX_FUZZ_TARGETS)
foreach(line ${tavix_fuzz_lines})
  string(REGEX MATCH "^[^ \t]+" name "${line}")
  list(APPEND TAVIX_FUZZ_TARGETS ${name})
endforeach()
