# The Windows Installer package for 64-bit Windows, built with wixl and msitools by the target
# msi of the 64-bit build: brackwell-<version>-x64.msi in the build folder. It installs both
# pairs of DLLs, each pair with the layouts and logo in a folder of its own (the 32-bit pair,
# from the windows-x86 build, under Program Files (x86)\Brackwell), and registers them through
# its own registry values, the ones self-registration writes: wixl has no Class or TypeLib
# elements, and a package should not run the DLLs' own code to install them.
#
# The identifiers come from the IDL files, where they are written once.

set(BRACKWELL_X86_BUILD_DIR ${CMAKE_SOURCE_DIR}/build-windows-x86 CACHE PATH
  "The 32-bit Windows build whose DLLs stand beside this build's")

# The upgrade code stays the same for every version, so that a newer package replaces an
# older one in place; each version gets a product code of its own (MSI_PRODUCT_CODE below).
set(MSI_UPGRADE_CODE 8C8E36F6-55F0-4727-98AC-A4D24525A19C)
set(MSI_PROXY_DUAL {00020424-0000-0000-C000-000000000046})      # the type library's marshaler
set(MSI_PROXY_DISPATCH {00020420-0000-0000-C000-000000000046})  # a dispinterface's

function(msi_value out root key name value)
  if(name STREQUAL "")
    set(name_attribute "")
  else()
    set(name_attribute " Name=\"${name}\"")
  endif()
  set(${out} "${${out}}        <RegistryValue Root=\"${root}\" Key=\"${key}\"${name_attribute} Type=\"string\" Value=\"${value}\"/>\n"
    PARENT_SCOPE)
endfunction()

# The registry values of one server DLL: NAME (its IDL and DLL), PROG_ID, FILE_ID (its File
# element) and KIND, win32 or win64. The class and interface keys are per registry view;
# the programmatic identifier and the type library's version key are shared by both views
# and written once, with the 64-bit DLL (SHARED true).
function(msi_server_registry out name prog_id file_id kind shared)
  file(READ ${CMAKE_SOURCE_DIR}/src/com/${name}.idl idl)
  string(REGEX REPLACE "//[^\n]*" "" idl "${idl}")
  # Each attribute block with the kind and name of what it describes.
  string(REGEX MATCHALL "\\[[^][]*uuid\\([0-9a-fA-F-]+\\)[^][]*\\][ \t\r\n]*(interface|dispinterface|coclass|library)[ \t\r\n]+[A-Za-z_]+"
    blocks "${idl}")
  set(values "")
  foreach(block ${blocks})
    string(REGEX MATCH "uuid\\(([0-9a-fA-F-]+)\\)" _ "${block}")
    string(TOUPPER "{${CMAKE_MATCH_1}}" guid)
    string(REGEX MATCH "helpstring\\(\"([^\"]*)\"\\)" _ "${block}")
    set(help "${CMAKE_MATCH_1}")
    string(REGEX MATCH "(interface|dispinterface|coclass|library)[ \t\r\n]+([A-Za-z_]+)$" _ "${block}")
    set(type ${CMAKE_MATCH_1})
    set(type_name ${CMAKE_MATCH_2})
    if(type STREQUAL "library")
      set(libid ${guid})
      set(library_help "${help}")
    elseif(type STREQUAL "coclass")
      set(clsid ${guid})
      set(class_help "${help}")
    else()
      set(proxy ${MSI_PROXY_DUAL})
      if(type STREQUAL "dispinterface")
        set(proxy ${MSI_PROXY_DISPATCH})
      endif()
      list(APPEND interfaces "${guid}|${type_name}|${proxy}")
    endif()
  endforeach()
  if(NOT libid OR NOT clsid OR NOT interfaces)
    message(FATAL_ERROR "src/com/${name}.idl: no library, class or interface identifier found for the package")
  endif()

  set(class "CLSID\\${clsid}")
  msi_value(values HKCR "${class}" "" "${class_help}")
  msi_value(values HKCR "${class}\\InprocServer32" "" "[#${file_id}]")
  msi_value(values HKCR "${class}\\InprocServer32" ThreadingModel Apartment)
  msi_value(values HKCR "${class}\\ProgID" "" "${prog_id}")
  msi_value(values HKCR "${class}\\TypeLib" "" "${libid}")
  foreach(interface ${interfaces})
    string(REPLACE "|" ";" parts "${interface}")
    list(GET parts 0 iid)
    list(GET parts 1 interface_name)
    list(GET parts 2 proxy)
    msi_value(values HKCR "Interface\\${iid}" "" "${interface_name}")
    msi_value(values HKCR "Interface\\${iid}\\ProxyStubClsid" "" "${proxy}")
    msi_value(values HKCR "Interface\\${iid}\\ProxyStubClsid32" "" "${proxy}")
    msi_value(values HKCR "Interface\\${iid}\\TypeLib" "" "${libid}")
    msi_value(values HKCR "Interface\\${iid}\\TypeLib" Version "1.0")
  endforeach()
  msi_value(values HKCR "TypeLib\\${libid}\\1.0\\0\\${kind}" "" "[#${file_id}]")
  if(shared)
    msi_value(values HKCR "${prog_id}" "" "${class_help}")
    msi_value(values HKCR "${prog_id}\\CLSID" "" "${clsid}")
    msi_value(values HKCR "TypeLib\\${libid}\\1.0" "" "${library_help}")
    msi_value(values HKCR "TypeLib\\${libid}\\1.0\\FLAGS" "" "0")
    msi_value(values HKCR "TypeLib\\${libid}\\1.0\\HELPDIR" "" "[INSTALLDIR64]")
  endif()
  set(${out} "${values}" PARENT_SCOPE)
