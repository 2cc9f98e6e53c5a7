# Runs the scene generator into OUTPUT and fails unless the result equals COMMITTED
# byte for byte. Variables: GENERATOR, OUTPUT, COMMITTED.
execute_process(COMMAND ${GENERATOR} ${OUTPUT} RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
    message(FATAL_ERROR "the scene generator failed (${rc})")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${OUTPUT} ${COMMITTED} RESULT_VARIABLE differs)
if(differs)
    file(SIZE ${OUTPUT} fresh_size)
    file(SIZE ${COMMITTED} committed_size)
    message(FATAL_ERROR "the regenerated ${OUTPUT} (${fresh_size} bytes) differs from the committed "
                        "${COMMITTED} (${committed_size} bytes); rebuild the target regenerate_<name> "
                        "if the generator changed on purpose")
endif()
message(STATUS "${COMMITTED} is what the generator writes")
