# The built-in engine: the office bridge implemented in-process over libzip
# and pugixml (and zlib, for the few entries it deflates itself).
find_package(libzip REQUIRED)
find_package(pugixml REQUIRED)
find_package(ZLIB REQUIRED)

set(VELLUMARK_BUILTIN_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/BuiltinBridge.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DurableReplace.cpp
  ${CMAKE_CURRENT_LIST_DIR}/FileKind.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Manifest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/MetaXml.cpp
  ${CMAKE_CURRENT_LIST_DIR}/OdfPackage.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PackageSafety.cpp
  ${CMAKE_CURRENT_LIST_DIR}/XmlTree.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ZipSources.cpp)
target_sources(vellumark_core PRIVATE ${VELLUMARK_BUILTIN_SOURCES})
target_link_libraries(vellumark_core PUBLIC libzip::zip pugixml::pugixml ZLIB::ZLIB)
target_compile_definitions(vellumark_core PUBLIC VELLUMARK_HAVE_BUILTIN)

# The fuzz target builds with clang only, or when asked for.
include(${PROJECT_SOURCE_DIR}/fuzz/fuzz.cmake OPTIONAL)
