# cmake -DIN=file.wasm -DOUT=file.js -P WebEmbed.cmake: the wasm as one script line,
# `var HollowtideSoundWasm = "<base64>";`.
execute_process(COMMAND base64 -w0 ${IN} OUTPUT_VARIABLE encoded RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "base64 of ${IN} failed")
endif()
file(WRITE ${OUT} "var HollowtideSoundWasm = \"${encoded}\";\n")
