# Helpers shared by every module's CMakeLists.

# varnel_headers(<target> <PUBLIC|INTERFACE> <folder>...)
# Headers are included by their path from the source root ("foundation/codec/Blowfish.h"), but only
# by targets that link the target owning them: each folder gets a symbolic link in an include
# tree of its own target in the build folder, and that tree is the target's include directory.
# There is no global include path, so including a header of a target one does not link fails.
function(varnel_headers target scope)
    set(root ${CMAKE_BINARY_DIR}/include/${target})
    foreach(folder ${ARGN})
        # A build folder made when the tree held a parent of this folder keeps a link to that
        # parent: it goes, so that the link below is made beside the real folder, not in it.
        set(prefix "")
        string(REPLACE "/" ";" parts ${folder})
        foreach(part ${parts})
            string(APPEND prefix "${part}")
            if(NOT prefix STREQUAL folder AND IS_SYMLINK ${root}/${prefix})
                file(REMOVE ${root}/${prefix})
            endif()
            string(APPEND prefix "/")
        endforeach()
        get_filename_component(parent ${root}/${folder} DIRECTORY)
        file(MAKE_DIRECTORY ${parent})
        file(CREATE_LINK ${CMAKE_SOURCE_DIR}/${folder} ${root}/${folder} SYMBOLIC)
    endforeach()
    target_include_directories(${target} ${scope} ${root})
endfunction()

# Shared objects are linked with every symbol resolved (VARNEL_NO_UNDEFINED), except in the fuzz
# build: there the instrumented code of every object calls the sanitizer runtimes and the
# fuzzer's coverage hooks (__asan_*, __sancov_lowest_stack), which only the program links and
# exports, so a shared object cannot resolve them on its own.
if(VARNEL_FUZZ)
    set(VARNEL_NO_UNDEFINED "")
else()
    set(VARNEL_NO_UNDEFINED "LINKER:--no-undefined")
endif()

# Shared libraries link static archives without re-exporting anything from them: each module
# keeps its own copy of the foundation's globals. This also makes the type information of the
# archives' classes local to the module; casts and catches across modules match by type name
# all the same (see platform/runtime/PlatformRt.h). A class that a shared library exports
# with its type information defines its key function in the library's own sources.
function(varnel_hide_static_exports target)
    target_link_options(${target} PRIVATE "LINKER:--exclude-libs,ALL" ${VARNEL_NO_UNDEFINED})
endfunction()

# varnel_rule_plugin(<target>): a rule plug-in exports its entry points only
# ("CreateDllInstance", "DestroyDllInstance", "GetEngineFactory"; cmake/rule_plugin.map): the
# classes it compiles in, the contracts' type information and the template code it instantiates
# stay its own. The plug-in is listed for the export check (scripts/check_exports.py).
set(VARNEL_RULE_PLUGIN_MAP ${CMAKE_CURRENT_LIST_DIR}/rule_plugin.map)
function(varnel_rule_plugin target)
    varnel_hide_static_exports(${target})
    target_link_options(${target} PRIVATE "LINKER:--version-script=${VARNEL_RULE_PLUGIN_MAP}")
    set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${VARNEL_RULE_PLUGIN_MAP})
    set_property(GLOBAL APPEND PROPERTY VARNEL_RULE_PLUGINS ${target})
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
    foreach(label ${ARG_LABELS})
        set_property(GLOBAL APPEND PROPERTY VARNEL_TEST_LABELS ${label})
        set_property(GLOBAL APPEND PROPERTY VARNEL_TESTS_LABELLED_${label} ${name})
    endforeach()
    gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
                         PROPERTIES ${props})
endfunction()

# varnel_label_targets(): for each label of varnel_add_tests, the target tests_<label> builds
# the test programs of that label and what they run beside them (their dependencies), so that
# `ctest -L <label>` runs in a build folder that built only those (tests_threads: the
# ThreadSanitizer pass of scripts/test.sh). Called once every test program is declared.
function(varnel_label_targets)
    get_property(labels GLOBAL PROPERTY VARNEL_TEST_LABELS)
    list(REMOVE_DUPLICATES labels)
    foreach(label ${labels})
        get_property(programs GLOBAL PROPERTY VARNEL_TESTS_LABELLED_${label})
        add_custom_target(tests_${label} DEPENDS ${programs})
    endforeach()
endfunction()

# The page library comes into a binary one way only: as its static parts (sorvane_static: its
# tests and benchmarks, which see the module's own globals) or as libSorvane.so (everything
# else). A binary holding both holds two copies of the page library's classes and globals.
# The paint part alone, which keeps no globals of the page, is the exception: the number kinds'
# drawing (numdraw) links it statically. varnel_check_page_library() walks what each executable
# and shared object of the source tree links, its static and shared dependencies alike, and
# fails the configuration when one reaches both.
function(varnel_collect_targets dir out)
    get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
    get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
    foreach(sub ${subdirs})
        varnel_collect_targets(${sub} more)
        list(APPEND targets ${more})
    endforeach()
    set(${out} ${targets} PARENT_SCOPE)
endfunction()

