# Collects the sources of a folder tree so that new class files need no CMake edit.
function(vendamo_glob_sources out)
    set(result)
    foreach(dir IN LISTS ARGN)
        file(GLOB_RECURSE found CONFIGURE_DEPENDS
            ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/*.cpp
            ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/*.h)
        list(APPEND result ${found})
    endforeach()
    set(${out} ${result} PARENT_SCOPE)
endfunction()

set(VENDAMO_TEST_DISCOVERY_TIMEOUT 900 CACHE STRING "Seconds a test program may take to list its tests")

# One test program per area: every *.cpp of the folder plus the shared main().
function(vendamo_add_test_program name)
    cmake_parse_arguments(ARG "" "" "SOURCES;LIBRARIES" ${ARGN})
    add_executable(${name} ${ARG_SOURCES} ${PROJECT_SOURCE_DIR}/tests/common/test_main.cpp)
    target_link_libraries(${name} PRIVATE vendamo_testsupport ${ARG_LIBRARIES})
    # Every test program uses the support library's precompiled GoogleTest and Qt headers: one
    # copy for all of them, as each copy takes some 200 MB.
    target_precompile_headers(${name} REUSE_FROM vendamo_testsupport)
    # Listing the tests runs the program as it is built. The time allowed guards against a
    # hang only: on a machine busy with other work an instrumented program took over a minute
    # to list its tests, and the build failed for it.
    gtest_discover_tests(${name}
        DISCOVERY_TIMEOUT ${VENDAMO_TEST_DISCOVERY_TIMEOUT}
        PROPERTIES
            ENVIRONMENT "QT_QPA_PLATFORM=offscreen"
            ENVIRONMENT "QTWEBENGINE_DISABLE_SANDBOX=1"
            ENVIRONMENT "VENDAMO_SOURCE_DIR=${PROJECT_SOURCE_DIR}"
            ENVIRONMENT "VENDAMO_BUILD_DIR=${PROJECT_BINARY_DIR}"
            ENVIRONMENT "VENDAMO_TEST_DATABASE_URL=")
    vendamo_add_whole_test(${name} whole.${name} "")
endfunction()

# The test program once whole, in one process, beside its tests one by one: a fault at exit or
# one test spoiling the next shows only so. Costed high so that CTest starts it early. The time
# allowed guards against a hang only: on a machine busy with other builds the host program's
# tests alone took twelve minutes whole, and under the sanitizers the report programs' volume
# tests take over half an hour, so it is a setting.
set(VENDAMO_WHOLE_TEST_TIMEOUT 3600 CACHE STRING "Seconds a test program run whole may take")
function(vendamo_add_whole_test name test_name database_url)
    add_test(NAME ${test_name} COMMAND ${name} ${ARGN})
    set_tests_properties(${test_name} PROPERTIES
        LABELS whole
        COST 10000
        TIMEOUT ${VENDAMO_WHOLE_TEST_TIMEOUT}
        ENVIRONMENT "QT_QPA_PLATFORM=offscreen;QTWEBENGINE_DISABLE_SANDBOX=1;VENDAMO_SOURCE_DIR=${PROJECT_SOURCE_DIR};VENDAMO_BUILD_DIR=${PROJECT_BINARY_DIR};VENDAMO_TEST_DATABASE_URL=${database_url}")
endfunction()

# Runs a test program a second time with every test on the throw-away PostgreSQL server
# (tests/CMakeLists.txt starts it as the fixture "postgres"), the tests named "pg.<test>".
# Each test process works in a database of its own, so these run in parallel too.
# FILTER: a GoogleTest filter naming the tests that touch the database.
function(vendamo_add_postgres_tests name)
    cmake_parse_arguments(ARG "" "FILTER" "" ${ARGN})
    if(NOT VENDAMO_TEST_POSTGRES)
        return()
    endif()
    set(filter)
    if(ARG_FILTER)
        set(filter TEST_FILTER "${ARG_FILTER}")
    endif()
    gtest_discover_tests(${name}
        TEST_PREFIX "pg."
        ${filter}
        DISCOVERY_TIMEOUT ${VENDAMO_TEST_DISCOVERY_TIMEOUT}
        PROPERTIES
            FIXTURES_REQUIRED postgres
            LABELS postgres
            ENVIRONMENT "QT_QPA_PLATFORM=offscreen"
            ENVIRONMENT "QTWEBENGINE_DISABLE_SANDBOX=1"
            ENVIRONMENT "VENDAMO_SOURCE_DIR=${PROJECT_SOURCE_DIR}"
            ENVIRONMENT "VENDAMO_BUILD_DIR=${PROJECT_BINARY_DIR}"
            ENVIRONMENT "VENDAMO_TEST_DATABASE_URL=${VENDAMO_TEST_POSTGRES_URL}")
    set(whole_filter)
    if(ARG_FILTER)
        set(whole_filter "--gtest_filter=${ARG_FILTER}")
    endif()
    vendamo_add_whole_test(${name} pg.whole.${name} "${VENDAMO_TEST_POSTGRES_URL}" ${whole_filter})
    set_property(TEST pg.whole.${name} APPEND PROPERTY LABELS postgres)
    set_tests_properties(pg.whole.${name} PROPERTIES FIXTURES_REQUIRED postgres)
endfunction()
