# Built only when the plug-in's shared code is part of this (clang) build. The VST3 wrapper's sources
# (the patched copy) are compiled in as for the bundle itself, and instrumented with the rest.
if(NOT TARGET HLD720)
  return()
endif()

add_executable(vst3_state_fuzzer Vst3StateFuzzer.cpp)
target_include_directories(vst3_state_fuzzer PRIVATE $<TARGET_PROPERTY:HLD720,INCLUDE_DIRECTORIES> ${HLD_THROWAWAY_HOME_DIR})
target_link_libraries(vst3_state_fuzzer PRIVATE HLD720 juce::juce_audio_plugin_client_VST3)
target_compile_options(vst3_state_fuzzer PRIVATE -fsanitize=fuzzer,address)
target_link_options(vst3_state_fuzzer PRIVATE -fsanitize=fuzzer,address)
