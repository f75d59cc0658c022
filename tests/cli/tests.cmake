# Unit tests of the command line's parts (no engine: a recording one stands in),
# and runs of the executable itself on made files and the corpus.
add_library(vellumark_cli_testsupport STATIC
  ${CMAKE_CURRENT_LIST_DIR}/CliTestMain.cpp
  ${CMAKE_CURRENT_LIST_DIR}/FakeEngine.cpp
  ${CMAKE_CURRENT_LIST_DIR}/HandmadeSheet.cpp)
target_include_directories(vellumark_cli_testsupport PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(vellumark_cli_testsupport PUBLIC vellumark_cli vellumark_sources vellumark_testfiles GTest::gtest
                      GTest::gmock)
target_compile_definitions(vellumark_cli_testsupport PUBLIC
  VELLUMARK_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
  VELLUMARK_CORPUS_DIR="${PROJECT_SOURCE_DIR}/../shared/corpus")
vellumark_warnings(vellumark_cli_testsupport)

file(GLOB CLI_UNIT_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/unit/*.cpp)
add_executable(vellumark_cli_tests ${CLI_UNIT_SOURCES})
target_link_libraries(vellumark_cli_tests PRIVATE vellumark_cli_testsupport)
vellumark_warnings(vellumark_cli_tests)
gtest_discover_tests(vellumark_cli_tests DISCOVERY_TIMEOUT 60 PROPERTIES LABELS unit TIMEOUT 120)

if(TARGET vellumark-cli)
  file(GLOB CLI_RUN_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/run/*.cpp)
  add_executable(vellumark_cli_run_tests ${CLI_RUN_SOURCES})
  target_link_libraries(vellumark_cli_run_tests PRIVATE vellumark_cli_testsupport)
  target_compile_definitions(vellumark_cli_run_tests PRIVATE
    VELLUMARK_CLI="$<TARGET_FILE:vellumark-cli>"
    VELLUMARK_CLI_MANPAGE="${VELLUMARK_CLI_MANPAGE}"
    VELLUMARK_VERSION_TEXT="${PROJECT_VERSION}")
  vellumark_warnings(vellumark_cli_run_tests)
  add_dependencies(vellumark_cli_run_tests vellumark-cli vellumark-cli-man)
  gtest_discover_tests(vellumark_cli_run_tests DISCOVERY_TIMEOUT 60 PROPERTIES LABELS "cli" TIMEOUT 600)
endif()
