# The office engine over UNO, against an installed LibreOffice (or OpenOffice)
# with its SDK. The SDK ships no C++ headers for the UNO types: cppumaker makes
# them at build time, for just the types used here.
set(VELLUMARK_OFFICE_HOME "/usr/lib/libreoffice" CACHE PATH
    "Office installation the UNO bridge is built against (holds program/ and sdk/)")
set(_office_program "${VELLUMARK_OFFICE_HOME}/program")
set(_office_sdk "${VELLUMARK_OFFICE_HOME}/sdk")

find_program(VELLUMARK_CPPUMAKER cppumaker PATHS "${_office_sdk}/bin" NO_DEFAULT_PATH REQUIRED)
find_path(VELLUMARK_UNO_INCLUDE sal/config.h PATHS "${_office_sdk}/include" NO_DEFAULT_PATH REQUIRED)
foreach(_lib uno_cppuhelpergcc3 uno_cppu uno_sal)
  # Only the SDK folder has the unversioned names the linker wants.
  find_library(VELLUMARK_LIB_${_lib} ${_lib} PATHS "${_office_sdk}/lib" NO_DEFAULT_PATH REQUIRED)
  list(APPEND _uno_libraries ${VELLUMARK_LIB_${_lib}})
endforeach()

set(_uno_types
  com.sun.star.uno.XComponentContext
  com.sun.star.uno.XWeak
  com.sun.star.uno.XAggregation
  com.sun.star.lang.XTypeProvider
  com.sun.star.uno.DeploymentException
  com.sun.star.uno.RuntimeException
  com.sun.star.connection.Connector
  com.sun.star.connection.NoConnectException
  com.sun.star.bridge.BridgeFactory
  com.sun.star.bridge.XBridge
  com.sun.star.lang.XComponent
  com.sun.star.lang.XServiceInfo
  com.sun.star.lang.XEventListener
  com.sun.star.lang.DisposedException
  com.sun.star.lang.IllegalArgumentException
  com.sun.star.frame.Desktop
  com.sun.star.frame.XController
  com.sun.star.frame.XFrame
  com.sun.star.frame.XModel
  com.sun.star.frame.XStorable
  com.sun.star.util.XCloseable
  com.sun.star.util.DateTime
  com.sun.star.util.CloseVetoException
  com.sun.star.document.XDocumentPropertiesSupplier
  com.sun.star.document.XDocumentProperties
  com.sun.star.document.MacroExecMode
  com.sun.star.document.UpdateDocMode
  com.sun.star.beans.PropertyValue
  com.sun.star.beans.XPropertySet
  com.sun.star.lang.XMultiServiceFactory
  com.sun.star.io.IOException)
set(_uno_generated "${CMAKE_BINARY_DIR}/uno-types")
set(_uno_type_options)
foreach(_type ${_uno_types})
  list(APPEND _uno_type_options "-T${_type}")
endforeach()
add_custom_command(
  OUTPUT "${_uno_generated}/stamp"
  COMMAND ${CMAKE_COMMAND} -E rm -rf "${_uno_generated}/com"
  # cppumaker wants an absolute output folder.
  COMMAND "${VELLUMARK_CPPUMAKER}" "-O${_uno_generated}" ${_uno_type_options}
          "${_office_program}/types.rdb" "${_office_program}/types/offapi.rdb"
  COMMAND ${CMAKE_COMMAND} -E touch "${_uno_generated}/stamp"
  DEPENDS "${_office_program}/types.rdb" "${_office_program}/types/offapi.rdb"
          "${CMAKE_CURRENT_LIST_FILE}"
  COMMENT "Generating C++ headers for the UNO types"
  VERBATIM)
add_custom_target(vellumark_uno_types DEPENDS "${_uno_generated}/stamp")

find_package(pugixml REQUIRED)
vellumark_library(vellumark_office_engine engines/office USES save engine shell)
file(GLOB _uno_sources CONFIGURE_DEPENDS "${CMAKE_CURRENT_LIST_DIR}/*.cpp")
add_dependencies(vellumark_office_engine vellumark_uno_types)
# Only engines/office includes UNO headers; they are someone else's code.
target_include_directories(vellumark_office_engine SYSTEM PRIVATE "${_uno_generated}" "${VELLUMARK_UNO_INCLUDE}")
set_property(SOURCE ${_uno_sources} APPEND PROPERTY COMPILE_DEFINITIONS
  LINUX UNX GCC CPPU_ENV=gcc3 VELLUMARK_OFFICE_HOME_AT_BUILD="${VELLUMARK_OFFICE_HOME}")
target_link_libraries(vellumark_office_engine PUBLIC vellumark_save pugixml::pugixml ${_uno_libraries})
# The office's program folder holds the versioned libraries at run time.
target_link_options(vellumark_office_engine INTERFACE "LINKER:-rpath,${_office_program}")
