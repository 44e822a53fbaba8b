# Builds JUCE from a patched copy of the installed modules. Every patch in juce-patches/ (applied
# in name order with `patch -p1` inside the modules folder) mends JUCE code that outside input
# reaches; each file says at its top what it fixes and why. Include this right after
# find_package(JUCE): it copies the modules once per change of the patches, then points every
# JUCE target at the copy, so nothing is compiled from the unpatched tree.
function(undalor_patch_juce_modules patch_dir)
    find_program(UNDALOR_PATCH_PROGRAM patch REQUIRED)
    file(GLOB patches CONFIGURE_DEPENDS "${patch_dir}/*.patch")
    list(SORT patches)
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${patches})

    set(original "${JUCE_MODULES_DIR}")
    set(copy "${CMAKE_BINARY_DIR}/juce-modules")

    # The copy is remade whenever the installed JUCE or the set of patches changes.
    set(stamp_text "${original}\n")
    foreach(p IN LISTS patches)
        file(SHA256 "${p}" hash)
        string(APPEND stamp_text "${p} ${hash}\n")
    endforeach()
    set(stamp "${copy}/.undalor-patches")
    set(old_stamp "")
    if(EXISTS "${stamp}")
        file(READ "${stamp}" old_stamp)
    endif()
    if(NOT old_stamp STREQUAL stamp_text)
        file(REMOVE_RECURSE "${copy}")
        file(COPY "${original}/" DESTINATION "${copy}")
        foreach(p IN LISTS patches)
            execute_process(
                COMMAND ${UNDALOR_PATCH_PROGRAM} -p1 --forward --batch --no-backup-if-mismatch -i "${p}"
                WORKING_DIRECTORY "${copy}"
                RESULT_VARIABLE result
                OUTPUT_VARIABLE out
                ERROR_VARIABLE out)
            if(NOT result EQUAL 0)
                file(REMOVE_RECURSE "${copy}")
                message(FATAL_ERROR "The JUCE patch ${p} does not apply to the JUCE modules in "
                    "${original} (has the juce-modules-source package changed?). Refresh the patch "
                    "for this JUCE or drop it.\n${out}")
            endif()
        endforeach()
        file(WRITE "${stamp}" "${stamp_text}")
    endif()

    # Every target JUCE's config made names its files by the installed folder: redirect them all.
    get_property(module_names GLOBAL PROPERTY _juce_module_names)
    set(targets ${module_names} juce_vst3_headers juce_lilv_headers juce_audio_plugin_client_utils)
    foreach(kind IN ITEMS VST3 VST AU AUv3 AAX LV2 Standalone Unity)
        list(APPEND targets juce_audio_plugin_client_${kind})
    endforeach()
    foreach(t IN LISTS targets)
        if(NOT TARGET ${t})
            continue()
        endif()
        foreach(prop IN ITEMS INTERFACE_SOURCES INTERFACE_INCLUDE_DIRECTORIES
                INTERFACE_JUCE_MODULE_SOURCES INTERFACE_JUCE_MODULE_HEADERS INTERFACE_JUCE_MODULE_PATH)
            get_target_property(value ${t} ${prop})
            if(value)
                string(REPLACE "${original}" "${copy}" value "${value}")
                set_target_properties(${t} PROPERTIES ${prop} "${value}")
            endif()
        endforeach()
    endforeach()
    set(JUCE_MODULES_DIR "${copy}" CACHE INTERNAL "The path to JUCE modules" FORCE)
endfunction()
