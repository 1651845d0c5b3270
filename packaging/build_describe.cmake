# Run at every build (cmake -P): writes what the programs and the package
# say of the sources they were built from, each file only when its text
# changed, so that an unchanged checkout rebuilds nothing.
#   SOURCE_DIR  the source tree
#   OUT_DIR     where the files go
#   VERSION     the project version
#   GZIP        the gzip program
# Files: build_describe.cpp (BuildDescribe(), the git describe or the
# version), package_version.cmake (the Debian package version, read by
# cpack) and changelog.gz (the package's changelog, naming that version).

set(describe "")
set(count "")
set(hash "")
set(date "")
execute_process(COMMAND git -C "${SOURCE_DIR}" rev-parse --show-toplevel
                OUTPUT_VARIABLE top RESULT_VARIABLE top_rc OUTPUT_STRIP_TRAILING_WHITESPACE
                ERROR_QUIET)
# Sources unpacked inside some other repository are not in git.
if(top_rc EQUAL 0)
  file(REAL_PATH "${top}" top)
  file(REAL_PATH "${SOURCE_DIR}" source_real)
  if(top STREQUAL source_real)
    execute_process(COMMAND git -C "${SOURCE_DIR}" describe --tags --always --dirty
                    OUTPUT_VARIABLE describe OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
    execute_process(COMMAND git -C "${SOURCE_DIR}" rev-list --count HEAD
                    OUTPUT_VARIABLE count OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
    execute_process(COMMAND git -C "${SOURCE_DIR}" rev-parse --short HEAD
                    OUTPUT_VARIABLE hash OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
    execute_process(COMMAND git -C "${SOURCE_DIR}" log -1 --format=%cD
                    OUTPUT_VARIABLE date OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
  endif()
endif()

# The Debian version: the project version for a release tag (v1.0 or 1.0),
# else the version, the number of commits and the commit, so that later
# builds sort after earlier ones: 1.0+git412.gc5fcf51.
if(describe STREQUAL "" OR describe MATCHES "^v?${VERSION}$")
  set(package_version "${VERSION}")
elseif(count MATCHES "^[0-9]+$" AND hash MATCHES "^[0-9a-f]+$")
  set(package_version "${VERSION}+git${count}.g${hash}")
  if(describe MATCHES "-dirty$")
    set(package_version "${package_version}.dirty")
  endif()
else()
  set(package_version "${VERSION}")
endif()
if(describe STREQUAL "")
  set(describe "${VERSION}")
endif()
# Only characters a C string and a Debian version take without escaping.
string(REGEX REPLACE "[^A-Za-z0-9.+~_-]" "_" describe "${describe}")
if(date STREQUAL "")
  # Outside git: the build's date (SOURCE_DATE_EPOCH when set).
  string(TIMESTAMP date "%a, %d %b %Y %H:%M:%S +0000" UTC)
endif()

function(write_if_changed path text)
  if(EXISTS "${path}")
    file(READ "${path}" old)
    if(old STREQUAL text)
      return()
    endif()
  endif()
  file(WRITE "${path}.tmp" "${text}")
  file(RENAME "${path}.tmp" "${path}")
endfunction()

file(MAKE_DIRECTORY "${OUT_DIR}")
write_if_changed("${OUT_DIR}/build_describe.cpp"
  "// Written by the build from the git describe of the sources.\n#include \"core/shell/program_version.h\"\n\nnamespace taviron {\n\nstd::string BuildDescribe() { return \"${describe}\"; }\n\n}  // namespace taviron\n")
write_if_changed("${OUT_DIR}/package_version.cmake"
  "set(CPACK_DEBIAN_PACKAGE_VERSION \"${package_version}\")\n")

set(changelog "taviron-egse (${package_version}) unstable; urgency=medium\n\n  * Built from ${describe}.\n\n -- Taviron EGSE developers <egse@taviron.org>  ${date}\n")
if(EXISTS "${OUT_DIR}/changelog")
  file(READ "${OUT_DIR}/changelog" old)
else()
  set(old "")
endif()
if(NOT old STREQUAL changelog OR NOT EXISTS "${OUT_DIR}/changelog.gz")
  file(WRITE "${OUT_DIR}/changelog" "${changelog}")
  # -n: no name and no time stamp in the gzip header, as Debian wants.
  execute_process(COMMAND "${GZIP}" -9nc INPUT_FILE "${OUT_DIR}/changelog"
                  OUTPUT_FILE "${OUT_DIR}/changelog.gz.tmp" RESULT_VARIABLE gz_rc)
  if(NOT gz_rc EQUAL 0)
    message(FATAL_ERROR "gzip failed on ${OUT_DIR}/changelog")
  endif()
  file(RENAME "${OUT_DIR}/changelog.gz.tmp" "${OUT_DIR}/changelog.gz")
endif()
