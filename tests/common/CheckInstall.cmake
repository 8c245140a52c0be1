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
file(REMOVE_RECURSE "${PREFIX}")
