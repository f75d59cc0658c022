# Tests of the built-in engine. They need no office, except the checks that
# open outputs in LibreOffice, which the sanitizer build leaves out.
find_package(libzip REQUIRED)
find_package(pugixml REQUIRED)
file(GLOB BUILTIN_TEST_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/*.cpp)
add_executable(vellumark_builtin_tests ${BUILTIN_TEST_SOURCES})
target_link_libraries(vellumark_builtin_tests PRIVATE libzip::zip pugixml::pugixml)
if(NOT VELLUMARK_SANITIZE)
  target_compile_definitions(vellumark_builtin_tests PRIVATE VELLUMARK_LIBREOFFICE_CHECKS)
endif()
vellumark_test_program(vellumark_builtin_tests builtin 900)

# Kills batches of saves and checks what they leave; the test runs it briefly,
# bench/kill-saves runs it in full.
add_executable(vellumark_save_kill_check ${CMAKE_CURRENT_LIST_DIR}/kill/SaveKillCheck.cpp)
target_link_libraries(vellumark_save_kill_check PRIVATE vellumark_engines vellumark_sources libzip::zip)
vellumark_warnings(vellumark_save_kill_check)
add_dependencies(vellumark_builtin_tests vellumark_save_kill_check)
target_compile_definitions(vellumark_builtin_tests PRIVATE
  VELLUMARK_SAVE_KILL_CHECK="$<TARGET_FILE:vellumark_save_kill_check>")
