# Fails when a source file includes from a layer above its own, or sideways between the engine's
# parts. Layers from the bottom: core; the engine (input; pieces; the two ways of cutting, tags
# and records, which know nothing of each other; job, which runs them); folders; filelist; the
# window (app) and the command-line tool (cli) sit on top and never include each other.
# Run as: cmake -DSOURCE_DIR=<src> -P CheckLayers.cmake
cmake_minimum_required(VERSION 3.24)

set(engine engine/input engine/pieces engine/tags engine/records engine/job)
set(allowed_core core)
set(allowed_engine/input core engine/input)
set(allowed_engine/pieces core engine/input engine/pieces)
set(allowed_engine/tags core engine/input engine/pieces engine/tags)
set(allowed_engine/records core engine/input engine/pieces engine/records)
set(allowed_engine/job core ${engine})
set(allowed_folders core folders)
set(allowed_filelist core folders filelist)
set(allowed_app core ${engine} folders filelist app)
set(allowed_cli core ${engine} folders filelist cli)

# The layer of an include path: its first folder, or its first two under engine/.
function(layer_of path out)
    if(path MATCHES "^engine/([a-z]+)/")
        set(${out} "engine/${CMAKE_MATCH_1}" PARENT_SCOPE)
    else()
        string(REGEX REPLACE "/.*" "" first "${path}")
        set(${out} "${first}" PARENT_SCOPE)
    endif()
endfunction()

set(violations "")
foreach(layer core ${engine} folders filelist app cli)
    file(GLOB_RECURSE sources "${SOURCE_DIR}/${layer}/*.h" "${SOURCE_DIR}/${layer}/*.cpp")
    foreach(source IN LISTS sources)
        file(STRINGS "${source}" includes REGEX "^[ \t]*#[ \t]*include[ \t]*\"[a-z]+/")
        foreach(line IN LISTS includes)
            string(REGEX REPLACE ".*\"([^\"]+)\".*" "\\1" included "${line}")
            layer_of("${included}" target)
            if(NOT target IN_LIST allowed_${layer})
                file(RELATIVE_PATH shown "${SOURCE_DIR}" "${source}")
                string(APPEND violations "  ${shown}: ${line}\n")
            endif()
        endforeach()
    endforeach()
endforeach()

# Every folder of src/ is one of the layers above, so none escapes the check.
file(GLOB_RECURSE all_sources RELATIVE "${SOURCE_DIR}" "${SOURCE_DIR}/*.h" "${SOURCE_DIR}/*.cpp")
foreach(source IN LISTS all_sources)
    layer_of("${source}" layer)
    if(NOT DEFINED allowed_${layer})
        string(APPEND violations "  ${source}: in no known layer\n")
    endif()
endforeach()

if(violations)
    message(FATAL_ERROR "Includes that point up or sideways:\n${violations}")
endif()
