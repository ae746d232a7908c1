# Writes the dynamic list of the symbols a module names (those it uses and those it defines),
# for the program that loads it to export only those: the module then binds to the program's
# code and shares the program's copy of every inline variable and function-local static it also
# defines, as with every symbol exported, while the program's symbol table stays small.
# Usage: cmake -DNM=nm -DMODULE=libx.so -DOUT=list -P ModuleExports.cmake
execute_process(COMMAND ${NM} -D ${MODULE} OUTPUT_VARIABLE _symbols RESULT_VARIABLE _rc)
if(NOT _rc EQUAL 0)
  message(FATAL_ERROR "${NM} -D ${MODULE} failed")
endif()
string(REPLACE "\n" ";" _lines "${_symbols}")
set(_names)
foreach(_line ${_lines})
  string(REGEX MATCH "[^ ]+$" _name "${_line}")
  string(REGEX REPLACE "@.*$" "" _name "${_name}")
  if(_name)
    list(APPEND _names "${_name}")
  endif()
endforeach()
list(REMOVE_DUPLICATES _names)
list(SORT _names)
set(_text "{\n")
foreach(_name ${_names})
  string(APPEND _text "  \"${_name}\";\n")
endforeach()
string(APPEND _text "};\n")
file(WRITE ${OUT}.new "${_text}")
file(COPY_FILE ${OUT}.new ${OUT} ONLY_IF_DIFFERENT)
file(REMOVE ${OUT}.new)
