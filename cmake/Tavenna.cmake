# Shared build helpers.

# Precompiled headers shared by most targets: the standard library and Qt Core.
set(TVN_PCH_HEADERS
  <algorithm> <cstdint> <functional> <map> <memory> <optional> <string>
  <variant> <vector> <QString> <QStringList> <QByteArray> <QDate> <QDateTime>
  <QVariant> <QList> <QHash>)

function(tvn_pch target)
  target_precompile_headers(${target} PRIVATE ${TVN_PCH_HEADERS})
endfunction()

# tvn_library(name SOURCES ... LIBS ...): a static library of one layer.
function(tvn_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${ARG_LIBS})
  tvn_pch(${name})
endfunction()

# tvn_test(name [GUI] SOURCES ... LIBS ...): one GoogleTest program; its tests
# are listed when ctest runs, not at build time. GUI tests get a QApplication
# and run offscreen; the others get a QCoreApplication.
function(tvn_test name)
  cmake_parse_arguments(ARG "GUI" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  if(ARG_GUI)
    set(main tvn_test_main_gui)
  else()
    set(main tvn_test_main)
  endif()
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gmock ${main})
  tvn_pch(${name})
  gtest_discover_tests(${name}
    DISCOVERY_MODE PRE_TEST
    PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen;TZ=Asia/Tokyo;LC_ALL=C.UTF-8"
    WORKING_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
endfunction()

# Adds every folder below dir that has a CMakeLists.txt (not descending further).
function(tvn_add_subdirectories_of dir)
  file(GLOB children LIST_DIRECTORIES true ${CMAKE_SOURCE_DIR}/${dir}/*)
  foreach(child IN LISTS children)
    if(IS_DIRECTORY ${child})
      file(RELATIVE_PATH rel ${CMAKE_SOURCE_DIR} ${child})
      if(EXISTS ${child}/CMakeLists.txt)
        add_subdirectory(${child} ${CMAKE_BINARY_DIR}/${rel})
      else()
        tvn_add_subdirectories_of(${rel})
      endif()
    endif()
  endforeach()
endfunction()
