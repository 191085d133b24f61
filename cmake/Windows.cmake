# The Windows build (MinGW-w64, cmake/mingw-w64.cmake): the show's libraries, the
# headless tools that print the frame and sound digests and bench the show, and the module
# tools, each a static program in DEMO_WINDOWS_DIR (build/windows/).
set(DEMO_WINDOWS_DIR ${PROJECT_SOURCE_DIR}/build/windows CACHE PATH "Where the programs are written")
set(CMAKE_RUNTIME_OUTPUT_DIRECTORY ${DEMO_WINDOWS_DIR})
find_package(Threads REQUIRED)

set(DEMO_ALL_LIBS demo_app demo_timeline demo_display demo_fx demo_render demo_player demo_synth demo_data demo_platform demo_base)
foreach(dir base platform data render fx player synth display timeline song hosts app)
  add_subdirectory(${dir})
endforeach()

# bench/ without Google Benchmark, which MinGW-w64 does not have: demo-bench only.
set(benchmark_FOUND FALSE)
add_subdirectory(bench)
foreach(tool files frame-digest xm-export play small)
  add_subdirectory(tools/${tool})
endforeach()
