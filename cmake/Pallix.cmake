# Shared build rules of the suite.

set(PALLIX_WARNINGS -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor -Wcast-align
    -Woverloaded-virtual -Wnull-dereference -Wformat=2)
if(PALLIX_WERROR)
  list(APPEND PALLIX_WARNINGS -Werror)
  # GCC 12 at -O3 reports overlapping copies inside std::string that cannot
  # happen (-Wrestrict, fixed in GCC 13): shown, but not fatal.
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
    list(APPEND PALLIX_WARNINGS -Wno-error=restrict)
  endif()
endif()

# pallix_declare_deps(<target> dep...)
# Notes the suite's own dependencies of a target (imported ones, with "::",
# are CMake's to check) for pallix_check_deps.
function(pallix_declare_deps target)
  foreach(dep ${ARGN})
    if(NOT dep MATCHES "::")
      set_property(GLOBAL APPEND PROPERTY PALLIX_DECLARED_DEPS "${target}>${dep}")
    endif()
  endforeach()
endfunction()

# pallix_check_deps()
# After every folder is added: each declared dependency names a target, so a
# misspelt or missing library stops the configuration instead of dropping
# out of the link.
function(pallix_check_deps)
  get_property(declared GLOBAL PROPERTY PALLIX_DECLARED_DEPS)
  set(unknown "")
  foreach(pair ${declared})
    string(REPLACE ">" ";" pair "${pair}")
    list(GET pair 0 target)
    list(GET pair 1 dep)
    if(NOT TARGET ${dep})
      string(APPEND unknown "\n  ${target} depends on ${dep}, which is no target")
    endif()
  endforeach()
  if(unknown)
    message(FATAL_ERROR "Unknown dependencies:${unknown}")
  endif()
endfunction()

# pallix_link_libraries(<target> <PRIVATE|PUBLIC|INTERFACE> lib...)
# target_link_libraries for the executables outside the library folders
# (fuzzers, benchmarks): the suite's own libraries named are declared for
# pallix_check_deps, so a misspelt one stops the configuration instead of
# dropping the program or its test.
function(pallix_link_libraries target scope)
  pallix_declare_deps(${target} ${ARGN})
  target_link_libraries(${target} ${scope} ${ARGN})
endfunction()

