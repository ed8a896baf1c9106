# vt_delay_import(<target> <dll name> <import library>): link <target> to a
# delay-load import library of the DLL, made with dlltool from the names the
# import library holds, so the DLL is loaded at its first call rather than
# by the loader before the program's entry point runs.
find_program(VT_DLLTOOL NAMES x86_64-w64-mingw32-dlltool dlltool REQUIRED)
find_program(VT_NM NAMES x86_64-w64-mingw32-nm nm REQUIRED)

function(vt_delay_import target dll import_lib)
  find_library(lib_path ${import_lib} NO_CACHE REQUIRED)
  execute_process(COMMAND "${VT_NM}" "${lib_path}" OUTPUT_VARIABLE symbols COMMAND_ERROR_IS_FATAL ANY)
  string(REGEX MATCHALL " I __imp_[A-Za-z0-9_]+" imports "${symbols}")
  list(TRANSFORM imports REPLACE " I __imp_" "  ")
  list(REMOVE_DUPLICATES imports)
  list(JOIN imports "\n" exports)
  set(dir "${CMAKE_BINARY_DIR}/delay-import")
  file(MAKE_DIRECTORY "${dir}")
  file(WRITE "${dir}/${import_lib}.def" "LIBRARY ${dll}\nEXPORTS\n${exports}\n")
  execute_process(COMMAND "${VT_DLLTOOL}" --input-def "${dir}/${import_lib}.def" --dllname "${dll}"
                          --output-delaylib "${dir}/lib${import_lib}_delay.a"
                  COMMAND_ERROR_IS_FATAL ANY)
  target_link_libraries(${target} PUBLIC "${dir}/lib${import_lib}_delay.a")
endfunction()
