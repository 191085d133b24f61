# The size profile: the show compiled for the smallest executable, for demo-small and for
# demo-capture-small, its headless twin that proves it renders and mixes the same. Same
# arithmetic as the ordinary build: -ffp-contract=off and no fast-math stay in force.
option(DEMO_SMALL "Build demo-small, the show packed into at most 64 KiB" ON)
if(DEMO_SANITIZE OR DEMO_TSAN OR DEMO_FUZZ OR EMSCRIPTEN OR NOT CMAKE_SYSTEM_NAME STREQUAL "Linux"
   OR NOT CMAKE_SYSTEM_PROCESSOR STREQUAL "x86_64")
  set(DEMO_SMALL OFF)  # the loader is Linux x86-64 code, and sanitizers only add size
endif()

# GCC runs the link-time optimisation in parallel jobs; other compilers in one.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  set(DEMO_SIZE_LTO -flto=auto)
else()
  set(DEMO_SIZE_LTO -flto)
endif()
set(DEMO_SIZE_COMPILE_OPTIONS
  -Os ${DEMO_SIZE_LTO}
  -fno-exceptions -fno-rtti -fno-asynchronous-unwind-tables -fno-unwind-tables
  -ffunction-sections -fdata-sections -fno-pie -fno-plt)
set(DEMO_SIZE_LINK_OPTIONS
  -Os ${DEMO_SIZE_LTO} -no-pie -s -Wl,--gc-sections -Wl,--hash-style=gnu -Wl,--build-id=none
  -Wl,-z,norelro -Wl,-z,noseparate-code)
# The plain loops in place of the wide vector ones (see base/wide_loops.h), and the show's
# player alone, without the trackers' rules that its song never sets (player/play_rules.h).
set(DEMO_SIZE_DEFINITIONS DEMO_PLAIN_LOOPS DEMO_SHOW_PLAYER)

# demo_size_profile(TARGET): compiles and links TARGET with the size profile.
function(demo_size_profile target)
  target_compile_options(${target} PRIVATE ${DEMO_SIZE_COMPILE_OPTIONS})
  target_compile_definitions(${target} PRIVATE ${DEMO_SIZE_DEFINITIONS})
  get_target_property(type ${target} TYPE)
  if(type STREQUAL "EXECUTABLE")
    target_link_options(${target} PRIVATE ${DEMO_SIZE_LINK_OPTIONS})
  endif()
endfunction()

# demo_sources_of(VAR lib...): the source files of the libraries, as absolute paths.
function(demo_sources_of var)
  set(all)
  foreach(lib ${ARGN})
    get_target_property(type ${lib} TYPE)
    if(type STREQUAL "INTERFACE_LIBRARY")
      continue()
    endif()
    get_target_property(srcs ${lib} SOURCES)
    get_target_property(dir ${lib} SOURCE_DIR)
    foreach(s ${srcs})
      if(NOT IS_ABSOLUTE ${s})
        set(s ${dir}/${s})
      endif()
      list(APPEND all ${s})
    endforeach()
  endforeach()
  set(${var} ${all} PARENT_SCOPE)
endfunction()
