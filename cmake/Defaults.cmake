# Flags shared by every target of ours; dependency headers come in as system headers.
option(MP_FUZZ "Build the libFuzzer targets (clang) instead of their corpus replays" OFF)
if(MP_FUZZ)
    add_compile_options(-fsanitize=fuzzer-no-link,address,undefined
                        -fno-sanitize-recover=undefined -fno-omit-frame-pointer -g -O1)
    add_link_options(-fsanitize=address,undefined)
elseif(MP_SANITIZE)
    if(MP_SANITIZE MATCHES "thread")
        add_compile_options(-fsanitize=thread -g -O1)
        add_link_options(-fsanitize=thread)
    else()
        add_compile_options(-fsanitize=${MP_SANITIZE} -fno-sanitize-recover=undefined
                            -fno-omit-frame-pointer -g)
        add_link_options(-fsanitize=${MP_SANITIZE})
    endif()
endif()

# Shared libraries must resolve every symbol; clang leaves the sanitizer runtime to the
# program that loads them, so the fuzz build cannot check that.
function(mp_no_undefined target)
    if(NOT MP_FUZZ)
        target_link_options(${target} PRIVATE -Wl,--no-undefined)
    endif()
endfunction()

function(mp_defaults target)
    # The fuzz build uses another compiler, whose warnings gcc's -Werror never saw.
    if(MP_FUZZ)
        target_compile_options(${target} PRIVATE -Wall -Wextra)
    else()
        target_compile_options(${target} PRIVATE -Wall -Wextra -Werror)
    endif()
    target_compile_definitions(${target} PRIVATE QT_DISABLE_DEPRECATED_BEFORE=0x050F00)
endfunction()

# mp_add_library(Name SOURCES ... [INCLUDE dirs] [PRIVATE_INCLUDE dirs] [LINK targets])
# One set of objects serves the shared library and a static twin; tests of hidden
# classes link the twin, export checks look at the shared one.
function(mp_add_library name)
    cmake_parse_arguments(A "" "" "SOURCES;INCLUDE;PRIVATE_INCLUDE;LINK" ${ARGN})
    add_library(${name}Obj OBJECT ${A_SOURCES})
    # A header that a pull adds must be moc'ed in a build tree made before it came: make
    # the code generator depend on every header, not only on those of its last run.
    set(headers ${A_SOURCES})
    list(FILTER headers INCLUDE REGEX "\\.h$")
    if(headers)
        set_property(TARGET ${name}Obj PROPERTY AUTOGEN_TARGET_DEPENDS ${headers})
    endif()
    mp_defaults(${name}Obj)
    target_include_directories(${name}Obj PUBLIC ${A_INCLUDE} PRIVATE ${A_PRIVATE_INCLUDE})
    target_link_libraries(${name}Obj PUBLIC ${A_LINK})

    add_library(${name} SHARED $<TARGET_OBJECTS:${name}Obj>)
    # Installed, the headers come from the install tree instead (see MpInstall.cmake).
    foreach(dir ${A_INCLUDE})
        target_include_directories(${name} PUBLIC $<BUILD_INTERFACE:${dir}>)
    endforeach()
    target_link_libraries(${name} PUBLIC ${A_LINK})
    mp_no_undefined(${name})

    add_library(${name}Static STATIC $<TARGET_OBJECTS:${name}Obj>)
    target_include_directories(${name}Static PUBLIC ${A_INCLUDE} ${A_PRIVATE_INCLUDE})
    target_link_libraries(${name}Static PUBLIC ${A_LINK})
endfunction()
