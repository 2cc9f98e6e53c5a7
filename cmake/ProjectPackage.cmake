# Debian packages through CPack (./dev package): one per program with its desktop entry and
# icon, the fog's QML module with its library as qml6-module-gloamextension, and the two
# private libraries the others build on as quick3d-quartet-libs. Configured for the prefix
# /usr, where Qt's QML import directory is <libdir>/qt6/qml.
#
# Run-time dependencies: dpkg-shlibdeps computes the libraries' packages from the binaries
# (our own libraries are resolved in the staging tree); stated by hand are what no binary
# names: the exact Qt release of the private API that our libraries use (Debian's Qt
# packages provide it as qt6-*-private-abi), the QML modules each program imports, the
# platform and image plugins, and our packages among each other, at this version.

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME quick3d-quartet)
set(CPACK_PACKAGE_VENDOR "Quick 3D quartet")
# The maintainer named in the packages and their changelog.
set(PROJECT_PACKAGE_MAINTAINER "Quick 3D quartet developers <quick3d-quartet@example.org>"
    CACHE STRING "maintainer of the Debian packages, \"Name <address>\"")
set(CPACK_PACKAGE_CONTACT "${PROJECT_PACKAGE_MAINTAINER}")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_GROUPING ONE_PER_GROUP)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_STRIP_FILES ON)
# Our libraries carry no soname and no shlibs file: dpkg-shlibdeps finds them in the
# staging tree, and the packages depend on each other explicitly below.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS ${CMAKE_INSTALL_PREFIX}/${PROJECT_INSTALL_PRIVATE_LIBDIR})

# A native package: the version is the project's, without a Debian revision.
set(project_package_version "${PROJECT_VERSION}")
set(project_qt_private_abi
    "qt6-base-private-abi (= ${Qt6_VERSION}), qt6-declarative-private-abi (= ${Qt6_VERSION}), qt6-quick3d-private-abi (= ${Qt6_VERSION})")
set(project_qml_base "qml6-module-qtquick, qml6-module-qtquick-window, qml6-module-qtquick3d, qt6-qpa-plugins")
set(project_controls "qml6-module-qtquick-controls, qml6-module-qtquick-templates, qml6-module-qtquick-layouts")

# Every package carries the copyright file and the changelog under share/doc/<package>/.
set(PROJECT_PACKAGE_CONTACT "${CPACK_PACKAGE_CONTACT}")
configure_file(${PROJECT_SOURCE_DIR}/tools/package/changelog.in ${CMAKE_BINARY_DIR}/package-doc/changelog @ONLY)
find_program(PROJECT_GZIP gzip REQUIRED)
execute_process(COMMAND ${PROJECT_GZIP} -9nkf ${CMAKE_BINARY_DIR}/package-doc/changelog COMMAND_ERROR_IS_FATAL ANY)

# project_package(<group> <package> <doc component> <summary> <description> <depends>)
# The package of component group <group>; its documentation goes with <doc component>.
function(project_package group package doc_component summary description depends)
    install(FILES ${PROJECT_SOURCE_DIR}/tools/package/copyright ${CMAKE_BINARY_DIR}/package-doc/changelog.gz
        DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/${package} COMPONENT ${doc_component})
    string(TOUPPER ${group} upper)
    set(CPACK_DEBIAN_${upper}_PACKAGE_NAME ${package} PARENT_SCOPE)
    set(CPACK_DEBIAN_${upper}_PACKAGE_DEPENDS "${depends}" PARENT_SCOPE)
    set(CPACK_DEBIAN_${upper}_DESCRIPTION "${summary}\n${description}" PARENT_SCOPE)
endfunction()

set(CPACK_COMPONENTS_ALL zenithra layerforge duskmere scenepick Quick3DExtKit Quick3DCompat GloamExtension)
set(CPACK_COMPONENT_QUICK3DEXTKIT_GROUP libs)
set(CPACK_COMPONENT_QUICK3DCOMPAT_GROUP libs)
set(CPACK_COMPONENT_GLOAMEXTENSION_GROUP gloam)
foreach(component zenithra layerforge duskmere scenepick)
    string(TOUPPER ${component} upper)
    set(CPACK_COMPONENT_${upper}_GROUP ${component})
endforeach()

project_package(libs quick3d-quartet-libs Quick3DExtKit "private libraries of the Quick 3D quartet programs"
    "The render-extension toolkit and the stand-ins for Qt 6.12 engine features\nthat the programs build on. They use the private API of one Qt release."
    "${project_qt_private_abi}")
project_package(gloam qml6-module-gloamextension GloamExtension "froxel volumetric fog for Qt Quick 3D (QML module GloamExtension)"
    "A render extension, an effect and fog volumes that compute volumetric fog\nin a froxel grid lit by the scene's lights, with IES light profiles; import\nGloamExtension in any Qt Quick 3D scene."
    "quick3d-quartet-libs (= ${project_package_version}), ${project_qt_private_abi}, qml6-module-qtquick, qml6-module-qtquick3d")
project_package(zenithra zenithra zenithra "physically based sky viewer (Qt Quick 3D)"
    "A spectral single-scattering sky with volumetric clouds that lights four\nmetal spheres; a settings pane changes the sun, the clouds and the lighting\nlive."
    "quick3d-quartet-libs (= ${project_package_version}), ${project_qml_base}, ${project_controls}, qml6-module-qtquick3d-helpers, qt6-svg-plugins")
project_package(layerforge layerforge layerforge "scene drawn through its own render passes (Qt Quick 3D)"
    "A small animated scene drawn only through the render passes it declares:\na G-buffer, deferred lighting on one full-screen quad, then sky box, 2D\nitems and transparent geometry."
    "${project_qml_base}, ${project_controls}, qml6-module-qtquick3d-helpers")
project_package(duskmere duskmere duskmere "lit scene in froxel volumetric fog (Qt Quick 3D)"
    "A turning scene of spot, point, directional and IES-profiled lights seen\nthrough volumetric fog that a large settings drawer tunes live."
    "qml6-module-gloamextension (= ${project_package_version}), ${project_qml_base}, ${project_controls}, qml6-module-qtquick3d-helpers, qt6-svg-plugins")
project_package(scenepick scenepick scenepick "runtime glTF scene inspector (Qt Quick 3D)"
    "Loads a glTF 2.0 scene (.glb or .gltf) at run time and lists its\nmaterials, cameras and lights: recolour a material, switch cameras and\nlights."
    "quick3d-quartet-libs (= ${project_package_version}), ${project_qml_base}, ${project_controls}, qml6-module-qtquick-dialogs, qml6-module-qtquick3d-assetutils, qt6-quick3d-assetimporters-plugin")

include(CPack)
