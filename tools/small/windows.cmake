# The Windows side of the small build (MinGW-w64): the loader, the show compiled for size
# and packed behind it as hollowtide-64k.exe, and the small programs the loader's tests
# pack the same way (in test/ of the output folder).

# The packing tool runs on the build machine, compiled by the machine's own compiler.
set(pack_tool ${CMAKE_BINARY_DIR}/host/demo-pack)
add_custom_command(OUTPUT ${pack_tool}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/host
  COMMAND ${DEMO_HOST_CXX} -std=c++20 -O2 -I${PROJECT_SOURCE_DIR} -o ${pack_tool}
          ${CMAKE_CURRENT_SOURCE_DIR}/pack_main.cpp
  DEPENDS pack_main.cpp pack_image.h context_coder.h)
add_custom_target(demo-pack-host DEPENDS ${pack_tool})

# The loader: freestanding, no C library, KERNEL32 only, at a fixed base of its own (no
# relocations) away from the programs' usual one, so that they can sit at theirs. Its
# constants share the code's section, and its sections are aligned to 16 bytes in the file
# and in memory alike (the format's mode for alignments below a page; 160 bytes less than
# 512-byte file alignment).
add_library(demo-win-loader-code OBJECT win_loader.cpp)
target_include_directories(demo-win-loader-code PRIVATE ${PROJECT_SOURCE_DIR})
target_compile_options(demo-win-loader-code PRIVATE -Os -ffreestanding -fno-exceptions -fno-rtti
  -fno-asynchronous-unwind-tables -fno-unwind-tables -fno-stack-protector
  -ffunction-sections -fdata-sections -fno-tree-loop-distribute-patterns -fno-ident)
set(loader_object ${CMAKE_CURRENT_BINARY_DIR}/win_loader_merged.obj)
add_custom_command(OUTPUT ${loader_object}
  COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/merge_read_only.sh ${CMAKE_OBJDUMP} ${CMAKE_OBJCOPY}
          $<TARGET_OBJECTS:demo-win-loader-code> ${loader_object}
  DEPENDS demo-win-loader-code $<TARGET_OBJECTS:demo-win-loader-code> merge_read_only.sh)
add_executable(demo-win-loader ${loader_object})
set_target_properties(demo-win-loader PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
                      LINKER_LANGUAGE CXX)
set(DEMO_WIN_LOADER_BASE 0x400000)
target_link_options(demo-win-loader PRIVATE -nostdlib -s -Wl,--gc-sections -Wl,-e,LoaderStart
  -Wl,--disable-dynamicbase -Wl,--disable-reloc-section -Wl,--image-base=${DEMO_WIN_LOADER_BASE}
  -Wl,--file-alignment=16 -Wl,--section-alignment=16)
target_link_libraries(demo-win-loader PRIVATE kernel32)

# demo_pack_windows(TARGET IMAGE_TARGET OUT): OUT is IMAGE_TARGET's program packed behind
# the loader.
function(demo_pack_windows target image out)
  add_custom_command(OUTPUT ${out}
    COMMAND ${pack_tool} --windows $<TARGET_FILE:demo-win-loader> $<TARGET_FILE:${image}> ${out}
    DEPENDS ${pack_tool} demo-win-loader ${image}
    COMMENT "Packing ${image}")
  add_custom_target(${target} ALL DEPENDS ${out})
  add_dependencies(${target} demo-pack-host)
endfunction()

