# Fails when a file of the shared layers (Code/common, Code/platform) includes a header of the
# effects (Code/effects): data and includes flow one way, down from the effects. Run by ctest
# (layers.common_includes) with -DROOT=<source tree>.
file(GLOB_RECURSE FILES "${ROOT}/Code/common/*.h" "${ROOT}/Code/common/*.cpp" "${ROOT}/Code/platform/*.h"
  "${ROOT}/Code/platform/*.cpp")
set(bad "")
foreach(f ${FILES})
  file(STRINGS "${f}" lines REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"](\\.\\./)*effects/")
  if(lines)
    string(APPEND bad "${f}: ${lines}\n")
  endif()
endforeach()
if(bad)
  message(FATAL_ERROR "Effect headers in the shared layers:\n${bad}")
endif()
list(LENGTH FILES n)
message(STATUS "${n} shared-layer files checked: no effect header")
