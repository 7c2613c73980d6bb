# Shared build settings: warnings, sanitizers and the helpers that register units and tests.

set(KEYHOLLOW_WARNINGS -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor -Woverloaded-virtual)
if(KEYHOLLOW_WERROR)
    list(APPEND KEYHOLLOW_WARNINGS -Werror)
endif()

if(KEYHOLLOW_SANITIZE)
    add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
    add_link_options(-fsanitize=address,undefined)
endif()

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
        list(APPEND env "QT_QPA_PLATFORM=offscreen")
    endif()
    set_tests_properties(${name} PROPERTIES ENVIRONMENT "${env}")
    if(ARG_LABELS)
        set_tests_properties(${name} PROPERTIES LABELS "${ARG_LABELS}")
    endif()
endfunction()
