# Runs the demo as its user does with a screenshot file, for PCPallix and
# for the monitor YRQ, in a copy of demo/ (so that its installation lies in
# the test's folder): each run ends 0, leaves the picture and says where; a
# run without a display or screenshot file keeps it in demo-install/.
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
# Without a display and without a screenshot file the picture stays inside
# the demo's installation folder: nothing new in the checkout beside it.
set(shot "${WORK}/demo-install/demo-screenshot.png")
file(REMOVE "${shot}")
execute_process(COMMAND ${CMAKE_COMMAND} -E env --unset=DISPLAY "${WORK}/demo/run-demo" "${BUILD}" ""
                WORKING_DIRECTORY "${WORK}"
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err TIMEOUT 240)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "the demo without a display ended with ${rc}:\n${out}\n${err}")
endif()
file(GLOB left RELATIVE "${WORK}" "${WORK}/*")
list(REMOVE_ITEM left demo demo-install pictures)
if(left)
  message(FATAL_ERROR "the demo without a display left ${left} beside its installation folder:\n${out}")
endif()
string(FIND "${out}" "${shot}" said)
if(NOT EXISTS "${shot}" OR said LESS 0)
  message(FATAL_ERROR "the demo without a display saved no picture at ${shot}, or did not say so:\n${out}\n${err}")
endif()
file(REMOVE_RECURSE "${WORK}")
