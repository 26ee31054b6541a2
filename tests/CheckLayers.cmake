# Fails when a source file includes from a layer above its own. Layers from the bottom:
# core, split, folders, filelist; the window (app) and the command-line tool (cli) sit on top
# and never include each other. Run as: cmake -DSOURCE_DIR=<src> -P CheckLayers.cmake
cmake_minimum_required(VERSION 3.24)

set(allowed_core core)
set(allowed_split core split)
set(allowed_folders core split folders)
set(allowed_filelist core split folders filelist)
set(allowed_app core split folders filelist app)
set(allowed_cli core split folders filelist cli)

set(violations "")
foreach(layer core split folders filelist app cli)
    file(GLOB_RECURSE sources "${SOURCE_DIR}/${layer}/*.h" "${SOURCE_DIR}/${layer}/*.cpp")
    foreach(source IN LISTS sources)
        file(STRINGS "${source}" includes REGEX "^[ \t]*#[ \t]*include[ \t]*\"[a-z]+/")
        foreach(line IN LISTS includes)
            string(REGEX REPLACE ".*\"([a-z]+)/.*" "\\1" target "${line}")
            if(NOT target IN_LIST allowed_${layer})
                file(RELATIVE_PATH shown "${SOURCE_DIR}" "${source}")
                string(APPEND violations "  ${shown}: ${line}\n")
            endif()
        endforeach()
    endforeach()
endforeach()

if(violations)
    message(FATAL_ERROR "Includes that point up a layer:\n${violations}")
endif()
