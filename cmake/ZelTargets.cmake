# Every folder of a component contributes its .cpp files to the component's one
# library; new files are picked up when CMake re-runs (CONFIGURE_DEPENDS). The
# libraries are shared unless ZEL_SHARED is off: well over a hundred test programs
# link them, and a static copy (with debug information) in each would take many
# gigabytes of disk.
function(zel_component_library name)
  file(GLOB_RECURSE _srcs CONFIGURE_DEPENDS
       "${CMAKE_CURRENT_SOURCE_DIR}/*.cpp" "${CMAKE_CURRENT_SOURCE_DIR}/*.c")
  if(NOT _srcs)
    set(_stub "${CMAKE_CURRENT_BINARY_DIR}/${name}_empty.cpp")
    file(WRITE "${_stub}" "// component ${name} has no sources yet\n")
    set(_srcs "${_stub}")
  endif()
  if(ZEL_SHARED)
    add_library(${name} SHARED ${_srcs})
  else()
    add_library(${name} STATIC ${_srcs})
  endif()
  target_include_directories(${name} PUBLIC "${PROJECT_SOURCE_DIR}" "${PROJECT_BINARY_DIR}/generated")
endfunction()

# Embeds every file under resources/ into the program. A resource is found by its
# type (the first folder below resources/) and its name (the file name without
# extension, upper-cased), as the platform's resource functions find them.
function(zel_embed_resources target)
  file(GLOB_RECURSE _res CONFIGURE_DEPENDS "${PROJECT_SOURCE_DIR}/resources/*")
  list(FILTER _res EXCLUDE REGEX "/README[^/]*$")
  set(_out "${PROJECT_BINARY_DIR}/generated/embedded_resources.cpp")
  add_custom_command(
    OUTPUT "${_out}"
    COMMAND ${CMAKE_COMMAND} -DOUT=${_out} -DROOT=${PROJECT_SOURCE_DIR}/resources
            -P ${PROJECT_SOURCE_DIR}/cmake/EmbedResources.cmake
    DEPENDS ${_res} ${PROJECT_SOURCE_DIR}/cmake/EmbedResources.cmake
    COMMENT "Embedding resources")
  target_sources(${target} PRIVATE "${_out}")
endfunction()
