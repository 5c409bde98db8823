# Cross build for 64-bit Arm Linux with Debian's g++-aarch64-linux-gnu; the test programs run under
# qemu-user. The target's libraries and headers come from /usr/aarch64-linux-gnu only.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)

set(CMAKE_C_COMPILER aarch64-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER aarch64-linux-gnu-g++)

set(CMAKE_FIND_ROOT_PATH /usr/aarch64-linux-gnu)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_CROSSCOMPILING_EMULATOR qemu-aarch64 -L /usr/aarch64-linux-gnu)

# nlohmann_json is headers only, the same for every CPU: the build machine's copy, staged in a prefix of
# its own so that the rest of /usr/include (the build machine's C library) stays out of the target's
# include path.
set(HLD_HEADERS_ONLY_PREFIX ${CMAKE_BINARY_DIR}/headers-only)
file(MAKE_DIRECTORY ${HLD_HEADERS_ONLY_PREFIX}/include ${HLD_HEADERS_ONLY_PREFIX}/share/cmake)
file(CREATE_LINK /usr/include/nlohmann ${HLD_HEADERS_ONLY_PREFIX}/include/nlohmann SYMBOLIC)
file(CREATE_LINK /usr/share/cmake/nlohmann_json ${HLD_HEADERS_ONLY_PREFIX}/share/cmake/nlohmann_json SYMBOLIC)
list(APPEND CMAKE_FIND_ROOT_PATH ${HLD_HEADERS_ONLY_PREFIX})
