# Lays out the systemd unit of the task scheduler service beside
# pallix_task, naming the installed program (run by cmake --install; the
# template's path comes in PALLIX_TASK_UNIT_TEMPLATE). The service runs as
# the user who installs, the owner of the installation's files; an
# installation made by root runs it as root.
set(folder "${CMAKE_INSTALL_PREFIX}/YRQ Pallix")
set(unit "${folder}/pallix-task.service")
# systemd takes "%" as a specifier and "\" as an escape in a quoted word.
string(REPLACE "\\" "\\\\" program "${folder}/pallix_task")
string(REPLACE "%" "%%" program "${program}")
execute_process(COMMAND id -un OUTPUT_VARIABLE user OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE rc)
if(rc EQUAL 0 AND NOT user STREQUAL "" AND NOT user STREQUAL "root")
  set(user_line "User=${user}")
else()
  set(user_line "# User= (installed by root: the service runs as root, as the installation's files belong to it)")
endif()
file(READ "${PALLIX_TASK_UNIT_TEMPLATE}" text)
string(REPLACE "@PALLIX_UNIT_PATH@" "${unit}" text "${text}")
string(REPLACE "@PALLIX_USER_LINE@" "${user_line}" text "${text}")
string(REPLACE "@PALLIX_TASK_PROGRAM@" "${program}" text "${text}")
set(target "$ENV{DESTDIR}${unit}")
message(STATUS "Installing: ${target}")
file(WRITE "${target}" "${text}")
