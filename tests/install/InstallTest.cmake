# Installs the build into a fresh prefix and runs the installed game from there: the executables,
# the assets found beside them (not the source tree's), the desktop entry and its icon.
# cmake -DBUILD=<build dir> -DPREFIX=<empty folder to install into> -P InstallTest.cmake
file(REMOVE_RECURSE "${PREFIX}")
execute_process(COMMAND "${CMAKE_COMMAND}" --install "${BUILD}" --prefix "${PREFIX}" RESULT_VARIABLE rc OUTPUT_QUIET)
if(rc)
  message(FATAL_ERROR "cmake --install failed: ${rc}")
endif()
foreach(f bin/brickyard bin/brickyard-edit share/games/brickyard/scenes/Level1.scene.json
          share/applications/brickyard.desktop share/icons/hicolor/scalable/apps/brickyard.svg)
  if(NOT EXISTS "${PREFIX}/${f}")
    message(FATAL_ERROR "not installed: ${f}")
  endif()
endforeach()
file(READ "${PREFIX}/share/applications/brickyard.desktop" entry)
if(NOT entry MATCHES "\nExec=\"${PREFIX}/bin/brickyard\"\n" OR NOT entry MATCHES "\nIcon=brickyard\n")
  message(FATAL_ERROR "the desktop entry does not start the installed game:\n${entry}")
endif()

foreach(exe brickyard brickyard-edit)
  execute_process(COMMAND "${PREFIX}/bin/${exe}" --version OUTPUT_VARIABLE out RESULT_VARIABLE rc)
  if(rc OR NOT out MATCHES "^${exe} [0-9]+\\.[0-9]+\\.[0-9]+\n$")
    message(FATAL_ERROR "${exe} --version: exit ${rc}, \"${out}\"")
  endif()
endforeach()

execute_process(COMMAND env -u BRICKYARD_ASSETS "${PREFIX}/bin/brickyard" --verbose --headless --autoplay --levels 1
                        --seed 1 --max-seconds 900 --data-dir "${PREFIX}/data"
                OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE rc)
if(rc OR NOT out MATCHES "^{.*\"level\":1,.*}\n$")
  message(FATAL_ERROR "the installed game did not play a level: exit ${rc}\n${out}\n${err}")
endif()
string(FIND "${err}" "assets from ${PREFIX}/share/games/brickyard\n" at)
if(at LESS 0)
  message(FATAL_ERROR "the installed game did not read the installed assets:\n${err}")
endif()
file(REMOVE_RECURSE "${PREFIX}")
