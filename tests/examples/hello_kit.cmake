# Builds examples/hello-kit the way another game would, then runs it headless twice over one save
# folder. MODE=installed: against this build installed in a scratch prefix; MODE=subdirectory:
# with the source tree added as a subdirectory.
#   cmake -DMODE=... -DSOURCE=<repo> -DBUILD=<this build folder> -DSCRATCH=<folder> -DGENERATOR=... [-DBUILD_TYPE=... -DCXX_FLAGS=... -DLINKER_FLAGS=...] -P hello_kit.cmake
file(REMOVE_RECURSE ${SCRATCH})
# The same build type and flags as this build (a sanitizer build's libraries need them to link).
set(args -S ${SOURCE}/examples/hello-kit -B ${SCRATCH}/build -G ${GENERATOR} -DCMAKE_BUILD_TYPE=${BUILD_TYPE}
    "-DCMAKE_CXX_FLAGS=${CXX_FLAGS}" "-DCMAKE_EXE_LINKER_FLAGS=${LINKER_FLAGS}")
find_program(CCACHE ccache)
if(CCACHE)
  list(APPEND args -DCMAKE_CXX_COMPILER_LAUNCHER=${CCACHE} -DCMAKE_C_COMPILER_LAUNCHER=${CCACHE})
endif()
if(MODE STREQUAL "installed")
  execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD} --prefix ${SCRATCH}/prefix
                  OUTPUT_QUIET COMMAND_ERROR_IS_FATAL ANY)
  list(APPEND args -DCMAKE_PREFIX_PATH=${SCRATCH}/prefix)
else()
  list(APPEND args -DTROOPLINE_SOURCE=${SOURCE})
endif()
execute_process(COMMAND ${CMAKE_COMMAND} ${args} OUTPUT_QUIET COMMAND_ERROR_IS_FATAL ANY)
execute_process(COMMAND ${CMAKE_COMMAND} --build ${SCRATCH}/build -j 4 OUTPUT_QUIET COMMAND_ERROR_IS_FATAL ANY)
# Each run taps three times and every tap's spin ends; the count is kept from the first run.
foreach(stored 3 6)
  execute_process(COMMAND ${SCRATCH}/build/hello_kit --headless --save-dir ${SCRATCH}/save
                  OUTPUT_VARIABLE out COMMAND_ERROR_IS_FATAL ANY)
  message(STATUS "${out}")
  if(NOT out MATCHES "hello-kit: 3 spins this run, ${stored} taps stored")
    message(FATAL_ERROR "expected 3 spins and ${stored} stored taps, got: ${out}")
  endif()
endforeach()
