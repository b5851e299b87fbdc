# The renderer's round trip replays its bytes into libvterm, a terminal emulator.
find_package(PkgConfig REQUIRED)
pkg_check_modules(VTERM REQUIRED vterm)
target_include_directories(test_${sub} PRIVATE ${VTERM_INCLUDE_DIRS})
target_link_libraries(test_${sub} PRIVATE ${VTERM_LINK_LIBRARIES})
