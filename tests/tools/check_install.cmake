# cmake -DBUILD_DIR=<build tree> -DWORK_DIR=<scratch directory> -P check_install.cmake
# Installs the build into a fresh prefix, checks that both programs are there and that the
# installed tool answers --help.
string(RANDOM LENGTH 8 suffix)
set(prefix "${WORK_DIR}/install-${suffix}")
file(REMOVE_RECURSE "${prefix}")

execute_process(COMMAND "${CMAKE_COMMAND}" --install "${BUILD_DIR}" --prefix "${prefix}"
  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "cmake --install failed (${rc}):\n${out}\n${err}")
endif()

foreach(program tessaview tessaview-cameratools)
  if(NOT EXISTS "${prefix}/bin/${program}" OR IS_DIRECTORY "${prefix}/bin/${program}")
    message(FATAL_ERROR "${program} is not installed in ${prefix}/bin:\n${out}")
  endif()
endforeach()

execute_process(COMMAND "${prefix}/bin/tessaview-cameratools" --help
  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err TIMEOUT 60)
if(NOT rc EQUAL 0 OR NOT out MATCHES "--page <name>" OR NOT out MATCHES "camera-test")
  message(FATAL_ERROR "installed tessaview-cameratools --help gave ${rc}:\n${out}\n${err}")
endif()
file(REMOVE_RECURSE "${prefix}")
message(STATUS "both programs installed; tessaview-cameratools --help runs")
