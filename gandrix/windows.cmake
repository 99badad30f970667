# The plot viewer's windows (library gandrix_windows, tested without the program) and the
# program gandrix with its configuration file and initialisation files.
find_package(Qt6 REQUIRED COMPONENTS Network)
add_library(gandrix_windows STATIC
  ${CMAKE_CURRENT_SOURCE_DIR}/form1.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/form2.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/form5.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/plotting.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/instance.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/viewer_rules.cpp)
target_include_directories(gandrix_windows PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/..)
target_link_libraries(gandrix_windows PUBLIC gandrix_core lomvard_frontend platform common common_link Qt6::Widgets Qt6::Network)

suite_program(gandrix
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/main.cpp
  INSTALL_FILES ${CMAKE_CURRENT_SOURCE_DIR}/gandrix.cnf ${CMAKE_CURRENT_SOURCE_DIR}/gandri.par ${CMAKE_CURRENT_SOURCE_DIR}/gandra.par
                ${CMAKE_CURRENT_SOURCE_DIR}/refconfig.par
  LIBRARIES gandrix_windows gandrix_viewer_link gandrix_viewer_attach)
