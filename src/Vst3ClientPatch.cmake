# The VST3 wrapper that ships inside our plug-in, built from a patched copy of the framework's source.
# Before it reads a component state the host hands back, it asks Vst3ChunkCheck: the wrapper trusts the
# size field of its own private data at the chunk's end, and a damaged one sends it reading far outside
# the chunk (a crash in the host) before our state check could run. Every edit is checked: a framework
# source that no longer matches stops the configuration rather than building an unguarded wrapper.

get_target_property(hld_juce_module_path juce::juce_audio_plugin_client INTERFACE_JUCE_MODULE_PATH)
set(hld_client_dir "${hld_juce_module_path}/juce_audio_plugin_client")
set(hld_client_source "${hld_client_dir}/juce_audio_plugin_client_VST3.cpp")
set(hld_wrapper_source "${hld_client_dir}/VST3/juce_VST3_Wrapper.cpp")
set(hld_patched_wrapper "${CMAKE_CURRENT_BINARY_DIR}/vst3_client/juce_VST3_Wrapper.cpp")

# The VST3 target compiles every format's client source (each builds only for its own format); the VST3
# one is the one replaced.
get_target_property(hld_client_sources juce_audio_plugin_client_VST3 INTERFACE_SOURCES)
list(FIND hld_client_sources "${hld_client_source}" hld_client_index)
if(hld_client_index EQUAL -1)
  message(FATAL_ERROR "The VST3 client is not built from ${hld_client_source}: "
                      "check the wrapper patch against this version of the framework")
endif()

function(hld_patch_text variable anchor replacement expected_count)
  string(REGEX MATCHALL "${anchor}" found "${${variable}}")
  list(LENGTH found count)
  if(NOT count EQUAL expected_count)
    message(FATAL_ERROR "VST3 wrapper patch: '${anchor}' found ${count} times, expected ${expected_count}")
  endif()
  string(REGEX REPLACE "${anchor}" "${replacement}" patched "${${variable}}")
  set(${variable} "${patched}" PARENT_SCOPE)
endfunction()

file(READ "${hld_wrapper_source}" hld_wrapper_text)
# The copy lives elsewhere, so its includes relative to the framework's folder become absolute.
hld_patch_text(hld_wrapper_text "#include \"\\.\\./utility/" "#include \"${hld_client_dir}/utility/" 5)
hld_patch_text(hld_wrapper_text
  "(#include <juce_audio_processors/format_types/juce_VST3Common.h>\n)"
  "\\1#include \"processor/Vst3ChunkCheck.h\"\n" 1)
hld_patch_text(hld_wrapper_text
  "(    void setStateInformation \\(const void\\* data, int sizeAsInt\\)\n    {\n)"
  "\\1        if (! Vst3ChunkCheck::isSafeToRead (data, sizeAsInt))\n            return;\n\n" 1)

file(WRITE "${hld_patched_wrapper}.new" "${hld_wrapper_text}")
file(COPY_FILE "${hld_patched_wrapper}.new" "${hld_patched_wrapper}" ONLY_IF_DIFFERENT)
file(REMOVE "${hld_patched_wrapper}.new")
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${hld_wrapper_source}")

list(REMOVE_AT hld_client_sources ${hld_client_index})
list(INSERT hld_client_sources ${hld_client_index} "${hld_patched_wrapper}")
set_property(TARGET juce_audio_plugin_client_VST3 PROPERTY INTERFACE_SOURCES "${hld_client_sources}")
