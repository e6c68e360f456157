# Shared build helpers.

# tvn_library(name SOURCES ... LIBS ...): a static library of one layer.
function(tvn_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR})
  # A layer of ours that has no sources yet has no target: skip it.
  set(libs "")
  foreach(lib IN LISTS ARG_LIBS)
    if(lib MATCHES "^tvn_" AND NOT TARGET ${lib})
      continue()
    endif()
    list(APPEND libs ${lib})
  endforeach()
  target_link_libraries(${name} PUBLIC ${libs})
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

# tvn_layer(<name> [CORE_LIBS ...] [PRINT_LIBS ...] [UI_LIBS ...] [EXCLUDE file...])
# One folder of code, split by what it links so that the linker keeps the
# layers apart. Files beginning with "frm" or "Form", or ending in "Widget.cpp"
# or "Ui.cpp", are screens and widgets (target tvn_<name>_ui, Qt Widgets);
# files beginning with "rpt" or "acr", or ending in "Print.cpp", are page
# designs and print helpers (tvn_<name>_print, Qt Gui, never Widgets); every
# other .cpp is the plain logic (tvn_<name>, Qt Core). A target exists only
# when it has files.
function(tvn_layer name)
  cmake_parse_arguments(ARG "" "" "CORE_LIBS;PRINT_LIBS;UI_LIBS;EXCLUDE" ${ARGN})
  file(GLOB all CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  foreach(f IN LISTS ARG_EXCLUDE)
    list(REMOVE_ITEM all ${CMAKE_CURRENT_SOURCE_DIR}/${f})
  endforeach()
  set(core "")
  set(print "")
  set(ui "")
  foreach(f IN LISTS all)
    get_filename_component(base ${f} NAME)
    if(base MATCHES "^(frm|Form)" OR base MATCHES "(Widget|Ui)\\.cpp$")
      list(APPEND ui ${f})
    elseif(base MATCHES "^(rpt|acr)" OR base MATCHES "Print\\.cpp$")
      list(APPEND print ${f})
    else()
      list(APPEND core ${f})
    endif()
  endforeach()
  set(below "")
  if(core)
    tvn_library(tvn_${name} SOURCES ${core} LIBS Qt6::Core ${ARG_CORE_LIBS})
    set(below tvn_${name})
  endif()
  if(print)
    tvn_library(tvn_${name}_print SOURCES ${print} LIBS Qt6::Gui ${below} ${ARG_PRINT_LIBS})
    list(APPEND below tvn_${name}_print)
  endif()
  if(ui)
    tvn_library(tvn_${name}_ui SOURCES ${ui} LIBS Qt6::Widgets ${below} ${ARG_UI_LIBS})
  endif()
endfunction()

# tvn_benchmark(name SOURCES ... LIBS ...): a timing program, built only with
# -DTVN_BUILD_BENCHMARKS=ON and run by hand, never by ctest.
function(tvn_benchmark name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} benchmark::benchmark)
endfunction()
