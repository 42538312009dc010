# tarvo_add_library(<target> COMPONENT <name> SOURCES ... [PUBLIC ...] [PRIVATE ...] [PC_REQUIRES ...] [PC_LIBS ...])
#
# Builds one shared library of the family with its alias Tarvo::<name>,
# installs it with its headers into the TarvoTargets export set and writes its
# pkg-config file.
function(tarvo_add_library target)
    cmake_parse_arguments(ARG "" "COMPONENT" "SOURCES;PUBLIC;PRIVATE;PC_REQUIRES;PC_LIBS" ${ARGN})
    add_library(${target} SHARED ${ARG_SOURCES})
    add_library(Tarvo::${ARG_COMPONENT} ALIAS ${target})
    set_target_properties(${target} PROPERTIES EXPORT_NAME ${ARG_COMPONENT}
        VERSION ${PROJECT_VERSION} SOVERSION ${PROJECT_VERSION_MAJOR})
    # At least C++17 for whoever links it; a feature rather than a flag, so
    # that an application's newer standard stays.
    target_compile_features(${target} PUBLIC cxx_std_17)
    target_include_directories(${target} PUBLIC
        $<BUILD_INTERFACE:${CMAKE_CURRENT_SOURCE_DIR}/include>
        $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}>)
    # Calls inside a library go straight to their target rather than through
    # the PLT: the inline bit-stream and table helpers are on every hot path.
    target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic
        -fvisibility-inlines-hidden -fno-semantic-interposition)
    # Assertion messages name the source relative to the library
    # ("src/Decoder.cpp"), not the path of the machine that built it.
    target_compile_options(${target} PRIVATE "-fmacro-prefix-map=${CMAKE_CURRENT_SOURCE_DIR}/=")
    if(ARG_PUBLIC)
        target_link_libraries(${target} PUBLIC ${ARG_PUBLIC})
    endif()
    if(ARG_PRIVATE)
        target_link_libraries(${target} PRIVATE ${ARG_PRIVATE})
    endif()
    # The shared object goes to the libraries' package, what compiles
    # against it (headers, the .so link, CMake and pkg-config files) to -dev.
    install(TARGETS ${target} EXPORT TarvoTargets
        LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT libraries NAMELINK_COMPONENT dev
        RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT libraries)
    install(DIRECTORY include/ TYPE INCLUDE COMPONENT dev)

    string(REPLACE ";" " " pc_requires "${ARG_PC_REQUIRES}")
    string(REPLACE ";" " " pc_libs "${ARG_PC_LIBS}")
    file(GENERATE OUTPUT ${PROJECT_BINARY_DIR}/pkgconfig/${target}.pc CONTENT
"prefix=\${pcfiledir}/../..
libdir=\${prefix}/${CMAKE_INSTALL_LIBDIR}
includedir=\${prefix}/${CMAKE_INSTALL_INCLUDEDIR}

Name: ${target}
Description: Tarvo ${ARG_COMPONENT} library
Version: ${PROJECT_VERSION}
Requires: ${pc_requires}
Libs: -L\${libdir} -l${target}
Libs.private: ${pc_libs}
Cflags: -I\${includedir}
")
    install(FILES ${PROJECT_BINARY_DIR}/pkgconfig/${target}.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig
        COMPONENT dev)
    set_property(GLOBAL APPEND PROPERTY TARVO_COMPONENTS ${ARG_COMPONENT})
endfunction()

# tarvo_add_tests(<target> SOURCES ... LINKS ...)
#
# One GoogleTest executable per library; shared data is found through
# TARVO_SHARED_DIR and every test has a timeout.
function(tarvo_add_tests target)
    if(NOT BUILD_TESTING)
        return()
    endif()
    cmake_parse_arguments(ARG "" "" "SOURCES;LINKS" ${ARGN})
    add_executable(${target} ${ARG_SOURCES})
    target_link_libraries(${target} PRIVATE ${ARG_LINKS} GTest::gtest GTest::gmock GTest::gtest_main Threads::Threads)
    target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic)
    target_compile_definitions(${target} PRIVATE TARVO_SHARED_DIR="${TARVO_SHARED_DIR}"
        TARVO_SOURCE_DIR="${PROJECT_SOURCE_DIR}" TARVO_BINARY_DIR="${PROJECT_BINARY_DIR}")
    # The corpus-wide tests take about a minute under the sanitizers on a busy
    # machine; the limit is there to end a hung test, not to time one.
    gtest_discover_tests(${target} DISCOVERY_TIMEOUT 60 NO_PRETTY_VALUES PROPERTIES TIMEOUT 300)
endfunction()

# tarvo_add_benchmark(<target> SOURCES ... LINKS ...)
#
# A Google Benchmark program in build/bin; never run by ctest.
function(tarvo_add_benchmark target)
    cmake_parse_arguments(ARG "" "" "SOURCES;LINKS" ${ARGN})
    add_executable(${target} ${ARG_SOURCES})
    target_link_libraries(${target} PRIVATE ${ARG_LINKS} benchmark::benchmark Threads::Threads)
    target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic)
    target_compile_definitions(${target} PRIVATE TARVO_SHARED_DIR="${TARVO_SHARED_DIR}")
endfunction()
