# The Debian package: `cpack -G DEB` in the build folder (scripts/package
# builds it from a clean checkout).  Its version is the project version and
# the git describe of the build, read by cpack from the file the build
# writes (packaging/build_describe.cmake), so a package never carries the
# version of an older build.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME taviron-egse)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Taviron EGSE developers")
set(CPACK_PACKAGE_CONTACT "Taviron EGSE developers <egse@taviron.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "ground-support workstation of the Taviron instrument")
set(CPACK_PACKAGE_DESCRIPTION
    "The ground-support workstation of the Taviron instrument, a gas
chromatograph and mass spectrometer carried by a lander.  It opens telemetry
files in the five formats of the lander's test equipment, classifies every
instrument packet, shows the packets in viewer windows, converts the sensor
readings to engineering units, follows a growing real-time log, judges short
(air) tests against range files and exports delimited text for spreadsheets.
.
The package holds the workstation (taviron-egse, in the desktop menu), its
core from a terminal (taviron-cli), the telemetry simulator (taviron-sim), a
sample working folder with a recording in each format, and the default
configuration.")
set(CPACK_PACKAGING_INSTALL_PREFIX ${CMAKE_INSTALL_PREFIX})
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION science)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Besides the libraries dpkg-shlibdeps finds: the fonts the windows ask for
# (the forms laid out in twips want the metric-compatible Liberation faces,
# the lists and the spectrum axes DejaVu; the PDF reports embed Liberation
# Sans, DejaVu Sans and, for scripts those lack, Droid Sans Fallback), and
# Qt's Wayland and other platform plugins.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-liberation2, fonts-dejavu-core, fonts-droid-fallback")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-qpa-plugins")
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)
set(CPACK_PROJECT_CONFIG_FILE ${TAVIRON_GENERATED_DIR}/package_version.cmake)
include(CPack)
