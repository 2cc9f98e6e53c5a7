# Tests and benchmark of the fog library (included from ../CMakeLists.txt).
set(GLOAM_TESTS ${CMAKE_CURRENT_SOURCE_DIR}/tests)
set(GLOAM_DUSKMERE_ASSETS ${PROJECT_SOURCE_DIR}/extensions/duskmere/assets)

# gloam_test(<subject> ...): the test gloam_<subject> of tests/tst_<subject>.cpp.
function(gloam_test subject)
    set(name gloam_${subject})
    project_add_test(NAME ${name} SOURCES ${GLOAM_TESTS}/tst_${subject}.cpp ${ARGN} LIBRARIES GloamExtension Quick3DExtKit)
    target_include_directories(${name} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
    # Loading the library registers GloamExtension, also for tests that use none of its symbols.
    project_link_registering_libraries(${name} GloamExtension)
    target_link_libraries(${name} PRIVATE Qt6::Quick3DPrivate Qt6::Quick3DRuntimeRenderPrivate)
    target_compile_definitions(${name} PRIVATE
        GLOAM_FIXTURES="${GLOAM_TESTS}/fixtures" DUSKMERE_ASSETS="${GLOAM_DUSKMERE_ASSETS}")
endfunction()

gloam_test(ies NO_RENDERING)
# The scene's profiles are checked against the table the program's asset test uses.
target_include_directories(gloam_ies PRIVATE ${PROJECT_SOURCE_DIR}/extensions/duskmere/tests)
# One fixture as a resource, read through a qrc: url like the fog scene's profiles.
qt_add_resources(gloam_ies gloam_ies_fixtures PREFIX /fixtures BASE ${GLOAM_TESTS}/fixtures
    FILES ${GLOAM_TESTS}/fixtures/lm63_1991_quadrant.ies)

# libFuzzer target for the IES reader, built with clang and the address and undefined-behaviour
# sanitizers outside the main toolchain; its bounded run is a test, its corpus the fixtures,
# the scene's profiles and seeds at the numeric limits (fuzz/seeds), mutated with the words of
# fuzz/ies.dict. Built only with GLOAM_ENABLE_FUZZER (./dev test sets it).
if(GLOAM_ENABLE_FUZZER)
    find_program(GLOAM_CLANGXX NAMES clang++)
    if(NOT GLOAM_CLANGXX)
        message(FATAL_ERROR "GLOAM_ENABLE_FUZZER needs clang++ (with libFuzzer), which was not found")
    endif()
    set(fuzzer ${CMAKE_CURRENT_BINARY_DIR}/fuzz_iesprofile)
    add_custom_command(OUTPUT ${fuzzer}
        COMMAND ${GLOAM_CLANGXX} -std=c++20 -g -O1 -fPIC -fsanitize=fuzzer,address,undefined
                -fno-sanitize-recover=undefined
                "-I$<JOIN:$<TARGET_PROPERTY:Qt6::Core,INTERFACE_INCLUDE_DIRECTORIES>,;-I>"
                -I${CMAKE_CURRENT_SOURCE_DIR}
                ${GLOAM_TESTS}/fuzz/fuzz_iesprofile.cpp ${CMAKE_CURRENT_SOURCE_DIR}/iesprofile.cpp
                $<TARGET_LINKER_FILE:Qt6::Core> -o ${fuzzer}
        DEPENDS ${GLOAM_TESTS}/fuzz/fuzz_iesprofile.cpp ${CMAKE_CURRENT_SOURCE_DIR}/iesprofile.cpp
                ${CMAKE_CURRENT_SOURCE_DIR}/iesprofile.h
        COMMAND_EXPAND_LISTS VERBATIM)
    add_custom_target(gloam_fuzz_iesprofile ALL DEPENDS ${fuzzer})
    set(corpus ${CMAKE_CURRENT_BINARY_DIR}/fuzz_corpus)
    add_test(NAME gloam_fuzz_iesprofile
        COMMAND sh -c "mkdir -p '${corpus}' && cp -n '${GLOAM_TESTS}'/fixtures/*.ies '${GLOAM_TESTS}'/fuzz/seeds/*.ies '${GLOAM_DUSKMERE_ASSETS}'/*.ies '${corpus}'/ 2>/dev/null; exec '${fuzzer}' -max_total_time=20 -timeout=5 -rss_limit_mb=1024 -max_len=16384 -dict='${GLOAM_TESTS}'/fuzz/ies.dict '${corpus}'")
    set_tests_properties(gloam_fuzz_iesprofile PROPERTIES TIMEOUT 90)
endif()

gloam_test(froxelhistory NO_RENDERING)
gloam_test(froxelshaders NO_RENDERING)

gloam_test(froxels)
target_link_libraries(gloam_froxels PRIVATE Quick3DExtKitTesting)
target_compile_definitions(gloam_froxels PRIVATE GLOAM_TESTS_DIR="${GLOAM_TESTS}")

gloam_test(effect)
target_link_libraries(gloam_effect PRIVATE Quick3DExtKitTesting)
target_compile_definitions(gloam_effect PRIVATE GLOAM_TESTS_DIR="${GLOAM_TESTS}")

gloam_test(fogedges)
target_link_libraries(gloam_fogedges PRIVATE Quick3DExtKitTesting)
target_compile_definitions(gloam_fogedges PRIVATE GLOAM_TESTS_DIR="${GLOAM_TESTS}")

gloam_test(scene)
target_compile_definitions(gloam_scene PRIVATE GLOAM_TESTS_DIR="${GLOAM_TESTS}")

# Benchmark (label bench): the baseline shader is the fog's own medium and light code with a
# per-pixel march, written at build time after the shared constants.
set(GLOAM_BASELINE ${CMAKE_CURRENT_BINARY_DIR}/gloam_raymarch_baseline.frag)
gloam_add_fog_shader(${GLOAM_BASELINE} ${GLOAM_TESTS}/bench/raymarch_scene.glsl
    ${CMAKE_CURRENT_SOURCE_DIR}/shaders/froxel_medium.glsl ${CMAKE_CURRENT_SOURCE_DIR}/shaders/froxel_lights.glsl
    ${GLOAM_TESTS}/bench/raymarch_main.glsl)
add_custom_target(gloam_raymarch_baseline DEPENDS ${GLOAM_BASELINE})
project_add_test(NAME gloam_fog_bench SOURCES ${GLOAM_TESTS}/bench/bench_fog.cpp LABELS bench TIMEOUT 600
    LIBRARIES GloamExtension Quick3DExtKit)
target_include_directories(gloam_fog_bench PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
target_link_libraries(gloam_fog_bench PRIVATE Qt6::Quick3DPrivate Qt6::Quick3DRuntimeRenderPrivate)
target_compile_definitions(gloam_fog_bench PRIVATE
    GLOAM_BENCH_DIR="${GLOAM_TESTS}/bench" GLOAM_BASELINE_SHADER="${GLOAM_BASELINE}")
add_dependencies(gloam_fog_bench gloam_raymarch_baseline)

# A transparent custom material that fogs its own fragments: its shader is the material include
# followed by the test's part, written at build time like a program's.
set(GLOAM_FOG_QUAD_SHADER ${CMAKE_CURRENT_BINARY_DIR}/gloam_fog_quad.frag)
gloam_add_fog_material_shader(${GLOAM_FOG_QUAD_SHADER} ${GLOAM_TESTS}/fixtures/fog_quad_main.frag)
# Its variant under the fog effect, of the include for that use.
set(GLOAM_FOG_QUAD_UNDER_EFFECT_SHADER ${CMAKE_CURRENT_BINARY_DIR}/gloam_fog_quad_under_effect.frag)
gloam_add_fog_material_under_effect_shader(${GLOAM_FOG_QUAD_UNDER_EFFECT_SHADER}
    ${GLOAM_TESTS}/fixtures/fog_quad_under_effect_main.frag)
add_custom_target(gloam_fog_quad_shader DEPENDS ${GLOAM_FOG_QUAD_SHADER} ${GLOAM_FOG_QUAD_UNDER_EFFECT_SHADER})
gloam_test(materialfog)
target_compile_definitions(gloam_materialfog PRIVATE
    GLOAM_TESTS_DIR="${GLOAM_TESTS}" GLOAM_FOG_QUAD_SHADER="${GLOAM_FOG_QUAD_SHADER}"
    GLOAM_FOG_QUAD_UNDER_EFFECT_SHADER="${GLOAM_FOG_QUAD_UNDER_EFFECT_SHADER}")
add_dependencies(gloam_materialfog gloam_fog_quad_shader)
