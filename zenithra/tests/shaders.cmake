# Rendering tests of the sky shaders (included from ../CMakeLists.txt): each test scene
# runs the real shader files through the engine's texture providers and reads them back.
# The shaders and the test scenes share one resource directory, qrc:/skytests/, so that
# the scenes name the shaders and the shaders their includes by plain relative file names.
set(zenithra_sky_test_files
    ShownTexture.qml SkyTables.qml TablesScene.qml BackgroundScene.qml
    mediumprobe.frag skyviewprobe.frag backgroundprobe.frag)

# zenithra_sky_shader_test(<test name> <source file name> [WITH_PROGRAM] [SOURCES ...] [LABELS ...])
# WITH_PROGRAM adds the sky viewer's own QML module (its documents and CloudNoiseTextureData).
function(zenithra_sky_shader_test name source)
    cmake_parse_arguments(arg "WITH_PROGRAM" "" "SOURCES;LABELS" ${ARGN})
    set(program_module)
    if(arg_WITH_PROGRAM)
        set(program_module QML_MODULE zenithra_qml_module)
    endif()
    project_add_test(NAME ${name}
        SOURCES tests/shaders/${source} tests/shaders/skyscene.h tests/shaders/skyscene.cpp
                tests/shaders/skyreference.h tests/shaders/skyreference.cpp ${arg_SOURCES}
        LIBRARIES Quick3DExtKitTesting Qt6::Concurrent
        LABELS ${arg_LABELS}
        ${program_module})
    # The scenes use the stand-ins' table providers and sky material.
    project_link_registering_libraries(${name} Quick3DCompat)
    list(TRANSFORM zenithra_sky_test_files PREPEND tests/shaders/ OUTPUT_VARIABLE test_files)
    qt_add_resources(${name} "${name}_sky_shaders" PREFIX /skytests FILES ${zenithra_shaders})
    qt_add_resources(${name} "${name}_sky_scenes" PREFIX /skytests BASE tests/shaders FILES ${test_files})
endfunction()

set(background_sources tests/shaders/backgroundtest.h tests/shaders/backgroundtest.cpp)
zenithra_sky_shader_test(zenithra_sky_model tst_atmospheremodel.cpp)
zenithra_sky_shader_test(zenithra_sky_transmittance tst_transmittance.cpp)
zenithra_sky_shader_test(zenithra_sky_view tst_skyview.cpp)
zenithra_sky_shader_test(zenithra_sky_background tst_background.cpp WITH_PROGRAM SOURCES ${background_sources})
zenithra_sky_shader_test(zenithra_sky_clouds tst_clouds.cpp WITH_PROGRAM SOURCES ${background_sources})
zenithra_sky_shader_test(zenithra_sky_bench bench_sky.cpp WITH_PROGRAM SOURCES tests/shaders/benchframes.h LABELS bench)
zenithra_sky_shader_test(zenithra_sky_tables_bench bench_skytables.cpp SOURCES tests/shaders/benchframes.h LABELS bench)
