# Installs the build into a fresh prefix and checks the installation tree.
#   cmake -DBUILD=<build dir> -DPREFIX=<prefix> -P CheckInstall.cmake
file(REMOVE_RECURSE "${PREFIX}")
execute_process(COMMAND "${CMAKE_COMMAND}" --install "${BUILD}" --prefix "${PREFIX}"
                RESULT_VARIABLE rc OUTPUT_QUIET)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "install failed: ${rc}")
endif()
foreach(f POSInterface/PCPallix POSInterface/CmdLinePCPallix POSInterface/FormatMigrate
          "YRQ Pallix/YRQ" "YRQ Pallix/pallix_task"
          "YRQ Pallix/YRQeod" "YRQ Pallix/YRQftp" "YRQ Pallix/YRQFtpModem" "YRQ Pallix/YRQde.dll")
  if(NOT EXISTS "${PREFIX}/${f}")
    message(FATAL_ERROR "missing from the installation: ${f}")
  endif()
endforeach()
# The collector's data folder and its outbox.
foreach(d "YRQ Pallix/Data" "YRQ Pallix/Data/Inbox")
  if(NOT IS_DIRECTORY "${PREFIX}/${d}")
    message(FATAL_ERROR "missing from the installation: the folder ${d}")
  endif()
endforeach()
# The monitor's language files lie beside YRQ, one per language.
foreach(suffix es_us de fr_ca nl_nl ja_jp sv_se no_no ru_ru ko_kr zh_cht zh_chs da_dk bg_bg it_it
               pt_pt sk_sk tk_tk th_th pt_br cs_cz hu_hu pl_pl ro_ro fr_ch sl_si fi_fi he_il)
  if(NOT EXISTS "${PREFIX}/YRQ Pallix/YRQ${suffix}.dll")
    message(FATAL_ERROR "missing from the installation: YRQ Pallix/YRQ${suffix}.dll")
  endif()
endforeach()
foreach(f POSInterface/PCPallixDefaults.ini "YRQ Pallix/YrqFtpDefaults.ini")
  execute_process(COMMAND stat -c %a "${PREFIX}/${f}" OUTPUT_VARIABLE mode OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(NOT mode STREQUAL "600")
    message(FATAL_ERROR "${f} must be readable by its owner only, has mode '${mode}'")
  endif()
endforeach()
# The task scheduler's systemd unit, naming the installed program.
set(unit "${PREFIX}/YRQ Pallix/pallix-task.service")
if(NOT EXISTS "${unit}")
  message(FATAL_ERROR "missing from the installation: YRQ Pallix/pallix-task.service")
endif()
file(READ "${unit}" unit_text)
string(FIND "${unit_text}" "ExecStart=\"${PREFIX}/YRQ Pallix/pallix_task\" service\n" at)
if(at LESS 0)
  message(FATAL_ERROR "the unit does not start the installed pallix_task:\n${unit_text}")
endif()
# Started again whatever ended it, a clean end too: a service that does not
# run loses every night that follows.
string(FIND "${unit_text}" "\nRestart=always\n" at)
if(at LESS 0)
  message(FATAL_ERROR "the unit does not start the service again whatever ended it:\n${unit_text}")
endif()
find_program(SYSTEMD_ANALYZE systemd-analyze)
if(SYSTEMD_ANALYZE)
  execute_process(COMMAND "${SYSTEMD_ANALYZE}" verify "${unit}" RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "systemd-analyze verify finds fault with the unit:\n${out}")
  endif()
endif()
file(REMOVE_RECURSE "${PREFIX}")
