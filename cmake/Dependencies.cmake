# Third-party libraries from Debian's packages. For the Windows build every
# library is taken as its static archive by full name, so no DLL is pulled in.

if(WIN32)
  find_library(KV_ZLIB_A NAMES libz.a REQUIRED)
  find_library(KV_GCRYPT_A NAMES libgcrypt.a REQUIRED)
  find_library(KV_GPGERROR_A NAMES libgpg-error.a REQUIRED)
  add_library(kv_zlib INTERFACE)
  target_link_libraries(kv_zlib INTERFACE ${KV_ZLIB_A})
  add_library(kv_gcrypt INTERFACE)
  target_link_libraries(kv_gcrypt INTERFACE ${KV_GCRYPT_A} ${KV_GPGERROR_A} ws2_32)
else()
  find_package(ZLIB REQUIRED)
  find_library(KV_GCRYPT_SO NAMES gcrypt REQUIRED)
  find_library(KV_GPGERROR_SO NAMES gpg-error REQUIRED)
  add_library(kv_zlib INTERFACE)
  target_link_libraries(kv_zlib INTERFACE ZLIB::ZLIB)
  add_library(kv_gcrypt INTERFACE)
  target_link_libraries(kv_gcrypt INTERFACE ${KV_GCRYPT_SO} ${KV_GPGERROR_SO})
endif()

# nlohmann-json is header-only; expose only its own folder, never /usr/include.
set(KV_JSON_INCLUDE ${CMAKE_BINARY_DIR}/json-include)
file(MAKE_DIRECTORY ${KV_JSON_INCLUDE})
if(NOT EXISTS ${KV_JSON_INCLUDE}/nlohmann)
  file(CREATE_LINK /usr/include/nlohmann ${KV_JSON_INCLUDE}/nlohmann SYMBOLIC)
endif()
add_library(kv_json INTERFACE)
target_include_directories(kv_json SYSTEM INTERFACE ${KV_JSON_INCLUDE})

# GoogleTest from Debian's source, built with this toolchain.
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
set(BUILD_GMOCK ON CACHE BOOL "" FORCE)
set(gtest_force_shared_crt OFF CACHE BOOL "" FORCE)
add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL SYSTEM)

if(KV_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()
if(KV_SANITIZE_THREAD)
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
endif()

if(KV_SHIPPING)
  # What users download carries no debug information and no symbols.
  add_compile_options(-g0)
  add_link_options(-s)
endif()

if(WIN32)
  # The programs are Unicode at the Win32 boundary; the engine's ANSI calls
  # name their A functions explicitly.
  add_compile_definitions(UNICODE _UNICODE WIN32_LEAN_AND_MEAN NOMINMAX _WIN32_WINNT=0x0601)
endif()
add_compile_options(-Wall -Wextra)
if(KV_WERROR)
  add_compile_options(-Werror)
endif()
