# `cpack -G DEB` in a build folder makes a Debian package of what
# `cmake --install` puts in place. The run-time dependencies come from
# dpkg-shlibdeps, which reads the programs' shared libraries.
set(CPACK_PACKAGE_NAME kvadrelot)
set(CPACK_PACKAGE_VENDOR "Kvadrelot developers")
set(CPACK_PACKAGE_CONTACT "Kvadrelot developers <kvadrelot@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "restore Russian text from an unknown or garbled Cyrillic code page")
string(CONCAT CPACK_PACKAGE_DESCRIPTION
       "Finds which Cyrillic code page (Windows-1251, KOI8-R, DOS 866, ISO 8859-5, Mac Cyrillic), which chain\n"
       "of wrong conversions between them, or which UTF-8 damage turns a garbled text into readable Russian,\n"
       "and undoes it: a desktop window and the command-line filter kvadrelot-cli.")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION text)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS bash-completion)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://localhost/kvadrelot")
include(CPack)
