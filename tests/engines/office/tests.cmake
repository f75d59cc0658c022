# Tests of the office engine and of the batch run against the real office.
# They start offices, so they take turns (one lock) and stay out of the
# sanitizer build.
find_package(libzip REQUIRED)
find_package(pugixml REQUIRED)
file(GLOB UNO_TEST_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/*.cpp)
add_executable(vellumark_office_tests ${UNO_TEST_SOURCES})
target_link_libraries(vellumark_office_tests PRIVATE libzip::zip pugixml::pugixml)
target_compile_definitions(vellumark_office_tests PRIVATE
  VELLUMARK_UNO_TEST_PROFILES="${CMAKE_BINARY_DIR}/office-test-profiles"
  VELLUMARK_PROGRAM="$<TARGET_FILE:vellumark>")
add_dependencies(vellumark_office_tests vellumark)
vellumark_test_program(vellumark_office_tests office 300 RESOURCE_LOCK office)
