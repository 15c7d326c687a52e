# The Debian package, made by `make deb` (cpack -G DEB in build/release): vekvoxa_<version>_<arch>.deb holds what
# `cmake --install` puts under /usr, and the package's copyright file and changelog under
# /usr/share/doc/vekvoxa. Its Depends are what dpkg-shlibdeps finds for the two programs, and what they load
# without linking it: Mesa's drivers (OpenGL and headless EGL rendering) and the overlay's font.
set(VV_PACKAGE_MAINTAINER "Vek Voxa team <vekvoxa-team@users.noreply.github.com>"
    CACHE STRING "The Debian package's maintainer (name <address>)")

# The package's own documents, installed for CPack alone (a plain `cmake --install` does not write them).
include(GNUInstallDirs)
set(_deb_docs ${CMAKE_BINARY_DIR}/debian)
configure_file(${CMAKE_SOURCE_DIR}/resources/debian/changelog.in ${_deb_docs}/changelog @ONLY)
# changelog.gz, as a native package names it; gzip -9n: the best compression, no name or time stamp in the header.
execute_process(COMMAND gzip -9nc ${_deb_docs}/changelog OUTPUT_FILE ${_deb_docs}/changelog.gz
                RESULT_VARIABLE _gzip_result)
if(NOT _gzip_result EQUAL 0)
  message(FATAL_ERROR "gzip could not compress the Debian changelog: ${_gzip_result}")
endif()
install(FILES ${CMAKE_SOURCE_DIR}/resources/debian/copyright ${_deb_docs}/changelog.gz
        DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/vekvoxa COMPONENT debian EXCLUDE_FROM_ALL)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME vekvoxa)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Vek Voxa team")
set(CPACK_PACKAGE_CONTACT "${VV_PACKAGE_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "model viewer and XLI tool for the railway game Vek")
# The package's long description: lines of at most 80 characters.
string(CONCAT CPACK_PACKAGE_DESCRIPTION
       "Vek Voxa is a tool for modders of Vek, a 3D railway-building game. It reads\n"
       "every XLI model list of a game directory into one catalogue, browses every\n"
       "model and its values, shows a model's DirectX .x mesh turning in a 3D view\n"
       "with its DDS textures, finds models that share an ID, composes new XLI files\n"
       "and exports all IDs.\n"
       "\n"
       "vekvoxa is the window program; vekvoxa-cli does the same from the command\n"
       "line and draws models into PNG pictures, also as the file manager's\n"
       "thumbnails of .x files.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
# Everything a plain install writes, and the package's documents.
set(CPACK_INSTALL_CMAKE_PROJECTS "${CMAKE_BINARY_DIR};VekVoxa;ALL;/" "${CMAKE_BINARY_DIR};VekVoxa;debian;/")
set(CPACK_STRIP_FILES ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libgl1-mesa-dri, fonts-liberation2")
# Qt's own texts (standard buttons, file chooser) in German and Brazilian Portuguese.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-translations-l10n")
include(CPack)
