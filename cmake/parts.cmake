# What is built beside the program, each part when its option is on
# (cmake/options.cmake) and, for the tests and the benchmarks, when its
# dependency is found.  The tests come first: the tools' tests are made in
# tools/ when GoogleTest has been found here.
if(GELVARN_TESTS)
  find_package(GTest QUIET)
  if(GTest_FOUND)
    enable_testing()
    add_subdirectory(tests)
    add_subdirectory(thermo)   # the data files regenerated and checked
  else()
    message(STATUS "GoogleTest not found: the tests are left out")
  endif()
endif()

if(GELVARN_BENCH)
  find_package(benchmark QUIET)
  if(benchmark_FOUND)
    add_subdirectory(bench)
  else()
    message(STATUS "Google Benchmark not found: the benchmarks are left out")
  endif()
endif()

if(GELVARN_FUZZ)
  add_subdirectory(fuzz)
endif()

# Companion programs beside gelvarn (tables, splitting of decks, plots).
if(GELVARN_TOOLS AND EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/tools/CMakeLists.txt)
  add_subdirectory(tools)
endif()
