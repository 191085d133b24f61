# Runs demo-capture --audio over one span and compares the SHA-256 of the WAV file it writes
# with the recorded one (cmake -P, with CAPTURE, OUT, FROM, TO and EXPECT defined).
file(REMOVE ${OUT})
execute_process(COMMAND ${CAPTURE} --quiet --audio ${OUT} --from ${FROM} --to ${TO}
                RESULT_VARIABLE status ERROR_VARIABLE err)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "demo-capture --audio from ${FROM} to ${TO} failed (${status}): ${err}")
endif()
file(SHA256 ${OUT} digest)
file(REMOVE ${OUT})
if(NOT digest STREQUAL EXPECT)
  message(FATAL_ERROR "the song's samples from ${FROM} to ${TO} differ: SHA-256 ${digest}, recorded ${EXPECT}")
endif()
