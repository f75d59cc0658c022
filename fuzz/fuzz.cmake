# The libFuzzer target of the built-in engine: opening, reading and rewriting
# a package, over the engine's own library (instrumented by VELLUMARK_FUZZ).
add_executable(odf_package_fuzzer ${CMAKE_CURRENT_LIST_DIR}/OdfPackageFuzzer.cpp)
target_link_libraries(odf_package_fuzzer PRIVATE vellumark_builtin)
vellumark_warnings(odf_package_fuzzer)
target_compile_options(odf_package_fuzzer PRIVATE -fsanitize=fuzzer)
target_link_options(odf_package_fuzzer PRIVATE -fsanitize=fuzzer)
