# The libFuzzer target of the built-in engine: opening, reading and rewriting
# a package, over the engine's own library (instrumented by VELLUMARK_FUZZ).
add_executable(odf_package_fuzzer ${CMAKE_CURRENT_LIST_DIR}/OdfPackageFuzzer.cpp)
target_link_libraries(odf_package_fuzzer PRIVATE vellumark_builtin vellumark_sources)
vellumark_warnings(odf_package_fuzzer)
target_compile_options(odf_package_fuzzer PRIVATE -fsanitize=fuzzer)
target_link_options(odf_package_fuzzer PRIVATE -fsanitize=fuzzer)

# The CSV reader of the properties table's import.
add_executable(csv_fuzzer ${CMAKE_CURRENT_LIST_DIR}/CsvFuzzer.cpp)
target_link_libraries(csv_fuzzer PRIVATE vellumark_table vellumark_sources)
vellumark_warnings(csv_fuzzer)
target_compile_options(csv_fuzzer PRIVATE -fsanitize=fuzzer)
target_link_options(csv_fuzzer PRIVATE -fsanitize=fuzzer)

# Every kind the command line takes, through the built-in engine as a run
# takes a file: open, read, change, save, read back.
add_executable(document_fuzzer ${CMAKE_CURRENT_LIST_DIR}/DocumentFuzzer.cpp)
target_link_libraries(document_fuzzer PRIVATE vellumark_builtin vellumark_sources)
vellumark_warnings(document_fuzzer)
target_compile_options(document_fuzzer PRIVATE -fsanitize=fuzzer)
target_link_options(document_fuzzer PRIVATE -fsanitize=fuzzer)

# The spreadsheet-table reader of the properties table's import.
add_executable(ods_table_fuzzer ${CMAKE_CURRENT_LIST_DIR}/OdsTableFuzzer.cpp)
target_link_libraries(ods_table_fuzzer PRIVATE vellumark_table vellumark_sources)
vellumark_warnings(ods_table_fuzzer)
target_compile_options(ods_table_fuzzer PRIVATE -fsanitize=fuzzer)
target_link_options(ods_table_fuzzer PRIVATE -fsanitize=fuzzer)
