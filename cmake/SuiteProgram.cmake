# suite_program(NAME SOURCES... [INSTALL_FILES files...])
# A window program of the suite: the executable plus, beside it in the build and install
# folders, its master configuration file and the initialisation files that file lists.
function(suite_program name)
  cmake_parse_arguments(P "" "" "SOURCES;INSTALL_FILES;LIBRARIES" ${ARGN})
  add_executable(${name} ${P_SOURCES} ${CMAKE_SOURCE_DIR}/platform/quiet_start.cpp)
  target_link_libraries(${name} PRIVATE ${P_LIBRARIES} Qt6::Core)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bin)
  foreach(f IN LISTS P_INSTALL_FILES)
    get_filename_component(fname ${f} NAME)
    configure_file(${f} ${CMAKE_BINARY_DIR}/bin/${fname} COPYONLY)
    install(FILES ${f} DESTINATION bin)
  endforeach()
  install(TARGETS ${name} RUNTIME DESTINATION bin)
  set_property(GLOBAL APPEND PROPERTY SUITE_PROGRAMS ${name})
endfunction()

# suite_library(NAME SOURCES...): a shared library of the suite, placed beside the programs.
function(suite_shared_library name)
  add_library(${name} SHARED ${ARGN})
  set_target_properties(${name} PROPERTIES
    LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bin
    RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bin)
  install(TARGETS ${name} LIBRARY DESTINATION bin RUNTIME DESTINATION bin)
endfunction()

# Adds every subfolder of the current source folder that has a CMakeLists.txt, except those named.
function(suite_add_subfolders)
  file(GLOB children RELATIVE ${CMAKE_CURRENT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR}/*)
  foreach(child IN LISTS children)
    if(NOT child IN_LIST ARGN AND IS_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}/${child}
       AND EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${child}/CMakeLists.txt)
      add_subdirectory(${child})
    endif()
  endforeach()
endfunction()
