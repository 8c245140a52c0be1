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
# The collector's run after a send from PCPallix (the demo's controller is
# not needed for what is checked here): ends with its exit code in rc.
set(yrq_folder "${WORK}/demo-install/Pallix/YRQ Pallix")
macro(run_send_collector)
  execute_process(COMMAND ${CMAKE_COMMAND} -E env
                          "PALLIX_DRIVES=C=${WORK}/demo-install/drive_c;D=${WORK}/demo-install"
                          "PALLIX_COM1=${WORK}/no-controller" ./YRQeod /x /b
                  WORKING_DIRECTORY "${yrq_folder}" RESULT_VARIABLE rc TIMEOUT 240)
endmacro()
foreach(program pcpallix yrq)
  if(program STREQUAL "yrq")
    # A send from the PCPallix demo before: yesterday's day still reaches
    # the monitor's charts. The uploader the collector starts looks for the
    # outbox in the demo's own installation, also before the monitor has
    # ever run to record its folder.
    run_send_collector()
    execute_process(COMMAND ${CMAKE_COMMAND} -E env
                            "PALLIX_DRIVES=C=${WORK}/demo-install/drive_c;D=${WORK}/demo-install" ./YRQftp
                    WORKING_DIRECTORY "${yrq_folder}" OUTPUT_QUIET ERROR_QUIET TIMEOUT 240)
    file(STRINGS "${yrq_folder}/FTPLogFile.txt" local_paths REGEX "Local Path: ")
    if(NOT local_paths MATCHES "Local Path: D:.Pallix.YRQ Pallix.Data.InBox.")
      message(FATAL_ERROR "the uploader looked for the outbox elsewhere: ${local_paths}")
    endif()
  endif()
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
file(STRINGS "${yrq_folder}/Data/R0004217_Data.yrq" records REGEX "^[{]")
if(NOT records)
  message(FATAL_ERROR "the demo of yrq after a send collected no day for the monitor's charts")
endif()
# A send from the PCPallix demo after the monitor's demo runs the collector's
# uploader, whose failure the YRQ Status Report then shows (6: files left in
# the outbox).
file(REMOVE "${yrq_folder}/FTPLogFile.txt")
run_send_collector()
if(NOT rc EQUAL 6 OR NOT EXISTS "${yrq_folder}/FTPLogFile.txt")
  message(FATAL_ERROR "a send after the monitor's demo did not try the upload (collector ended ${rc})")
endif()
# Without a display and without a screenshot file, and through ./pallix with
# --screenshot but no file, the picture stays inside the demo's installation
# folder: nothing new in the checkout beside it. (./pallix finds the build
# already made and only checks it.)
file(COPY "${SOURCE}/pallix" DESTINATION "${WORK}")
set(shot "${WORK}/demo-install/demo-screenshot.png")
foreach(run "run-demo without a display" "pallix demo --screenshot without a file")
  if(run MATCHES "^run-demo")
    set(command ${CMAKE_COMMAND} -E env --unset=DISPLAY "${WORK}/demo/run-demo" "${BUILD}" "")
  else()
    set(command ${CMAKE_COMMAND} -E env "PALLIX_BUILD_DIR=${BUILD}" "${WORK}/pallix" demo --screenshot)
  endif()
  file(REMOVE "${shot}")
  execute_process(COMMAND ${command}
                  WORKING_DIRECTORY "${WORK}"
                  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err TIMEOUT 240)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "the demo (${run}) ended with ${rc}:\n${out}\n${err}")
  endif()
  file(GLOB left RELATIVE "${WORK}" "${WORK}/*")
  list(REMOVE_ITEM left demo demo-install pictures pallix)
  if(left)
    message(FATAL_ERROR "the demo (${run}) left ${left} beside its installation folder:\n${out}")
  endif()
  string(FIND "${out}" "${shot}" said)
  if(NOT EXISTS "${shot}" OR said LESS 0)
    message(FATAL_ERROR "the demo (${run}) saved no picture at ${shot}, or did not say so:\n${out}\n${err}")
  endif()
endforeach()
file(REMOVE_RECURSE "${WORK}")
