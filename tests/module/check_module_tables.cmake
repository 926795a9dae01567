# Reads the module's tables with objdump -p and checks that it exports
# exactly the three VST 3 entry points, undecorated, and imports from
# Windows' own DLLs only: the C and C++ runtimes are linked in, so no MinGW
# runtime DLL may be needed beside the bundle.
#   cmake -DOBJDUMP=<objdump> -DMODULE=<module DLL> -P check_module_tables.cmake
cmake_minimum_required(VERSION 3.25)

execute_process(COMMAND "${OBJDUMP}" -p "${MODULE}"
                OUTPUT_VARIABLE dump RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "objdump -p failed (${status}) on ${MODULE}")
endif()

string(REPLACE "\n" ";" lines "${dump}")
set(exports "")
set(imports "")
set(inExportNames FALSE)
foreach(line IN LISTS lines)
  if(line MATCHES "^\\[Ordinal/Name Pointer\\] Table")
    set(inExportNames TRUE)
  elseif(inExportNames AND line MATCHES "^\t\\[ *[0-9]+\\] (.+)$")
    list(APPEND exports "${CMAKE_MATCH_1}")
  else()
    set(inExportNames FALSE)
    if(line MATCHES "^\tDLL Name: (.+)$")
      string(TOLOWER "${CMAKE_MATCH_1}" dll)
      list(APPEND imports "${dll}")
    endif()
  endif()
endforeach()

list(SORT exports)
set(expectedExports ExitDll GetPluginFactory InitDll)
if(NOT exports STREQUAL expectedExports)
  message(FATAL_ERROR
    "exports are [${exports}], expected exactly [${expectedExports}]")
endif()

if(NOT imports)
  message(FATAL_ERROR "no import table found in ${MODULE}")
endif()
set(systemDlls kernel32.dll user32.dll gdi32.dll ole32.dll oleaut32.dll
    shell32.dll advapi32.dll comctl32.dll shlwapi.dll version.dll
    msvcrt.dll ucrtbase.dll)
foreach(dll IN LISTS imports)
  if(dll MATCHES "^lib(stdc\\+\\+|gcc|winpthread)")
    message(FATAL_ERROR "the module needs the MinGW runtime DLL ${dll}")
  endif()
  if(NOT dll IN_LIST systemDlls AND NOT dll MATCHES "^api-ms-win-")
    message(FATAL_ERROR "the module imports ${dll}, which Windows does not ship")
  endif()
endforeach()
message(STATUS "exports: ${exports}; imports: ${imports}")
