# Shared build helpers.

# tvn_known_layers(<folder>... EXTRA <target>...): the library names our
# layers may have, kept for tvn_library. Each folder (platform/win, db, ...)
# may give tvn_<last part of the folder> and its _print, _run and _ui targets; EXTRA
# names the layers' further targets.
function(tvn_known_layers)
  cmake_parse_arguments(ARG "" "" "EXTRA" ${ARGN})
  set(known ${ARG_EXTRA})
  foreach(folder IN LISTS ARG_UNPARSED_ARGUMENTS)
    get_filename_component(base ${folder} NAME)
    list(APPEND known tvn_${base} tvn_${base}_print tvn_${base}_run tvn_${base}_ui)
  endforeach()
  set_property(GLOBAL PROPERTY TVN_KNOWN_TARGETS ${known})
endfunction()

# Fails the configure step when `user` links a library of ours that has no
# target and is not a known layer target (a misspelt name would otherwise
# surface only as a link error, or not at all).
function(_tvn_check_known user lib)
  get_property(known GLOBAL PROPERTY TVN_KNOWN_TARGETS)
  if(NOT lib IN_LIST known)
    message(FATAL_ERROR "${user} links ${lib}, which is not a library of any layer")
  endif()
endfunction()

# tvn_library(name SOURCES ... LIBS ...): a static library of one layer.
function(tvn_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR})
  # A layer of ours that has no sources yet has no target: skip it.
  set(libs "")
  foreach(lib IN LISTS ARG_LIBS)
    if(lib MATCHES "^tvn_" AND NOT TARGET ${lib})
      _tvn_check_known(${name} ${lib})
      continue()
    endif()
    list(APPEND libs ${lib})
  endforeach()
  target_link_libraries(${name} PUBLIC ${libs})
endfunction()

# tvn_forbid_widgets(target): fails the configure step when the target links
# Qt Widgets, directly or through any library it links. The page designs and
# their tests draw with Qt Gui only.
function(tvn_forbid_widgets target)
  set(todo ${target})
  set(seen "")
  while(todo)
    list(POP_FRONT todo t)
    if(t IN_LIST seen)
      continue()
    endif()
    list(APPEND seen ${t})
    get_target_property(imported ${t} IMPORTED)
    if(imported)
      get_target_property(deps ${t} INTERFACE_LINK_LIBRARIES)
    else()
      get_target_property(deps ${t} LINK_LIBRARIES)
    endif()
    foreach(dep IN LISTS deps)
      string(REGEX REPLACE "^\\$<LINK_ONLY:(.*)>$" "\\1" dep "${dep}")
      if(dep MATCHES "^Qt6?::Widgets$")
        message(FATAL_ERROR "${target} must not link Qt Widgets; ${t} links it")
      endif()
      if(NOT dep MATCHES "\\$<" AND TARGET ${dep})
        list(APPEND todo ${dep})
      endif()
    endforeach()
  endwhile()
endfunction()

# Test code is mostly assertions and runs briefly; compiled with -O2 it took
# most of a clean build's time, so a release build compiles it without
# optimisation (the code under test keeps its -O2 or -O1). In the sanitizer
# build (configuration Asan) all code is at -O0 (CMakePresets.json): a test
# unity batch took 83 s of CPU at -O1 with the sanitizers and 33 s at -O0,
# still instrumented.
function(tvn_test_optimisation target)
  target_compile_options(${target} PRIVATE $<$<CONFIG:Release,Asan>:-O0>)
endfunction()

# tvn_automoc_where_needed(dir): below the folder dir (the tests, the
# benchmarks), moc runs on a target only when one of its sources declares a
# class for it (Q_OBJECT, Q_GADGET, Q_NAMESPACE). Almost none does, and the
# moc step of a program with its empty compilation took about 1.5 s each.
function(tvn_automoc_where_needed dir)
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  foreach(target IN LISTS targets)
    get_target_property(type ${target} TYPE)
    if(NOT type MATCHES "^(EXECUTABLE|STATIC_LIBRARY)$")
      continue()
    endif()
    get_target_property(sources ${target} SOURCES)
    get_target_property(base ${target} SOURCE_DIR)
    set(needed OFF)
    foreach(src IN LISTS sources)
      if(NOT IS_ABSOLUTE ${src})
        set(src ${base}/${src})
      endif()
      if(EXISTS ${src})
        file(STRINGS ${src} hits REGEX "Q_OBJECT|Q_GADGET|Q_NAMESPACE")
        if(hits)
          set(needed ON)
          break()
        endif()
      endif()
    endforeach()
    if(NOT needed)
      set_target_properties(${target} PROPERTIES AUTOMOC OFF)
    endif()
  endforeach()
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(sub IN LISTS subdirs)
    tvn_automoc_where_needed(${sub})
  endforeach()