# The loader's test program, once at the usual base and once at the loader's own, where
# it has to be relocated.
set(test_dir ${DEMO_WINDOWS_DIR}/test)
foreach(variant probe probe-low)
  add_executable(win-${variant}-image ${PROJECT_SOURCE_DIR}/tests/small/win_probe.cpp)
  set_target_properties(win-${variant}-image PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
  target_link_options(win-${variant}-image PRIVATE -s)
  demo_pack_windows(win-${variant} win-${variant}-image ${test_dir}/${variant}-packed.exe)
endforeach()
target_link_options(win-probe-low-image PRIVATE -Wl,--image-base=${DEMO_WIN_LOADER_BASE})
add_custom_command(TARGET win-probe-image POST_BUILD
  COMMAND ${CMAKE_COMMAND} -E copy $<TARGET_FILE:win-probe-image> ${test_dir}/probe.exe)

# A large program of the project's own packed the same way: the headless frame digest tool,
# its symbols stripped.
add_custom_command(OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/frame-digest-stripped.exe
  COMMAND ${CMAKE_STRIP} -s -o ${CMAKE_CURRENT_BINARY_DIR}/frame-digest-stripped.exe
          $<TARGET_FILE:demo-frame-digest>
  DEPENDS demo-frame-digest)
add_custom_target(win-frame-digest-stripped DEPENDS ${CMAKE_CURRENT_BINARY_DIR}/frame-digest-stripped.exe)
set(out ${test_dir}/frame-digest-packed.exe)
add_custom_command(OUTPUT ${out}
  COMMAND ${pack_tool} --windows $<TARGET_FILE:demo-win-loader>
          ${CMAKE_CURRENT_BINARY_DIR}/frame-digest-stripped.exe ${out}
  DEPENDS ${pack_tool} demo-win-loader ${CMAKE_CURRENT_BINARY_DIR}/frame-digest-stripped.exe
  COMMENT "Packing demo-frame-digest")
add_custom_target(win-frame-digest-packed ALL DEPENDS ${out})
add_dependencies(win-frame-digest-packed demo-pack-host win-frame-digest-stripped)

# The show in the size profile on the Win32 backend, started by an entry of its own (no C
# runtime start-up code, so nothing may need the run-time fix-ups of auto-imported data:
# the link fails instead), its C functions from msvcrt.dll, square roots by the
# instruction (-fno-math-errno: the same results, no library call). It sits at its own
# base, free behind the loader: no relocations. hollowtide-64k-frames.exe: the frame-test
# build of the show (its clock steps a frame at a time) compiled and packed the same way,
# on the C runtime's start-up code for its command line.
if(TARGET demo_platform_win32)
  demo_sources_of(show_sources ${DEMO_ALL_LIBS} demo_platform_win32)
  set(frames_source ${PROJECT_SOURCE_DIR}/tests/windows/held_frames.cpp)
  set(variants hollowtide-64k)
  if(EXISTS ${frames_source})
    list(APPEND variants hollowtide-64k-frames)
  endif()
  foreach(variant ${variants})
    if(variant STREQUAL hollowtide-64k)
      add_executable(${variant}-image ${show_sources} ${PROJECT_SOURCE_DIR}/app/small/win_start.cpp)
      target_link_options(${variant}-image PRIVATE -nostartfiles -Wl,-e,SmallStart
        -Wl,--disable-runtime-pseudo-reloc -Wl,--disable-dynamicbase -Wl,--disable-reloc-section)
    else()
      set(sources ${show_sources})
      list(FILTER sources EXCLUDE REGEX "/platform/win32/ticks\\.cpp$")  # the clock is its own
      add_executable(${variant}-image ${sources} ${frames_source}
                     ${PROJECT_SOURCE_DIR}/app/small/win_start.cpp)
      target_link_options(${variant}-image PRIVATE -mwindows)
    endif()
    set_target_properties(${variant}-image PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
    target_include_directories(${variant}-image PRIVATE ${PROJECT_SOURCE_DIR})
    add_dependencies(${variant}-image demo_data)  # the generated data source
    # Function-local statics are first reached on the main thread only: no guards.
    target_compile_options(${variant}-image PRIVATE ${DEMO_SIZE_COMPILE_OPTIONS} -fno-threadsafe-statics -fno-math-errno)
    target_compile_definitions(${variant}-image PRIVATE ${DEMO_SIZE_DEFINITIONS} __USE_MINGW_ANSI_STDIO=0)
    target_link_options(${variant}-image PRIVATE -Os ${DEMO_SIZE_LTO} -fno-math-errno -s -Wl,--gc-sections)
    target_link_libraries(${variant}-image PRIVATE msvcrt ddraw dsound user32 kernel32)
    demo_pack_windows(${variant} ${variant}-image ${DEMO_WINDOWS_DIR}/${variant}.exe)
  endforeach()
endif()
