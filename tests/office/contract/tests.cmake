# One suite against both bridges: the same corpus files and choices through
# the office and through the built-in engine, with equal results. Needs the
# UNO bridge in the build and the real office; not part of the sanitizer
# build.
get_target_property(_core_definitions vellumark_core INTERFACE_COMPILE_DEFINITIONS)
if("VELLUMARK_HAVE_UNO" IN_LIST _core_definitions AND "VELLUMARK_HAVE_BUILTIN" IN_LIST _core_definitions)
  add_executable(vellumark_contract_tests
    ${CMAKE_CURRENT_LIST_DIR}/Contract_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/../builtin/EngineCalls.cpp)
  target_link_libraries(vellumark_contract_tests PRIVATE vellumark_testsupport)
  target_compile_options(vellumark_contract_tests PRIVATE -Wall -Wextra)
  target_compile_definitions(vellumark_contract_tests PRIVATE
    VELLUMARK_CONTRACT_PROFILE="${CMAKE_BINARY_DIR}/contract-office-profile")
  gtest_discover_tests(vellumark_contract_tests
    DISCOVERY_TIMEOUT 60
    PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen" RESOURCE_LOCK office TIMEOUT 900)
endif()
