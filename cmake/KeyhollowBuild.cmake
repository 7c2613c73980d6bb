# Shared build settings: warnings, sanitizers and the helpers that register units and tests.

set(KEYHOLLOW_WARNINGS -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor -Woverloaded-virtual)
if(KEYHOLLOW_WERROR)
    list(APPEND KEYHOLLOW_WARNINGS -Werror)
endif()

if(KEYHOLLOW_SANITIZE)
    add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
    add_link_options(-fsanitize=address,undefined)
endif()

# Hardening, as desktop programs that hold secrets ship: canaries on every stack frame with an
# array or an address taken, checked libc calls where the object size is known, a position-
# independent executable, relocations resolved at start and then made read-only (lazy binding
# would also leave register contents on the stack), a stack that cannot execute, and control-flow
# protection (CET) on x86-64. scripts/check-hardening.sh checks a built binary for all of them.
# Sanitizer and fuzzing builds go without: the fortified libc calls bypass the sanitizers'
# interceptors, and those builds are for finding faults, not for shipping.
if(KEYHOLLOW_HARDEN AND NOT KEYHOLLOW_SANITIZE AND NOT KEYHOLLOW_FUZZ)
    include(CheckCXXSourceCompiles)
    include(CheckPIESupported)
    check_pie_supported(LANGUAGES CXX)
    set(CMAKE_POSITION_INDEPENDENT_CODE ON)

    add_compile_options(-fstack-protector-strong)
    if(CMAKE_SYSTEM_PROCESSOR MATCHES "^(x86_64|AMD64|amd64)$")
        add_compile_options(-fcf-protection=full)
    endif()
    add_link_options(LINKER:-z,relro LINKER:-z,now LINKER:-z,noexecstack)

    # Level 3 needs __builtin_dynamic_object_size (g++ 12) and glibc 2.34; glibc quietly lowers the
    # level to 2 when the compiler lacks it, so the check reads the level glibc settled on.
    # _FORTIFY_SOURCE needs the optimiser, so Debug builds leave it out.
    set(CMAKE_REQUIRED_FLAGS "-O2 -U_FORTIFY_SOURCE -D_FORTIFY_SOURCE=3")
    check_cxx_source_compiles([[
        #include <cstring>
        #if !defined(__USE_FORTIFY_LEVEL) || __USE_FORTIFY_LEVEL < 3
        #error level 3 not in effect
        #endif
        int main() { return 0; }
    ]] KEYHOLLOW_HAVE_FORTIFY_3)
    unset(CMAKE_REQUIRED_FLAGS)
    if(KEYHOLLOW_HAVE_FORTIFY_3)
        set(KEYHOLLOW_FORTIFY_LEVEL 3)
    else()
        set(KEYHOLLOW_FORTIFY_LEVEL 2)
    endif()
    add_compile_options("$<$<NOT:$<CONFIG:Debug>>:-U_FORTIFY_SOURCE;-D_FORTIFY_SOURCE=${KEYHOLLOW_FORTIFY_LEVEL}>")
    message(STATUS "Hardened build: _FORTIFY_SOURCE=${KEYHOLLOW_FORTIFY_LEVEL} in optimised builds")
endif()

# The version, from project(): a generated header, KeyhollowVersion.h, that every unit may include.
configure_file("${CMAKE_CURRENT_LIST_DIR}/KeyhollowVersion.h.in" "${CMAKE_BINARY_DIR}/generated/KeyhollowVersion.h" @ONLY)
include_directories("${CMAKE_BINARY_DIR}/generated")

# Every unit in the unit lists that has a CMakeLists.txt must have its tests in tests/<unit>/, and
# every top-level folder with a CMakeLists.txt must be in a unit list (or be one of the project's
# own folders), so that neither a unit nor its tests can drop out of the build unnoticed.
function(keyhollow_check_unit_folders)
    set(units ${KEYHOLLOW_CORE_UNITS} ${KEYHOLLOW_GUI_UNITS})
    set(problems "")
    if(KEYHOLLOW_TESTS)
        foreach(unit IN LISTS units)
            if(EXISTS "${CMAKE_SOURCE_DIR}/${unit}/CMakeLists.txt"
               AND NOT EXISTS "${CMAKE_SOURCE_DIR}/tests/${unit}/CMakeLists.txt")
                string(APPEND problems "\n  ${unit}/ has no tests: tests/${unit}/CMakeLists.txt is missing")
            endif()
        endforeach()
    endif()
    file(GLOB entries LIST_DIRECTORIES true RELATIVE "${CMAKE_SOURCE_DIR}" "${CMAKE_SOURCE_DIR}/*")
    foreach(entry IN LISTS entries)
        if(EXISTS "${CMAKE_SOURCE_DIR}/${entry}/CMakeLists.txt" AND NOT entry IN_LIST units
           AND NOT entry MATCHES "^(tests|bench|fuzz|tools|build.*)$")
            string(APPEND problems "\n  ${entry}/ has a CMakeLists.txt but is in no unit list of the top CMakeLists.txt")
        endif()
    endforeach()
    if(problems)
        message(FATAL_ERROR "Unit folders out of step:${problems}")
    endif()
endfunction()

# Adds the folder NAME (below the calling folder) when it has a CMakeLists.txt, so that a
# unit joins the build as soon as its folder is written.
function(keyhollow_add_unit_dir name)
    if(EXISTS "${CMAKE_CURRENT_SOURCE_DIR}/${name}/CMakeLists.txt")
        add_subdirectory(${name})
    endif()
endfunction()

# Applies the project's warning set to TARGET.
function(keyhollow_warnings target)
    target_compile_options(${target} PRIVATE ${KEYHOLLOW_WARNINGS})
endfunction()

# keyhollow_add_test(NAME SOURCES src... LIBS lib... [GUI] [LABELS label...])
# One GoogleTest program, registered with CTest. GUI tests run on Qt's offscreen platform.
function(keyhollow_add_test name)
    cmake_parse_arguments(ARG "GUI" "" "SOURCES;LIBS;LABELS" ${ARGN})
    add_executable(${name} ${ARG_SOURCES})
    target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gtest_main)
    target_compile_definitions(${name} PRIVATE
        KEYHOLLOW_TESTDATA_DIR="${KEYHOLLOW_TESTDATA_DIR}"
        KEYHOLLOW_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
    keyhollow_warnings(${name})
    add_test(NAME ${name} COMMAND ${name})
    set(env "LANG=C.UTF-8")
    if(ARG_GUI)
        # No window of a test reaches the desktop's own buses (a real screen lock would lock the
        # tests' vaults): the tests that need a bus start a private one.
        list(APPEND env "QT_QPA_PLATFORM=offscreen" "DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent/keyhollow-test-bus"
             "DBUS_SYSTEM_BUS_ADDRESS=unix:path=/nonexistent/keyhollow-test-bus")
    endif()
    set_tests_properties(${name} PROPERTIES ENVIRONMENT "${env}")
    if(ARG_LABELS)
        set_tests_properties(${name} PROPERTIES LABELS "${ARG_LABELS}")
    endif()
endfunction()
