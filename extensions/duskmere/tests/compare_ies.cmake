# Runs the IES generator into OUT and checks that each of the six files it writes equals the
# shipped one in SHIPPED, byte for byte.
# cmake -DPYTHON=... -DGENERATOR=... -DSHIPPED=... -DOUT=... -P compare_ies.cmake
file(REMOVE_RECURSE ${OUT})
execute_process(COMMAND ${PYTHON} ${GENERATOR} ${OUT} RESULT_VARIABLE status ERROR_VARIABLE errors)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "the generator failed (${status}): ${errors}")
endif()
foreach(n RANGE 0 5)
    execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${OUT}/l${n}.ies ${SHIPPED}/l${n}.ies
        RESULT_VARIABLE differs)
    if(NOT differs EQUAL 0)
        message(FATAL_ERROR "l${n}.ies differs from what ${GENERATOR} writes (${OUT}/l${n}.ies)")
    endif()
    message(STATUS "l${n}.ies matches its generator")
endforeach()
