# Write the SHA-256 of a file beside it as <file>.sha256, one line in the
# format of sha256sum: the digest, two blanks, the file's name.
#
#   cmake -DFILE=build/windows/Vantorel.exe -P tools/write-sha256.cmake
if(NOT DEFINED FILE OR NOT EXISTS "${FILE}")
  message(FATAL_ERROR "write-sha256: no file to hash: '${FILE}'")
endif()
file(SHA256 "${FILE}" digest)
get_filename_component(name "${FILE}" NAME)
file(WRITE "${FILE}.sha256.part" "${digest}  ${name}\n")
file(RENAME "${FILE}.sha256.part" "${FILE}.sha256")
