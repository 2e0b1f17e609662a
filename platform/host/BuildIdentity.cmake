# Writes the header that names this build (cmake -P, at every build):
#   -DSOURCE_DIR=... -DOUTPUT=.../DnBuildIdentity.h -DFALLBACK=<made once per build folder>
# The identity is the commit and its date, "+modified" when tracked files differ from it; a
# tree without git takes the build folder's own random name. The host refuses a plug-in whose
# identity differs from its own, so a host and a plug-in of two builds are never run together.
# The file is written only when the identity changed: only the files that stamp it recompile.
find_package(Git QUIET)
set(identity "")
if(GIT_FOUND)
    execute_process(COMMAND ${GIT_EXECUTABLE} -C ${SOURCE_DIR} log -1 "--format=%cs %h" --abbrev=12
        OUTPUT_VARIABLE commit OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE failed
        ERROR_QUIET)
    if(NOT failed AND commit MATCHES "^[0-9-]+ [0-9a-f]+$")
        set(identity ${commit})
        execute_process(COMMAND ${GIT_EXECUTABLE} -C ${SOURCE_DIR} status --porcelain
            --untracked-files=no OUTPUT_VARIABLE changed RESULT_VARIABLE failed ERROR_QUIET)
        if(failed OR NOT changed STREQUAL "")
            string(APPEND identity "+modified")
        endif()
    endif()
endif()
if(identity STREQUAL "")
    set(identity "unversioned-${FALLBACK}")
endif()
set(text "// Made by platform/host/BuildIdentity.cmake at build time: the build this is.\n")
string(APPEND text "#ifndef DNRX_BUILD_IDENTITY\n#define DNRX_BUILD_IDENTITY \"${identity}\"\n#endif\n")
set(old "")
if(EXISTS ${OUTPUT})
    file(READ ${OUTPUT} old)
endif()
if(NOT old STREQUAL text)
    file(WRITE ${OUTPUT} "${text}")
endif()
