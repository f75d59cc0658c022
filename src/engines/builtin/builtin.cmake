# The built-in engine: OpenDocument and Office Open XML packages changed
# in-process over libzip and pugixml (and zlib, for the few entries it
# deflates itself). Three rooms, each its own library seeing only the headers
# of the rooms below it: zip/ (the container, which knows no XML), xml/ (the
# property parts), and the formats and the engine's face in the folder itself.
find_package(libzip REQUIRED)
find_package(pugixml REQUIRED)
find_package(ZLIB REQUIRED)

vellumark_library(vellumark_builtin_zip engines/builtin/zip USES save engine shell)
target_link_libraries(vellumark_builtin_zip PUBLIC vellumark_save libzip::zip ZLIB::ZLIB)

vellumark_library(vellumark_builtin_xml engines/builtin/xml USES engines/builtin/zip save engine shell)
target_link_libraries(vellumark_builtin_xml PUBLIC vellumark_builtin_zip pugixml::pugixml)

vellumark_library(vellumark_builtin engines/builtin
                  USES engines/builtin/xml engines/builtin/zip save engine shell)
target_link_libraries(vellumark_builtin PUBLIC vellumark_builtin_xml vellumark_builtin_zip)
