# Install rules of the libraries hosts link: the shared library with its version, its public
# headers under include/<Name>, a CMake package (find_package(<Name>) gives <Name>::<Name>)
# and a pkg-config file. Included once every library's folder is known.
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

set(MP_LIBRARY_VERSION 1.0.0)
set(MP_LIBRARY_SOVERSION 1)

# mp_install_library(Name HEADERS files... [CMAKE_DEPENDS lines...] [PC_REQUIRES modules...]
#                    [PC_REQUIRES_PRIVATE modules...] [PC_LIBS_PRIVATE flags...])
# CMAKE_DEPENDS are the lines of the package file that find what the targets link (each
# one find_dependency call or pkg_check_modules line); PC_* fill the pkg-config file.
function(mp_install_library name)
    cmake_parse_arguments(A "" ""
        "HEADERS;CMAKE_DEPENDS;PC_REQUIRES;PC_REQUIRES_PRIVATE;PC_LIBS_PRIVATE" ${ARGN})
    # Installed, a library finds its siblings beside itself wherever the tree lies: a
    # host's own run path does not reach a library's dependencies.
    set_target_properties(${name} PROPERTIES
        VERSION ${MP_LIBRARY_VERSION} SOVERSION ${MP_LIBRARY_SOVERSION}
        INSTALL_RPATH "$ORIGIN")
    install(TARGETS ${name} EXPORT ${name}Targets
        LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
        INCLUDES DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/${name})
    install(FILES ${A_HEADERS} DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/${name})

    set(package_dir ${CMAKE_INSTALL_LIBDIR}/cmake/${name})
    install(EXPORT ${name}Targets NAMESPACE ${name}:: DESTINATION ${package_dir})
    string(REPLACE ";" "\n" MP_PACKAGE_DEPENDS "${A_CMAKE_DEPENDS}")
    set(MP_PACKAGE_NAME ${name})
    set(config ${CMAKE_CURRENT_BINARY_DIR}/install/${name}Config.cmake)
    configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/install/PackageConfig.cmake.in
        ${config} INSTALL_DESTINATION ${package_dir})
    write_basic_package_version_file(${CMAKE_CURRENT_BINARY_DIR}/install/${name}ConfigVersion.cmake
        VERSION ${MP_LIBRARY_VERSION} COMPATIBILITY SameMajorVersion)
    install(FILES ${config} ${CMAKE_CURRENT_BINARY_DIR}/install/${name}ConfigVersion.cmake
        DESTINATION ${package_dir})

    # The file finds its prefix from where it lies, so the tree may be installed anywhere.
    file(RELATIVE_PATH MP_PC_PREFIX /root/${CMAKE_INSTALL_LIBDIR}/pkgconfig /root)
    string(REPLACE ";" " " MP_PC_REQUIRES "${A_PC_REQUIRES}")
    string(REPLACE ";" " " MP_PC_REQUIRES_PRIVATE "${A_PC_REQUIRES_PRIVATE}")
    string(REPLACE ";" " " MP_PC_LIBS_PRIVATE "${A_PC_LIBS_PRIVATE}")
    configure_file(${PROJECT_SOURCE_DIR}/cmake/install/library.pc.in
        ${CMAKE_CURRENT_BINARY_DIR}/install/${name}.pc @ONLY)
    install(FILES ${CMAKE_CURRENT_BINARY_DIR}/install/${name}.pc
        DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
endfunction()

set(MP_FFMPEG_MODULES libavformat libavcodec libavfilter libavutil libswscale libswresample)
string(REPLACE ";" " " mp_ffmpeg_list "${MP_FFMPEG_MODULES}")

mp_install_library(Rezorez
    HEADERS ${PROJECT_SOURCE_DIR}/rezorez/include/Rezorez.h
    CMAKE_DEPENDS "find_dependency(Threads)"
    PC_LIBS_PRIVATE -pthread)

file(GLOB mp_mediainput_headers ${PROJECT_SOURCE_DIR}/mediainput/include/*.h)
mp_install_library(MpMediaInput
    HEADERS ${mp_mediainput_headers}
    CMAKE_DEPENDS "find_dependency(Rezorez)" "find_dependency(Threads)"
        "find_dependency(PkgConfig)"
        "pkg_check_modules(FFMPEG REQUIRED IMPORTED_TARGET ${mp_ffmpeg_list})"
        "pkg_check_modules(LIBASS REQUIRED IMPORTED_TARGET libass)"
    PC_REQUIRES Rezorez ${MP_FFMPEG_MODULES}
    PC_REQUIRES_PRIVATE libass)

if(TARGET Framework)
    # The folder decides: the headers beside the library's public classes are its interface;
    # those under private/ serve its own files and tests and stay in the source tree.
    set(fw_header_globs "")
    foreach(dir ${FW_PUBLIC_DIRS})
        list(APPEND fw_header_globs ${dir}/*.h)
    endforeach()
    file(GLOB fw_headers ${fw_header_globs})
    mp_install_library(Framework
        HEADERS ${fw_headers}
        CMAKE_DEPENDS "find_dependency(Qt5 5.15 COMPONENTS Core Gui Widgets Network Xml)"
            "find_dependency(PkgConfig)"
            "pkg_check_modules(NETTLE REQUIRED IMPORTED_TARGET nettle)"
        PC_REQUIRES Qt5Core Qt5Gui Qt5Widgets Qt5Network Qt5Xml
        PC_REQUIRES_PRIVATE nettle)
endif()

if(TARGET MpPlayer)
    file(GLOB mp_player_headers ${PROJECT_SOURCE_DIR}/player/include/*.h)
    mp_install_library(MpPlayer
        HEADERS ${mp_player_headers}
        CMAKE_DEPENDS "find_dependency(MpMediaInput)" "find_dependency(Rezorez)"
            "find_dependency(Threads)" "find_dependency(Qt5 5.15 COMPONENTS Core Gui Widgets)"
            "find_dependency(OpenGL COMPONENTS OpenGL)"
            "find_dependency(PkgConfig)"
            "pkg_check_modules(FFMPEG REQUIRED IMPORTED_TARGET ${mp_ffmpeg_list})"
            "pkg_check_modules(SDL2 REQUIRED IMPORTED_TARGET sdl2)"
            "pkg_check_modules(PLAYER_FFMPEG_MORE REQUIRED IMPORTED_TARGET libpostproc)"
        PC_REQUIRES MpMediaInput Qt5Core Qt5Gui Qt5Widgets
        PC_REQUIRES_PRIVATE Rezorez sdl2 gl glu libpostproc)
endif()
