# The browser build (Emscripten): the show's libraries on platform/web, the sound
# worklet's program (its own player on the worklet's sound device, a standalone wasm) and
# the page program, written into build/web/ as index.html, hollowtide.js and
# hollowtide.wasm. The worklet's wasm is carried inside the script, so that is all.
set(DEMO_WEB_DIR ${PROJECT_SOURCE_DIR}/build/web CACHE PATH "Where the page is written")
# WebAssembly SIMD for the vector loops (SSE2 through Emscripten's translation headers,
# GCC vectors directly); the same integer results as the native build.
add_compile_options(-msimd128 -msse2)

foreach(dir base platform data render fx player synth display timeline hosts app)
  add_subdirectory(${dir})
endforeach()

# The page's player runs in the worklet: the page keeps the player's code for its bench
# mode, but its outside is the link to the worklet (player/worker/sound_link.cpp).
get_target_property(player_srcs demo_player SOURCES)
set(stream_src ${PROJECT_SOURCE_DIR}/player/player.cpp)
list(REMOVE_ITEM player_srcs ${stream_src})
set_target_properties(demo_player PROPERTIES SOURCES "${player_srcs}")

set(web_src ${PROJECT_SOURCE_DIR}/platform/web)
set(common_link -sFILESYSTEM=0 -sALLOW_MEMORY_GROWTH=0)

# The worklet's program: no entry, no JavaScript runtime; the processor instantiates it.
add_executable(sound-worklet ${PROJECT_SOURCE_DIR}/app/web/sound_worklet.cpp ${web_src}/worklet/sound_device.cpp
               ${web_src}/worklet/thread.cpp ${PROJECT_SOURCE_DIR}/platform/sound_ring.cpp ${stream_src})
set_target_properties(sound-worklet PROPERTIES SUFFIX ".wasm" RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/worklet)
target_include_directories(sound-worklet PRIVATE ${PROJECT_SOURCE_DIR})
target_link_libraries(sound-worklet PRIVATE demo_player)
target_link_options(sound-worklet PRIVATE --no-entry -sSTANDALONE_WASM -sINITIAL_MEMORY=4MB
                    -sTOTAL_STACK=256KB ${common_link})

# The worklet's wasm as a script line of base64, read by the page.
set(sound_js ${CMAKE_BINARY_DIR}/worklet/sound_wasm.js)
add_custom_command(OUTPUT ${sound_js}
  COMMAND ${CMAKE_COMMAND} -DIN=$<TARGET_FILE:sound-worklet> -DOUT=${sound_js}
          -P ${PROJECT_SOURCE_DIR}/cmake/WebEmbed.cmake
  DEPENDS sound-worklet ${PROJECT_SOURCE_DIR}/cmake/WebEmbed.cmake)

set(page_js ${web_src}/sound_processor.js ${web_src}/page.js)
add_executable(hollowtide ${PROJECT_SOURCE_DIR}/app/web/page_main.cpp
               ${PROJECT_SOURCE_DIR}/player/worker/sound_link.cpp
               ${DEMO_HOST_SOURCES}
               ${sound_js})
set_source_files_properties(${sound_js} PROPERTIES HEADER_FILE_ONLY ON)
set_target_properties(hollowtide PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${DEMO_WEB_DIR})
target_include_directories(hollowtide PRIVATE ${PROJECT_SOURCE_DIR})
target_link_libraries(hollowtide PRIVATE
  demo_app demo_timeline demo_display demo_fx demo_render demo_player demo_synth demo_data demo_platform demo_base demo_platform_web)
target_link_options(hollowtide PRIVATE ${common_link} -sINITIAL_MEMORY=64MB -sTOTAL_STACK=1MB
  -sMODULARIZE=1 -sEXPORT_NAME=HollowtideProgram -sENVIRONMENT=web --no-entry
  -sEXPORTED_FUNCTIONS=_webStartShow,_webFrame,_webRenderAt,_webBuildModuleImage,_webModuleImageBytes,_webBench,_webPresentFrame,_webWindowEvent
  -sEXPORTED_RUNTIME_METHODS=HEAPU8
  --extern-pre-js ${sound_js}
  "SHELL:--extern-post-js ${web_src}/sound_processor.js"
  "SHELL:--extern-post-js ${web_src}/page.js")
set_property(TARGET hollowtide APPEND PROPERTY LINK_DEPENDS ${page_js} ${sound_js})
add_custom_command(TARGET hollowtide POST_BUILD
  COMMAND ${CMAKE_COMMAND} -E copy ${web_src}/index.html ${DEMO_WEB_DIR}/index.html)

# Test files built into WebAssembly and run under node (tests/web), through the shim's
# GoogleTest macros: `name` from `sources`, linked with the libraries after LIBS.
function(demo_add_node_check name)
  cmake_parse_arguments(check "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${PROJECT_SOURCE_DIR}/tests/web/node_check_main.cpp ${check_SOURCES})
  target_include_directories(${name} BEFORE PRIVATE ${PROJECT_SOURCE_DIR}/tests/web/gtest_shim ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PRIVATE ${check_LIBS})
  target_link_options(${name} PRIVATE -sENVIRONMENT=node -sSINGLE_FILE=1 -sINITIAL_MEMORY=64MB -sALLOW_MEMORY_GROWTH=1)
endfunction()

# The mixer's tests, against the same plain mixer as natively: the test file with its
# folder's support code and the MXM encoder its modules use.
file(GLOB player_test_support ${PROJECT_SOURCE_DIR}/tests/player/*.cpp)
list(FILTER player_test_support EXCLUDE REGEX "_test\\.cpp$")
demo_add_node_check(mixer-check
  SOURCES ${PROJECT_SOURCE_DIR}/tests/player/mixer_test.cpp ${player_test_support}
          ${PROJECT_SOURCE_DIR}/song/mxm_encode.cpp
  LIBS demo_player demo_platform)
# The presentation's band loops, wide against plain.
demo_add_node_check(present-check SOURCES ${PROJECT_SOURCE_DIR}/tests/display/present_band_test.cpp
  LIBS demo_display demo_platform)

# The headless digest tool under node: every frame at each display depth and the whole
# sound, on the headless backend, as natively (tests/show compares the digests).
file(GLOB headless_srcs ${PROJECT_SOURCE_DIR}/platform/headless/*.cpp)
add_executable(frame-digest-node ${PROJECT_SOURCE_DIR}/tools/frame-digest/main.cpp
               ${PROJECT_SOURCE_DIR}/tools/capture/audio_capture.cpp
               ${PROJECT_SOURCE_DIR}/hosts/show_runner.cpp ${PROJECT_SOURCE_DIR}/hosts/screen_pixels.cpp
               ${headless_srcs})
target_include_directories(frame-digest-node PRIVATE ${PROJECT_SOURCE_DIR})
target_link_libraries(frame-digest-node PRIVATE
  demo_app demo_timeline demo_display demo_fx demo_render demo_player demo_synth demo_data demo_platform demo_base)
target_link_options(frame-digest-node PRIVATE -sENVIRONMENT=node -sSINGLE_FILE=1 -sINITIAL_MEMORY=128MB
                    -sALLOW_MEMORY_GROWTH=1 -sEXIT_RUNTIME=1)
