# Lets a test or benchmark program use the plug-in's shared-code library: the same JUCE build,
# module headers and compile definitions, with nothing compiled twice.
function(undalor_use_shared_code target)
    target_link_libraries(${target} PRIVATE UndalorRack)
    target_include_directories(${target} PRIVATE
        $<TARGET_PROPERTY:UndalorRack,INCLUDE_DIRECTORIES>)
    target_compile_definitions(${target} PRIVATE
        $<TARGET_PROPERTY:UndalorRack,COMPILE_DEFINITIONS>)
    target_compile_features(${target} PRIVATE cxx_std_17)
endfunction()
