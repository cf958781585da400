# Cross-build for 64-bit Windows with Debian's MinGW-w64. The posix thread-model compilers
# are the ones whose libstdc++ has std::thread, std::mutex and std::this_thread.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(PANELCFG_MINGW_TRIPLET x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${PANELCFG_MINGW_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${PANELCFG_MINGW_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER ${PANELCFG_MINGW_TRIPLET}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${PANELCFG_MINGW_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Everything linked in statically, winpthread included, so an .exe runs on its own
# without the compiler's DLLs beside it.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")

# Windows programs built here run through Wine: CTest starts each test with this wrapper.
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/../scripts/wine-run.sh)