# The targets of the source tree that <target> links, directly or through its dependencies;
# libSorvane.so is reported but not entered (its own objects are the page library). With
# [outside], that variable also gets what the closure links from outside the source tree
# (imported targets such as Qt6::Gui, and libraries named by path or by name).
function(varnel_link_closure target out)
    set(outside_seen)
    set(seen)
    set(todo ${target})
    while(todo)
        list(POP_FRONT todo current)
        set(deps)
        if(NOT current STREQUAL "Sorvane" OR current STREQUAL target)
            get_target_property(type ${current} TYPE)
            if(NOT type STREQUAL "INTERFACE_LIBRARY")
                get_target_property(direct ${current} LINK_LIBRARIES)
                if(direct)
                    list(APPEND deps ${direct})
                endif()
            endif()
            get_target_property(iface ${current} INTERFACE_LINK_LIBRARIES)
            if(iface)
                list(APPEND deps ${iface})
            endif()
        endif()
        foreach(dep ${deps})
            string(REGEX REPLACE "^\\$<LINK_ONLY:(.*)>$" "\\1" dep "${dep}")
            if(dep MATCHES "^\\$<" OR dep IN_LIST seen)
                continue()
            endif()
            if(NOT TARGET ${dep})
                list(APPEND outside_seen ${dep})
                continue()
            endif()
            get_target_property(imported ${dep} IMPORTED)
            if(imported)
                if(NOT dep IN_LIST outside_seen)
                    list(APPEND outside_seen ${dep})
                    list(APPEND todo ${dep})
                endif()
                continue()
            endif()
            list(APPEND seen ${dep})
            list(APPEND todo ${dep})
        endforeach()
    endwhile()
    set(${out} ${seen} PARENT_SCOPE)
    if(ARGC GREATER 2)
        list(REMOVE_DUPLICATES outside_seen)
        set(${ARGV2} ${outside_seen} PARENT_SCOPE)
    endif()
endfunction()

function(varnel_check_page_library)
    # The paint part is left out (see above).
    set(static_parts)
    foreach(part model output widgets)
        list(APPEND static_parts sorvane_${part} sorvane_${part}_objects)
    endforeach()
    varnel_collect_targets(${CMAKE_SOURCE_DIR} targets)
    set(both)
    foreach(target ${targets})
        get_target_property(type ${target} TYPE)
        if(target STREQUAL "Sorvane" OR NOT type MATCHES "^(EXECUTABLE|SHARED_LIBRARY|MODULE_LIBRARY)$")
            continue()
        endif()
        varnel_link_closure(${target} closure)
        if("Sorvane" IN_LIST closure)
            foreach(part sorvane_static ${static_parts})
                if(part IN_LIST closure)
                    list(APPEND both ${target})
                    break()
                endif()
            endforeach()
        endif()
    endforeach()
    if(both)
        list(JOIN both ", " names)
        message(FATAL_ERROR "These targets link both the static page library (sorvane_static) and "
                            "libSorvane.so, so they would hold two copies of it: ${names}")
    endif()
endfunction()

# An engine never holds a rule panel: the engines and factories of a rule (every target named
# <kind>_engine) run without the rule interface, so a combiner reaches the rules it combines
# through their engine factories only. varnel_check_engine_targets() fails the configuration
# when the link closure of such a target holds rule_interface.
function(varnel_check_engine_targets)
    varnel_collect_targets(${CMAKE_SOURCE_DIR} targets)
    set(offending)
    foreach(target ${targets})
        if(NOT target MATCHES "_engine$")
            continue()
        endif()
        varnel_link_closure(${target} closure)
        if("rule_interface" IN_LIST closure)
            list(APPEND offending ${target})
        endif()
    endforeach()
    if(offending)
        list(JOIN offending ", " names)
        message(FATAL_ERROR "These engine targets link the rule interface (rule_interface), "
                            "which no engine may reach: ${names}")
    endif()
endfunction()

# varnel_no_qt(<target>...): the targets are plain C++ that engines, tools and the services link
# as they are: they link neither Qt nor any part of the page library (the paint part included).
# A target is declared so where it is defined. varnel_check_no_qt() walks the link closure of
# every target so declared and fails the configuration when one links Qt or a page part,
# directly or through what it links. Each target has its own include tree, so such a target
# cannot include a page or Qt header either.
function(varnel_no_qt)
    set_property(TARGET ${ARGN} PROPERTY VARNEL_NO_QT TRUE)
endfunction()

function(varnel_check_no_qt)
    set(page_parts Sorvane sorvane_static sorvane_fixtures)
    foreach(part paint model output widgets)
        list(APPEND page_parts sorvane_${part} sorvane_${part}_objects)
    endforeach()
    varnel_collect_targets(${CMAKE_SOURCE_DIR} targets)
    set(wrong)
    foreach(target ${targets})
        get_target_property(plain ${target} VARNEL_NO_QT)
        if(NOT plain)
            continue()
        endif()
        varnel_link_closure(${target} closure outside)
        set(found)
        foreach(dep ${closure})
            if(dep IN_LIST page_parts)
                list(APPEND found ${dep})
            endif()
        endforeach()
        foreach(dep ${outside})
            if(dep MATCHES "(^|/|-l|lib)Qt[0-9]")
                list(APPEND found ${dep})
            endif()
        endforeach()
        if(found)
            list(JOIN found " " names)
            list(APPEND wrong "${target} (${names})")
        endif()
    endforeach()
    if(wrong)
        list(JOIN wrong ", " names)
        message(FATAL_ERROR "These targets must link neither Qt nor a part of the page library, "
                            "but they do, directly or through what they link: ${names}")
    endif()
endfunction()
