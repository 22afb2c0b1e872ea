# The page's package (included by cmake/Packaging.cmake): the site as one
# folder-less zip: unpack it onto any static host.
set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_FILE_NAME zarno-${PROJECT_VERSION}-web)
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY OFF)
set(CPACK_STRIP_FILES OFF)
