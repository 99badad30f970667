# The windows of the detector-map program (library pelmora_window, tested without the program)
# and the program pelmora with its configuration file and parameter file.
add_library(pelmora_window STATIC
  ${CMAKE_CURRENT_SOURCE_DIR}/map_drawing.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/pelmora1.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/pelmora3.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/pelmora_lecfic.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/pelmora_orc.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/pelmora_sauve.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/pelmora_tdv.cpp)
target_include_directories(pelmora_window PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/..)
target_link_libraries(pelmora_window PUBLIC pelmora_core lomvard_frontend platform Qt6::Widgets Qt6::PrintSupport)

suite_program(pelmora
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/main.cpp
  INSTALL_FILES ${CMAKE_CURRENT_SOURCE_DIR}/pelmora.cnf ${CMAKE_CURRENT_SOURCE_DIR}/pelmora.par
  LIBRARIES pelmora_window)
