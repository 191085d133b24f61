# demo_add_library(NAME [DEPS lib...]): a static library of every .cpp in the current
# folder except main.cpp; an interface library while the folder has no source yet.
function(demo_add_library name)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  list(FILTER srcs EXCLUDE REGEX "/main\\.cpp$")
  if(srcs)
    add_library(${name} STATIC ${srcs})
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
    if(ARG_DEPS)
      target_link_libraries(${name} PUBLIC ${ARG_DEPS})
    endif()
  else()
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${PROJECT_SOURCE_DIR})
    if(ARG_DEPS)
      target_link_libraries(${name} INTERFACE ${ARG_DEPS})
    endif()
  endif()
endfunction()

# demo_link_show(TARGET BACKEND): links every subsystem library (in any order, the
# linker rescans the group) and one platform backend (demo_platform_sdl or _headless).
function(demo_link_show target backend)
  target_link_libraries(${target} PRIVATE
    "$<LINK_GROUP:RESCAN,${DEMO_ALL_LIBS},${backend}>" Threads::Threads)
  target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR})
endfunction()