endfunction()

# Fails the configure step when `user` links a library of ours that has no
# target: a program cannot leave out a library it names.
function(_tvn_check_targets user)
  foreach(lib IN LISTS ARGN)
    if(lib MATCHES "^tvn_" AND NOT TARGET ${lib})
      message(FATAL_ERROR "${user} links ${lib}, which has no target")
    endif()
  endforeach()
endfunction()

# tvn_test(name [GUI|PRINT] SOURCES ... LIBS ...): one GoogleTest program; its
# tests are listed when ctest runs, not at build time. GUI tests get a
# QApplication and run offscreen; PRINT tests (page designs, PDF) get a
# QGuiApplication and must not link Qt Widgets; the others get a
# QCoreApplication.
function(tvn_test name)
  cmake_parse_arguments(ARG "GUI;PRINT" "" "SOURCES;LIBS" ${ARGN})
  _tvn_check_targets(${name} ${ARG_LIBS})
  add_executable(${name} ${ARG_SOURCES})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  if(ARG_GUI)
    set(main tvn_test_main_gui)
  elseif(ARG_PRINT)
    set(main tvn_test_main_print)
  else()
    set(main tvn_test_main)
  endif()
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gmock ${main})
  # The printers of failing comparisons, the same in every file of every test.
  target_compile_options(${name} PRIVATE -include ${CMAKE_SOURCE_DIR}/tests/support/Printers.h)
  tvn_test_optimisation(${name})
  # A test file's fixtures and constants are named for its own cases, so the
  # test programs keep batches of eight.
  set_target_properties(${name} PROPERTIES UNITY_BUILD_BATCH_SIZE 8)
  if(ARG_PRINT)
    tvn_forbid_widgets(${name})
  endif()
  # The folder under tests/ names the program's group: its tests carry it as
  # their label (ctest -L claims) and tvn_tests_<folder> builds the group's
  # programs, so that one folder can be built and run alone (CI runs the
  # sanitizer build so).
  file(RELATIVE_PATH rel ${CMAKE_SOURCE_DIR}/tests ${CMAKE_CURRENT_SOURCE_DIR})
  string(REGEX REPLACE "/.*" "" folder "${rel}")
  if(NOT TARGET tvn_tests_${folder})
    add_custom_target(tvn_tests_${folder})
  endif()
  add_dependencies(tvn_tests_${folder} ${name})
  # The test list is read when ctest starts; a loaded machine or the
  # sanitizer build can take more than the default 5 s to print it.
  # A parameterized test keeps googletest's own name (Parts/Suite.Test/Name,
  # the name --gtest_filter takes) rather than one with its printed value,
  # which may hold blanks: tests/ctest-costs.txt names a test by a word
  # without blanks, and the longest tests are parameterized.
  gtest_discover_tests(${name}
    NO_PRETTY_VALUES
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 120
    PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen;TZ=Asia/Tokyo;LC_ALL=C.UTF-8" LABELS ${folder}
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

# tvn_layer(<name> [CORE_LIBS ...] [PRINT_LIBS ...] [RUN_LIBS ...] [UI_LIBS ...]
#           [EXCLUDE file...])
# One folder of code, split by what it links so that the linker keeps the
# layers apart. Files beginning with "frm" or "Form", or ending in "Widget.cpp"
# or "Ui.cpp", are screens and widgets (target tvn_<name>_ui, Qt Widgets);
# files beginning with "rpt" or "acr", or ending in "Print.cpp", are page
# designs and print helpers, which read their rows and draw pages and write
# nothing (tvn_<name>_print, Qt Gui, never Widgets); files ending in
# "PageRun.cpp" are runs that drive page designs and write what the print
# changes (report states, issue dates, work copies) on a session they open
# and commit (tvn_<name>_run, Qt Gui, never Widgets, above the folder's logic
# and page designs); every other .cpp is the plain logic (tvn_<name>, Qt Core),
# the runs that draw no page (*Run.cpp) among it. A target exists only when it
# has files.
function(tvn_layer name)
  cmake_parse_arguments(ARG "" "" "CORE_LIBS;PRINT_LIBS;RUN_LIBS;UI_LIBS;EXCLUDE" ${ARGN})
  file(GLOB all CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  foreach(f IN LISTS ARG_EXCLUDE)
    list(REMOVE_ITEM all ${CMAKE_CURRENT_SOURCE_DIR}/${f})
  endforeach()
  set(core "")
  set(print "")
  set(run "")
  set(ui "")
  foreach(f IN LISTS all)
    get_filename_component(base ${f} NAME)
    if(base MATCHES "^(frm|Form)" OR base MATCHES "(Widget|Ui)\\.cpp$")
      list(APPEND ui ${f})
    elseif(base MATCHES "^(rpt|acr)" OR base MATCHES "Print\\.cpp$")
      list(APPEND print ${f})
    elseif(base MATCHES "PageRun\\.cpp$")
      list(APPEND run ${f})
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
    tvn_forbid_widgets(tvn_${name}_print)
    list(APPEND below tvn_${name}_print)
  endif()
  if(run)
    tvn_library(tvn_${name}_run SOURCES ${run} LIBS Qt6::Gui ${below} ${ARG_PRINT_LIBS} ${ARG_RUN_LIBS})
    tvn_forbid_widgets(tvn_${name}_run)
    list(APPEND below tvn_${name}_run)
  endif()
  if(ui)
    tvn_library(tvn_${name}_ui SOURCES ${ui} LIBS Qt6::Widgets ${below} ${ARG_UI_LIBS})
  endif()
endfunction()

# tvn_benchmark(name [OWN_MAIN|GUI] SOURCES ... LIBS ... [SMALL arg...]): a
# timing program, built with -DTVN_BUILD_BENCHMARKS=ON (on with the tests) and
# timed by hand. A program with OWN_MAIN brings its main(); the others get a
# shared one: bench/bench_main.cpp (a QCoreApplication), or with GUI
# bench/bench_main_gui.cpp (a QApplication, offscreen by default).
# With the tests, ctest runs it once in its small mode (bench/BenchMode.h:
# TVN_BENCH_SMALL in the environment, and the arguments after SMALL), as the
# test bench.<name> with the label "bench": it must end with status 0, and a
# benchmark with a bare program checks there that the two agree. Nothing
# there is timed. BARE marks a benchmark's bare program, which that
# benchmark runs: it has no test of its own.
function(tvn_benchmark name)
  cmake_parse_arguments(ARG "OWN_MAIN;GUI;BARE" "" "SOURCES;LIBS;SMALL" ${ARGN})
  _tvn_check_targets(${name} ${ARG_LIBS})
  add_executable(${name} ${ARG_SOURCES})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} benchmark::benchmark)
  if(ARG_GUI)
    if(NOT TARGET tvn_bench_main_gui)
      add_library(tvn_bench_main_gui STATIC ${CMAKE_SOURCE_DIR}/bench/bench_main_gui.cpp)
      target_include_directories(tvn_bench_main_gui PRIVATE ${CMAKE_SOURCE_DIR})
      target_link_libraries(tvn_bench_main_gui PUBLIC Qt6::Widgets benchmark::benchmark)
    endif()
    target_link_libraries(${name} PRIVATE tvn_bench_main_gui)
  elseif(NOT ARG_OWN_MAIN)
    if(NOT TARGET tvn_bench_main)
      add_library(tvn_bench_main STATIC ${CMAKE_SOURCE_DIR}/bench/bench_main.cpp)
      target_include_directories(tvn_bench_main PRIVATE ${CMAKE_SOURCE_DIR})
      target_link_libraries(tvn_bench_main PUBLIC Qt6::Core benchmark::benchmark)
    endif()
    target_link_libraries(${name} PRIVATE tvn_bench_main)
  endif()
  if(NOT ARG_BARE)
    tvn_benchmark_small(bench.${name} ${name} ${ARG_SMALL})
  endif()
endfunction()

# tvn_benchmark_small(test program [arg...]): with the tests, the test `test`
# runs the benchmark program once in its small mode with the arguments given
# (label "bench").
function(tvn_benchmark_small test program)
  if(TVN_BUILD_TESTS)
    add_test(NAME ${test} COMMAND ${program} ${ARGN})
    set_tests_properties(${test} PROPERTIES LABELS bench
      ENVIRONMENT "TVN_BENCH_SMALL=1;QT_QPA_PLATFORM=offscreen;TZ=Asia/Tokyo;LC_ALL=C.UTF-8"
      WORKING_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
  endif()
endfunction()
