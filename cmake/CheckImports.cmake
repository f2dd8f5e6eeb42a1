cmake_policy(SET CMP0057 NEW)
# Fails when a program is not a 32-bit (i386) PE program, when it imports a DLL
# that is not part of Windows itself (each .exe keeps running on its own), or,
# when MAX_BYTES is given, when the file is larger than that. Run as:
#   cmake -DOBJDUMP=<objdump> -DPROGRAM=<exe> [-DMAX_BYTES=<n>] -P CheckImports.cmake
set(system_dlls
  ADVAPI32.DLL COMCTL32.DLL COMDLG32.DLL CRYPT32.DLL GDI32.DLL KERNEL32.DLL MPR.DLL
  MSVCRT.DLL OLE32.DLL OLEAUT32.DLL SHELL32.DLL SHLWAPI.DLL USER32.DLL VERSION.DLL
  WINHTTP.DLL WS2_32.DLL BCRYPT.DLL UUID.DLL)
if(NOT EXISTS "${PROGRAM}")
  message(FATAL_ERROR "${PROGRAM} does not exist; build it first")
endif()
if(DEFINED MAX_BYTES)
  file(SIZE "${PROGRAM}" size)
  if(size GREATER MAX_BYTES)
    message(FATAL_ERROR "${PROGRAM} is ${size} bytes, more than ${MAX_BYTES}")
  endif()
  message(STATUS "${size} bytes (at most ${MAX_BYTES})")
endif()
execute_process(COMMAND ${OBJDUMP} -p ${PROGRAM} OUTPUT_VARIABLE dump RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "objdump failed on ${PROGRAM}")
endif()
if(NOT dump MATCHES "file format pei-i386" OR NOT dump MATCHES "\nMagic[ \t]+010b")
  message(FATAL_ERROR "${PROGRAM} is not a 32-bit (PE32, i386) Windows program")
endif()
string(REGEX MATCHALL "DLL Name: [^\n]+" lines "${dump}")
if(NOT lines)
  message(FATAL_ERROR "${PROGRAM} lists no imported DLLs")
endif()
foreach(line ${lines})
  string(REPLACE "DLL Name: " "" dll "${line}")
  string(STRIP "${dll}" dll)
  string(TOUPPER "${dll}" upper)
  if(NOT upper IN_LIST system_dlls)
    message(FATAL_ERROR "${PROGRAM} imports ${dll}, which is not a system DLL")
  endif()
  message(STATUS "${dll}")
endforeach()
