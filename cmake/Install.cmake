# Installing and packaging. The program folder (the executable with its
# resources beside it, as the program expects) goes to <prefix>/lib/vellumark,
# a link to the executable to <prefix>/bin, and the menu entry with the icon
# to the desktop's usual places. `cpack` makes a Debian package of it.
include(GNUInstallDirs)

set(VELLUMARK_PROGRAM_FOLDER "lib/vellumark" CACHE STRING
    "Program folder of the installation, below the install prefix")

install(TARGETS vellumark RUNTIME DESTINATION "${VELLUMARK_PROGRAM_FOLDER}")
install(DIRECTORY "${PROJECT_SOURCE_DIR}/resources/" DESTINATION "${VELLUMARK_PROGRAM_FOLDER}")

# A relative link, so the installation works under any prefix and in a package.
file(RELATIVE_PATH _vellumark_link_target "/${CMAKE_INSTALL_BINDIR}"
     "/${VELLUMARK_PROGRAM_FOLDER}/vellumark")
set(_vellumark_link "${CMAKE_CURRENT_BINARY_DIR}/install-links/vellumark")
file(MAKE_DIRECTORY "${CMAKE_CURRENT_BINARY_DIR}/install-links")
file(CREATE_LINK "${_vellumark_link_target}" "${_vellumark_link}" SYMBOLIC)
install(FILES "${_vellumark_link}" DESTINATION "${CMAKE_INSTALL_BINDIR}")

install(FILES "${PROJECT_SOURCE_DIR}/packaging/vellumark.desktop"
        DESTINATION "${CMAKE_INSTALL_DATADIR}/applications")
foreach(_size 32 48 128 256)
  install(FILES "${PROJECT_SOURCE_DIR}/resources/icons/vellumark-${_size}.png"
          DESTINATION "${CMAKE_INSTALL_DATADIR}/icons/hicolor/${_size}x${_size}/apps"
          RENAME vellumark.png)
endforeach()
install(FILES "${PROJECT_SOURCE_DIR}/resources/icons/vellumark.svg"
        DESTINATION "${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps")

# The command line needs nothing beside it: it goes straight to bin, with its
# manual page.
if(TARGET vellumark-cli)
  install(TARGETS vellumark-cli RUNTIME DESTINATION "${CMAKE_INSTALL_BINDIR}")
  install(FILES "${VELLUMARK_CLI_MANPAGE}" DESTINATION "${CMAKE_INSTALL_MANDIR}/man1")
endif()

# The Debian package.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME vellumark)
set(CPACK_PACKAGE_VENDOR "Kelvarin")
set(CPACK_PACKAGE_CONTACT "Kelvarin <support@kelvarin.example>")
# packaging/description.txt: the summary on its first line, then the
# description, which CPack puts below the summary.
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
             "${PROJECT_SOURCE_DIR}/packaging/description.txt")
file(STRINGS "${PROJECT_SOURCE_DIR}/packaging/description.txt" VELLUMARK_DESCRIPTION_LINES)
list(POP_FRONT VELLUMARK_DESCRIPTION_LINES CPACK_PACKAGE_DESCRIPTION_SUMMARY)
list(JOIN VELLUMARK_DESCRIPTION_LINES "\n" CPACK_DEBIAN_PACKAGE_DESCRIPTION)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION office)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-liberation")
if(VELLUMARK_WITH_UNO)
  # The program drives an installed office.
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "libreoffice-calc | libreoffice-calc-nogui")
endif()
include(CPack)
