# The Windows package (included by cmake/Packaging.cmake): a zip of one
# folder, zarno-VERSION-windows-x64: unpack anywhere and run zarno.exe in it.
set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_FILE_NAME zarno-${PROJECT_VERSION}-windows-x64)
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
# A Release link strips zarno.exe itself; binutils' strip would write a
# time stamp into its PE header, so it runs only on the other builds.
if(CMAKE_BUILD_TYPE MATCHES "^(Release|MinSizeRel)$")
    set(CPACK_STRIP_FILES OFF)
endif()
