# The Debian package: `cpack -G DEB` in the build folder writes
# brisel_<version>_<arch>.deb with everything `cmake --install` installs under
# /usr. Its dependencies come from the binaries (dpkg-shlibdeps).
set(BRISEL_PACKAGE_CONTACT "Korvex <brisel@korvex.example>" CACHE STRING "Maintainer of the Debian package")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME brisel)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT ${BRISEL_PACKAGE_CONTACT})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "configurator for the policy-route table of R5500 routers")
# The long description; CPack puts the summary before it as the synopsis and
# indents each line.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION [=[
Brisel logs into the command-line interface of an Ostrand R5500 router over
telnet, reads its identity and policy-route table, and applies an edited
table, a policy file or Quick Set's provider networks to it, sending only
the policies that differ.
.
The package holds the desktop program brisel, the command-line tool
brisel-cli for scripts, and brisel-routersim, a router simulator to try
both without a router.]=])
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION net)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)
# The Chinese texts need a CJK font.
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "fonts-noto-cjk")
# Files and folders the package owns are root's, as dpkg expects.
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)
