# Small helpers shared by every folder's CMakeLists.

# kv_test(<name> SOURCES <files...> LIBS <targets...>)
# One test program, one ctest entry; under the Windows preset ctest runs it
# through Wine (CMAKE_CROSSCOMPILING_EMULATOR). Every test program has
# testkit's scratch folder and condition wait (ScratchFolder.h, WaitUntil.h).
function(kv_test name)
  cmake_parse_arguments(T "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} testkit_scratch GTest::gmock GTest::gtest_main)
  add_test(NAME ${name} COMMAND ${name})
  set_tests_properties(${name} PROPERTIES TIMEOUT 600)
endfunction()

# kv_fuzzer(<name> SOURCES <files...> LIBS <targets...>)
# A libFuzzer target; only the native preset with clang builds it.
function(kv_fuzzer name)
  cmake_parse_arguments(F "" "" "SOURCES;LIBS" ${ARGN})
  if(WIN32 OR NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    return()
  endif()
  add_executable(${name} ${F_SOURCES})
  target_compile_options(${name} PRIVATE -fsanitize=fuzzer)
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  target_link_libraries(${name} PRIVATE ${F_LIBS})
endfunction()

# kv_check_imports(<target>): a test that the program is a 32-bit (i386) PE
# program that imports system DLLs only. In the shipping build it also checks
# the size users download (at most 6 MB) and carries the label `shipped`.
function(kv_check_imports target)
  if(NOT WIN32)
    return()
  endif()
  find_program(KV_OBJDUMP NAMES i686-w64-mingw32-objdump objdump REQUIRED)
  if(KV_SHIPPING)
    set(name ${target}_shipped_size_format_imports)
    set(limit -DMAX_BYTES=6291456)
  else()
    set(name ${target}_imports_system_dlls_only)
    set(limit)
  endif()
  add_test(NAME ${name}
    COMMAND ${CMAKE_COMMAND} -DOBJDUMP=${KV_OBJDUMP} -DPROGRAM=$<TARGET_FILE:${target}> ${limit}
            -P ${PROJECT_SOURCE_DIR}/cmake/CheckImports.cmake)
  if(KV_SHIPPING)
    set_tests_properties(${name} PROPERTIES LABELS shipped)
  endif()
endfunction()