endfunction()

msi_server_registry(MSI_BRACKWELL32 brackwell Brackwell.clsReport brackwell32 win32 FALSE)
msi_server_registry(MSI_PAGEWRIGHT32 pagewright Pagewright.Report pagewright32 win32 FALSE)
msi_server_registry(MSI_BRACKWELL64 brackwell Brackwell.clsReport brackwell64 win64 TRUE)
msi_server_registry(MSI_PAGEWRIGHT64 pagewright Pagewright.Report pagewright64 win64 TRUE)

# wixl takes the files' paths relative to the folder it runs in, this build's, where
# cmake/make-msi.sh puts the DLLs without their debug information.
set(MSI_VERSION ${PROJECT_VERSION})
# A product code of each version's own, the same for every build of that version.
string(UUID MSI_PRODUCT_CODE NAMESPACE ${MSI_UPGRADE_CODE} NAME ${PROJECT_VERSION} TYPE SHA1 UPPER)
file(RELATIVE_PATH MSI_LAYOUTS ${CMAKE_BINARY_DIR} ${CMAKE_SOURCE_DIR}/layouts)
configure_file(${CMAKE_CURRENT_LIST_DIR}/brackwell.wxs.in ${CMAKE_BINARY_DIR}/brackwell.wxs @ONLY)

# The package is made afresh each time the target is built: it takes a moment, and the
# 32-bit DLLs come from another build that this one cannot see change.
set(MSI_FILE ${CMAKE_BINARY_DIR}/brackwell-${PROJECT_VERSION}-x64.msi)
add_custom_target(msi
  COMMAND ${CMAKE_CURRENT_LIST_DIR}/make-msi.sh wixl msibuild ${CMAKE_OBJCOPY} ${BRACKWELL_X86_BUILD_DIR}/bin
    ${BRACKWELL_OUTPUT_DIR} ${CMAKE_BINARY_DIR}/brackwell.wxs ${MSI_FILE}
  BYPRODUCTS ${MSI_FILE}
  DEPENDS brackwell_com pagewright_com
  COMMENT "Building the Windows Installer package brackwell-${PROJECT_VERSION}-x64.msi"
  VERBATIM)
