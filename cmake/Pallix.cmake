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
  foreach(prog CmdLinePCPallix YRQ YRQeod YRQftp YRQFtpModem FormatMigrate kitchen_sim pallix_task)
    if(TARGET ${prog})
      add_dependencies(${target} ${prog})
    endif()
  endforeach()
  target_compile_definitions(${target} PRIVATE
    PALLIX_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
    PALLIX_TEST_DATA_DIR="${PROJECT_SOURCE_DIR}/tests/data"
    PALLIX_BIN_DIR="${PROJECT_BINARY_DIR}/bin")
  gtest_discover_tests(${target}
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 60
    PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen;PALLIX_TESTING=1" TIMEOUT 300)
endfunction()
