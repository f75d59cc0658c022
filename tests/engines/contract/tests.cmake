# One suite against both engines: the same corpus files and choices through
# the office and through the built-in engine, with equal results. Needs the
# office engine in the build and the real office; not part of the sanitizer
# build. Switched on by VELLUMARK_CONTRACT_TESTS.
add_executable(vellumark_contract_tests
  ${CMAKE_CURRENT_LIST_DIR}/Contract_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/../builtin/EngineCalls.cpp)
target_compile_definitions(vellumark_contract_tests PRIVATE
  VELLUMARK_CONTRACT_PROFILE="${CMAKE_BINARY_DIR}/contract-office-profile")
vellumark_test_program(vellumark_contract_tests contract 900 RESOURCE_LOCK office)
