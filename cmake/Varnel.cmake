# Helpers shared by every module's CMakeLists.

# varnel_headers(<target> <PUBLIC|INTERFACE> <folder>...)
# Headers are included by their path from the source root ("foundation/Blowfish.h"), but only
# by targets that link the target owning them: each folder gets a symbolic link in an include
# tree of its own target in the build folder, and that tree is the target's include directory.
# There is no global include path, so including a header of a target one does not link fails.
function(varnel_headers target scope)
    set(root ${CMAKE_BINARY_DIR}/include/${target})
    foreach(folder ${ARGN})
        get_filename_component(parent ${root}/${folder} DIRECTORY)
        file(MAKE_DIRECTORY ${parent})
        file(CREATE_LINK ${CMAKE_SOURCE_DIR}/${folder} ${root}/${folder} SYMBOLIC)
    endforeach()
    target_include_directories(${target} ${scope} ${root})
endfunction()

# Shared libraries link static archives without re-exporting anything from them: each module
# keeps its own copy of the foundation's globals. This also makes the type information of the
# archives' classes local to the module; casts and catches across modules match by type name
# all the same (see platform/runtime/PlatformRt.h). A class that a shared library exports
# with its type information defines its key function in the library's own sources.
function(varnel_hide_static_exports target)
    target_link_options(${target} PRIVATE "LINKER:--exclude-libs,ALL" "LINKER:--no-undefined")
endfunction()

# varnel_add_tests(<name> SOURCES ... LIBS ... [LABELS ...])
# One test program per module; every gtest case becomes a ctest test.
function(varnel_add_tests name)
    cmake_parse_arguments(ARG "" "" "SOURCES;LIBS;LABELS" ${ARGN})
    add_executable(${name} ${ARG_SOURCES})
    set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
    target_link_libraries(${name} PRIVATE ${ARG_LIBS} test_support GTest::gtest GTest::gmock GTest::gtest_main
                                          Threads::Threads)
    target_compile_definitions(${name} PRIVATE VARNEL_BIN_DIR="${VARNEL_BIN_DIR}"
                                               VARNEL_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
    # What a test keeps without a data folder of its own stays in the build folder, never in
    # the user's.
    set(props ENVIRONMENT "QT_QPA_PLATFORM=offscreen" ENVIRONMENT_MODIFICATION
              "XDG_DATA_HOME=set:${CMAKE_BINARY_DIR}/tests/data-home")
    if(ARG_LABELS)
        list(APPEND props LABELS "${ARG_LABELS}")
    endif()
    gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
                         PROPERTIES ${props})
endfunction()
