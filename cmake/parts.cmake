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

# The Python module gelvarn (python/): the calculation in the interpreter's
# process, on gelvarn_lib and the tools' library.  The interpreter is the
# system's /usr/bin/python3 unless Python3_EXECUTABLE names another.
if(GELVARN_PYTHON)
  if(GELVARN_SANITIZE)
    # An extension built with the sanitizers cannot be loaded into an
    # interpreter that is not: the sanitizers' runtime must come first.
    message(STATUS "a sanitizer build: the Python module is left out")
  elseif(NOT TARGET gelvarn_tools)
    message(STATUS "the tools are not built (GELVARN_TOOLS): the Python module is left out")
  else()
    if(NOT DEFINED Python3_EXECUTABLE AND EXISTS /usr/bin/python3)
      set(Python3_EXECUTABLE /usr/bin/python3)
    endif()
    # Python first: pybind11 then builds for that interpreter.
    find_package(Python3 COMPONENTS Interpreter Development.Module QUIET)
    if(Python3_FOUND)
      find_package(pybind11 CONFIG QUIET)
    endif()
    if(NOT Python3_FOUND)
      message(STATUS "Python 3 with its development files not found: the Python module is left out")
    elseif(NOT pybind11_FOUND)
      message(STATUS "pybind11 not found: the Python module is left out")
    else()
      if(GELVARN_TESTS)
        enable_testing()   # the module's tests need no GoogleTest
      endif()
      add_subdirectory(python)
    endif()
  endif()
endif()
