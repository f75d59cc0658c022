# The libFuzzer target of the built-in engine: opening, reading and rewriting
# a package. It needs clang; with VELLUMARK_FUZZ it is part of the build, with
# clang alone it can be built by name.
option(VELLUMARK_FUZZ "Build the fuzz target of the built-in engine (needs clang)" OFF)
if(VELLUMARK_FUZZ OR CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "VELLUMARK_FUZZ needs clang: configure with CXX=clang++-14")
  endif()
  set(exclude EXCLUDE_FROM_ALL)
  if(VELLUMARK_FUZZ)
    set(exclude "")
  endif()
  add_executable(odf_package_fuzzer ${exclude}
    ${CMAKE_CURRENT_LIST_DIR}/OdfPackageFuzzer.cpp
    ${PROJECT_SOURCE_DIR}/src/engine/Keywords.cpp
    ${PROJECT_SOURCE_DIR}/src/office/builtin/DurableReplace.cpp
    ${PROJECT_SOURCE_DIR}/src/office/builtin/FileKind.cpp
    ${PROJECT_SOURCE_DIR}/src/office/builtin/Manifest.cpp
    ${PROJECT_SOURCE_DIR}/src/office/builtin/MetaXml.cpp
    ${PROJECT_SOURCE_DIR}/src/office/builtin/OdfPackage.cpp
    ${PROJECT_SOURCE_DIR}/src/office/builtin/XmlTree.cpp
    ${PROJECT_SOURCE_DIR}/src/office/builtin/ZipSources.cpp)
  target_include_directories(odf_package_fuzzer PRIVATE ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(odf_package_fuzzer PRIVATE Qt6::Core libzip::zip pugixml::pugixml ZLIB::ZLIB)
  target_compile_options(odf_package_fuzzer PRIVATE -Wall -Wextra -g
    -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined)
  target_link_options(odf_package_fuzzer PRIVATE -fsanitize=fuzzer,address,undefined)
endif()

# The CSV reader of the command line's import.
if(VELLUMARK_FUZZ OR CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
  add_executable(csv_fuzzer ${exclude}
    ${CMAKE_CURRENT_LIST_DIR}/CsvFuzzer.cpp ${PROJECT_SOURCE_DIR}/src/cli/Csv.cpp)
  target_include_directories(csv_fuzzer PRIVATE ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(csv_fuzzer PRIVATE Qt6::Core)
  target_compile_options(csv_fuzzer PRIVATE -Wall -Wextra -g
    -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined)
  target_link_options(csv_fuzzer PRIVATE -fsanitize=fuzzer,address,undefined)
endif()