# pallix_library(<name> [FORMS] [DEPS dep...])
# Builds the static library pallix_<name> from the *.cpp of the current folder
# (or of forms/ with FORMS, giving pallix_<name>_forms). Files named *Main.cpp
# hold program entries and stay out of the library.
function(pallix_library name)
  cmake_parse_arguments(PL "FORMS" "" "DEPS" ${ARGN})
  if(PL_FORMS)
    set(target pallix_${name}_forms)
    set(dir ${CMAKE_CURRENT_SOURCE_DIR}/forms)
  else()
    set(target pallix_${name})
    set(dir ${CMAKE_CURRENT_SOURCE_DIR})
  endif()
  file(GLOB sources CONFIGURE_DEPENDS ${dir}/*.cpp)
  list(FILTER sources EXCLUDE REGEX "Main\\.cpp$")
  pallix_declare_deps(${target} ${PL_DEPS})
  if(NOT sources)
    add_library(${target} INTERFACE)
    target_include_directories(${target} INTERFACE ${PROJECT_SOURCE_DIR})
    target_link_libraries(${target} INTERFACE ${PL_DEPS})
    return()
  endif()
  file(GLOB headers CONFIGURE_DEPENDS ${dir}/*.h)
  add_library(${target} STATIC ${sources} ${headers})
  target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR})
  target_compile_options(${target} PRIVATE ${PALLIX_WARNINGS})
  target_link_libraries(${target} PUBLIC ${PL_DEPS})
endfunction()

# pallix_program(<name> <source> [GUI] [DEST POSInterface|YRQ] [DEPS dep...])
function(pallix_program name source)
  cmake_parse_arguments(PP "GUI" "DEST" "DEPS" ${ARGN})
  pallix_declare_deps(${name} ${PP_DEPS})
  add_executable(${name} ${source})
  target_compile_options(${name} PRIVATE ${PALLIX_WARNINGS})
  target_link_libraries(${name} PRIVATE ${PP_DEPS})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/bin)
  # The target `programs` builds every program (see the top CMakeLists.txt).
  set_property(GLOBAL APPEND PROPERTY PALLIX_PROGRAMS ${name})
  if(PP_DEST STREQUAL "YRQ")
    install(TARGETS ${name} RUNTIME DESTINATION "YRQ Pallix")
  elseif(PP_DEST)
    install(TARGETS ${name} RUNTIME DESTINATION ${PP_DEST})
  endif()
endfunction()

# pallix_tests(<folder> [QT] [LIBS lib...])
# One test program tests_<folder> from tests/<folder>/*.cpp. QT gives it a
# main that creates the application object on the offscreen platform.
function(pallix_tests folder)
  cmake_parse_arguments(PT "QT" "" "LIBS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${folder}/*.cpp)
  set(target tests_${folder})
  add_executable(${target} ${sources})
  target_compile_options(${target} PRIVATE ${PALLIX_WARNINGS})
  target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR})
  if(PT_QT)
    target_link_libraries(${target} PRIVATE ${PT_LIBS} pallix_test_main_qt GTest::gmock)
  else()
    target_link_libraries(${target} PRIVATE ${PT_LIBS} pallix_test_main GTest::gmock)
  endif()
  # Tests start the suite's programs and tools: build them first.
  get_property(programs GLOBAL PROPERTY PALLIX_PROGRAMS)
  add_dependencies(${target} ${programs})
  target_compile_definitions(${target} PRIVATE
    PALLIX_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
    PALLIX_TEST_DATA_DIR="${PROJECT_SOURCE_DIR}/tests/data"
    PALLIX_BIN_DIR="${PROJECT_BINARY_DIR}/bin")
  gtest_discover_tests(${target}
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 60
    PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen;PALLIX_TESTING=1" TIMEOUT 300)
endfunction()

# pallix_test_suites(FOLDERS folder... [ALSO folder...] [DIR tests-folder])
# One suite tests_<folder> per named folder of the tests folder (default: the
# current source folder), linking pallix_<folder> and, where <folder> has
# forms, pallix_<folder>_forms (the suite then runs with Qt; without the GUI
# it is left out on purpose). The list is as strict as the programs': a named
# folder without test sources, or a test folder with sources that neither
# FOLDERS nor ALSO (folders built by other rules) names, stops the
# configuration, and the suites' libraries are checked by pallix_check_deps.
function(pallix_test_suites)
  cmake_parse_arguments(TS "" "DIR" "FOLDERS;ALSO" ${ARGN})
  if(NOT TS_DIR)
    set(TS_DIR ${CMAKE_CURRENT_SOURCE_DIR})
  endif()
  set(problems "")
  foreach(folder ${TS_FOLDERS})
    file(GLOB sources ${TS_DIR}/${folder}/*.cpp)
    if(NOT sources)
      string(APPEND problems "\n  the suite ${folder} has no test sources in ${TS_DIR}/${folder}")
    endif()
  endforeach()
  file(GLOB entries LIST_DIRECTORIES true ${TS_DIR}/*)
  foreach(entry ${entries})
    get_filename_component(folder ${entry} NAME)
    file(GLOB sources ${entry}/*.cpp)
    if(IS_DIRECTORY ${entry} AND sources AND NOT folder IN_LIST TS_FOLDERS AND NOT folder IN_LIST TS_ALSO)
      string(APPEND problems "\n  ${TS_DIR}/${folder} holds test sources that no list of suites names")
    endif()
  endforeach()
  if(problems)
    message(FATAL_ERROR "Test suites:${problems}")
  endif()
  foreach(folder ${TS_FOLDERS})
    set(libs pallix_${folder})
    set(qt "")
    if(EXISTS ${PROJECT_SOURCE_DIR}/${folder}/forms)
      list(APPEND libs pallix_${folder}_forms)
      set(qt QT)
    endif()
    if(folder STREQUAL "ui" OR folder STREQUAL "pcpallix")
      set(qt QT)
    endif()
    if(qt AND NOT PALLIX_WITH_GUI)
      set_property(GLOBAL APPEND PROPERTY PALLIX_SUITES_WITHOUT_GUI tests_${folder})
      continue()
    endif()
    pallix_declare_deps(tests_${folder} ${libs})
    pallix_tests(${folder} ${qt} LIBS ${libs})
  endforeach()
endfunction()

# pallix_test_links(<suite> lib...)
# Further libraries of one suite: the suite must exist (unless it was left
# out for want of the GUI) and each library is checked by pallix_check_deps,
# so a misspelt name stops the configuration instead of the link.
function(pallix_test_links suite)
  get_property(without_gui GLOBAL PROPERTY PALLIX_SUITES_WITHOUT_GUI)
  if(suite IN_LIST without_gui)
    return()
  endif()
  if(NOT TARGET ${suite})
    message(FATAL_ERROR "Test suites:\n  ${suite} is linked to ${ARGN}, but there is no such suite")
  endif()
  pallix_link_libraries(${suite} PRIVATE ${ARGN})
endfunction()
