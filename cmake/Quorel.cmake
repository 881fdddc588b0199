# quorel_library(NAME SOURCES src... [DEPS ...]): a static library of the
# listed sources. Includes are rooted at the repository
# (#include "platform/table/DbfFile.h"), for this library and its users.
function(quorel_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${ARG_DEPS} PRIVATE quorel_warnings)
endfunction()

# quorel_test(NAME SOURCES src... LIBS lib... [DEPENDS target...] [DEFINES def...] [ENV VAR=value...]
#             [FIXTURES name] [LOCALES locale...] [WINDOWS_ARGS arg...] [WITHOUT_QT | WITHOUT_WINDOWS]):
# a test program linked with GoogleTest and LIBS, the libraries of the layer
# it tests (which bring the layers below), whose GoogleTest cases CTest finds
# and runs (Qt on its offscreen platform, plus ENV).
# FIXTURES: the cases need that CTest fixture and hold it one at a time.
# LOCALES: every case runs once more under each locale, with LC_ALL set to it
# ("Suite.Case.es_AR" for es_AR.UTF-8).
# WITHOUT_QT, WITHOUT_WINDOWS: the program loads no Qt at all, or no Qt Gui
# or Widgets; the test LinkLayers checks it with ldd, on a program linked
# without --as-needed so that what it loads is all it is linked with.
# The Windows build runs it whole, with WINDOWS_ARGS (a --gtest_filter).
function(quorel_test name)
  cmake_parse_arguments(ARG "WITHOUT_QT;WITHOUT_WINDOWS" "FIXTURES"
    "SOURCES;LIBS;DEPENDS;DEFINES;ENV;LOCALES;WINDOWS_ARGS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} quorel_test_support quorel_warnings)
  if(ARG_DEFINES)
    target_compile_definitions(${name} PRIVATE ${ARG_DEFINES})
  endif()
  if(ARG_DEPENDS)
    add_dependencies(${name} ${ARG_DEPENDS})
  endif()
  if(WIN32)
    # The Windows build runs each program whole, once, under Wine: a Wine
    # process per test case would cost more than the tests themselves.
    add_test(NAME ${name} COMMAND ${name} ${ARG_WINDOWS_ARGS})
    set_tests_properties(${name} PROPERTIES TIMEOUT 300)
    if(ARG_ENV)
      set_tests_properties(${name} PROPERTIES ENVIRONMENT "${ARG_ENV}")
    endif()
    return()
  endif()
  if(ARG_WITHOUT_QT OR ARG_WITHOUT_WINDOWS)
    target_link_options(${name} PRIVATE LINKER:--no-as-needed)
    if(ARG_WITHOUT_QT)
      set_property(GLOBAL APPEND PROPERTY QUOREL_TESTS_WITHOUT_QT ${name})
    else()
      set_property(GLOBAL APPEND PROPERTY QUOREL_TESTS_WITHOUT_WINDOWS ${name})
    endif()
  endif()
  if(ARG_ENV)
    # GoogleTest of CMake 3.25 splits a list-valued ENVIRONMENT property into
    # separate properties; the program is started through `cmake -E env` instead.
    set_property(TARGET ${name} PROPERTY CROSSCOMPILING_EMULATOR ${CMAKE_COMMAND} -E env ${ARG_ENV})
  endif()
  set(fixture_properties)
  if(ARG_FIXTURES)
    set(fixture_properties FIXTURES_REQUIRED ${ARG_FIXTURES} RESOURCE_LOCK ${ARG_FIXTURES})
  endif()
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60
    PROPERTIES ENVIRONMENT QT_QPA_PLATFORM=offscreen TIMEOUT 300 ${fixture_properties})
  foreach(locale IN LISTS ARG_LOCALES)
    # LC_ALL as a modification of its own: ENVIRONMENT holds one variable here.
    string(REGEX REPLACE "[.@].*" "" suffix "${locale}")
    gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 TEST_SUFFIX ".${suffix}" TEST_LIST ${name}_${suffix}_TESTS
      PROPERTIES ENVIRONMENT QT_QPA_PLATFORM=offscreen ENVIRONMENT_MODIFICATION LC_ALL=set:${locale}
                 TIMEOUT 300 ${fixture_properties})
  endforeach()
endfunction()
