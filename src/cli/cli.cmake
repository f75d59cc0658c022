# The command-line front end: a library with everything but main, so the tests
# can link it, the executable, and its manual page made from the --help text.
vellumark_library(vellumark_cli cli USES table plan undo engines save engine gather shell
                  PROGRAMS main.cpp ManPageMain.cpp)
# No Qt Widgets or Gui: the command line runs where there is no display.
find_package(libzip REQUIRED)
find_package(pugixml REQUIRED)
# libzip and pugixml for the properties table as a spreadsheet.
target_link_libraries(vellumark_cli PUBLIC vellumark_table vellumark_plan vellumark_undo vellumark_engines vellumark_gather
                      Qt6::Core libzip::zip pugixml::pugixml)

add_executable(vellumark-cli ${CMAKE_CURRENT_LIST_DIR}/main.cpp)
target_link_libraries(vellumark-cli PRIVATE vellumark_cli vellumark_sources)
target_compile_definitions(vellumark-cli PRIVATE VELLUMARK_VERSION="${PROJECT_VERSION}")
vellumark_warnings(vellumark-cli)

add_executable(vellumark-cli-manpage ${CMAKE_CURRENT_LIST_DIR}/ManPageMain.cpp)
target_link_libraries(vellumark-cli-manpage PRIVATE vellumark_cli vellumark_sources)
target_compile_definitions(vellumark-cli-manpage PRIVATE VELLUMARK_VERSION="${PROJECT_VERSION}")
vellumark_warnings(vellumark-cli-manpage)
set(VELLUMARK_CLI_MANPAGE ${CMAKE_CURRENT_BINARY_DIR}/vellumark-cli.1)
add_custom_command(OUTPUT ${VELLUMARK_CLI_MANPAGE}
  COMMAND vellumark-cli-manpage > ${VELLUMARK_CLI_MANPAGE}
  DEPENDS vellumark-cli-manpage
  COMMENT "Making the manual page of vellumark-cli")
add_custom_target(vellumark-cli-man ALL DEPENDS ${VELLUMARK_CLI_MANPAGE})
