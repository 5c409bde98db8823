# Built only when the plug-in's shared code is part of this (clang) build.
if(NOT TARGET HLD720)
  return()
endif()

target_compile_options(HLD720 PRIVATE -fsanitize=fuzzer-no-link,address)
add_executable(state_fuzzer StateFuzzer.cpp)
target_link_libraries(state_fuzzer PRIVATE hld_plugin_code hld_warnings)
target_include_directories(state_fuzzer PRIVATE ${HLD_THROWAWAY_HOME_DIR})
target_compile_options(state_fuzzer PRIVATE -fsanitize=fuzzer,address)
target_link_options(state_fuzzer PRIVATE -fsanitize=fuzzer,address)
