# The built-in engine: OpenDocument packages changed in-process over libzip and
# pugixml (and zlib, for the few entries it deflates itself).
find_package(libzip REQUIRED)
find_package(pugixml REQUIRED)
find_package(ZLIB REQUIRED)

vellumark_library(vellumark_builtin engines/builtin USES save engine shell)
target_link_libraries(vellumark_builtin PUBLIC vellumark_save libzip::zip pugixml::pugixml ZLIB::ZLIB)
