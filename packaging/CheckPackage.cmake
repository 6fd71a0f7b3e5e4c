cmake_minimum_required(VERSION 3.25)
# Builds the Debian package into a scratch folder and checks its control
# fields and file list with dpkg-deb, without installing it:
#   cmake -DBUILD_DIR=<build> -DOUT=<scratch> -DVERSION=<x.y.z> -P CheckPackage.cmake
file(REMOVE_RECURSE ${OUT})
execute_process(COMMAND cpack -G DEB --config ${BUILD_DIR}/CPackConfig.cmake -B ${OUT}
                RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "cpack failed: ${result}\n${output}")
endif()
execute_process(COMMAND dpkg --print-architecture OUTPUT_VARIABLE arch OUTPUT_STRIP_TRAILING_WHITESPACE)
set(deb ${OUT}/brisel_${VERSION}_${arch}.deb)
if(NOT EXISTS ${deb})
  file(GLOB made ${OUT}/*.deb)
  message(FATAL_ERROR "no ${deb}; cpack wrote: ${made}")
endif()

set(failures)
execute_process(COMMAND dpkg-deb --field ${deb} Package Version Architecture Depends
                OUTPUT_VARIABLE fields RESULT_VARIABLE result)
foreach(required "Package: brisel" "Version: ${VERSION}" "Architecture: ${arch}")
  string(FIND "${fields}" "${required}" at)
  if(at LESS 0)
    list(APPEND failures "control lacks \"${required}\"")
  endif()
endforeach()
# The dependencies are computed from the binaries: Qt's libraries among them.
foreach(library libqt6core6 libqt6network6 libqt6widgets6 libc6)
  string(FIND "${fields}" "${library}" at)
  if(at LESS 0)
    list(APPEND failures "Depends lacks ${library}")
  endif()
endforeach()

execute_process(COMMAND dpkg-deb --contents ${deb} OUTPUT_VARIABLE contents)
foreach(file usr/bin/brisel usr/bin/brisel-cli usr/bin/brisel-routersim
             usr/share/applications/brisel.desktop usr/share/icons/hicolor/48x48/apps/brisel.png
             usr/share/doc/brisel/copyright usr/share/doc/brisel/examples/policies.csv
             usr/share/doc/brisel/examples/defaults.csv
             usr/share/man/man1/brisel.1.gz usr/share/man/man1/brisel-cli.1.gz
             usr/share/bash-completion/completions/brisel-cli)
  string(FIND "${contents}" " ./${file}\n" at)
  if(at LESS 0)
    list(APPEND failures "the package lacks /${file}")
  endif()
endforeach()
# Nothing of the build (tests, benchmarks, helpers) goes into the package.
string(REGEX MATCHALL "\\./usr/bin/[^/\n]+\n" programs "${contents}")
list(LENGTH programs count)
if(NOT count EQUAL 3)
  list(APPEND failures "usr/bin holds ${count} files, not 3: ${programs}")
endif()
# Every file is root's, whoever built the package.
string(REPLACE "\n" ";" lines "${contents}")
foreach(line ${lines})
  if(NOT line MATCHES " root/root ")
    list(APPEND failures "not owned by root: ${line}")
  endif()
endforeach()

if(failures)
  string(REPLACE ";" "\n  " text "${failures}")
  message(FATAL_ERROR "${deb}:\n  ${text}")
endif()
message(STATUS "${deb} checked")
