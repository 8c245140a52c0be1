# Runs the demo as its user does with a screenshot file, for PCPallix and
# for the monitor YRQ, in a copy of demo/ (so that its installation lies in
# the test's folder): each run ends 0, leaves the picture and says where.
#   cmake -DSOURCE=<source dir> -DBUILD=<build dir> -DWORK=<folder> -P CheckDemo.cmake
find_program(XVFB_RUN xvfb-run)
if(NOT XVFB_RUN)
  message(STATUS "xvfb-run is missing: the demo's screenshot runs are not checked")
  return()
endif()
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}")
file(COPY "${SOURCE}/demo" DESTINATION "${WORK}")
foreach(program pcpallix yrq)
  set(shot "${WORK}/pictures/${program}.png")
  execute_process(COMMAND "${WORK}/demo/run-demo" "${BUILD}" "${shot}" ${program}
                  WORKING_DIRECTORY "${WORK}"
                  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err TIMEOUT 240)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "the demo of ${program} with a screenshot ended with ${rc}:\n${out}\n${err}")
  endif()
  if(NOT EXISTS "${shot}")
    message(FATAL_ERROR "the demo of ${program} saved no picture at ${shot}:\n${out}\n${err}")
  endif()
  string(FIND "${out}" "${shot}" said)
  if(said LESS 0)
    message(FATAL_ERROR "the demo of ${program} does not say where its picture is:\n${out}")
  endif()
endforeach()
file(REMOVE_RECURSE "${WORK}")
