# Installation of the four programs and the three libraries under GNU directory names, and
# the run paths that keep an installed tree (and the build tree's bin/) relocatable. Each
# program and each library is an install component of its own name (with its desktop entry
# and icon, or its QML module), which ProjectPackage.cmake groups into Debian packages.
#
# Layout under the prefix:
#   bin/<program>                                   the executables
#   <libdir>/quick3d-quartet/libQuick3DExtKit.so, libQuick3DCompat.so, libGloamExtension.so
#   share/applications/<program>.desktop            desktop entries
#   share/icons/hicolor/scalable/apps/<program>.svg their icons
#   <libdir>/qt6/qml/GloamExtension/                the fog's QML module: qmldir, type
#                                                   information and plugin
#
# The libraries' C++ is private to these programs: Quick3DExtKit builds on the engine's
# private API of this exact Qt version, Quick3DCompat stands in for engine features of a
# later Qt, and both it and GloamExtension build on the toolkit. No C++ API is offered to
# other projects, so no headers and no CMake package files are installed, and the libraries
# carry no version in their names. The two with QML modules register them when loaded;
# GloamExtension's module is also offered to every QML program, through a plugin in Qt's
# QML import directory (<libdir>/qt6/qml on Debian, where Qt's own modules are).
include(GNUInstallDirs)

# The libraries have no soname and serve only these programs (and the fog's QML plugin):
# they go into a folder of their own under the library directory, the place Debian gives
# private libraries, so that the dynamic linker's search of <libdir> never meets them.
set(PROJECT_INSTALL_PRIVATE_LIBDIR ${CMAKE_INSTALL_LIBDIR}/quick3d-quartet)

# Every run path is relative to $ORIGIN, never a directory of the build tree or of the
# install prefix, so the tree can be moved as a whole. The programs look next to themselves
# (the build tree's bin/ holds the libraries too), in ../lib64, and in the libraries' folder.
# A Qt outside the system's library directories is found through its absolute path.
file(RELATIVE_PATH project_lib_from_bin ${CMAKE_INSTALL_FULL_BINDIR}
    ${CMAKE_INSTALL_PREFIX}/${PROJECT_INSTALL_PRIVATE_LIBDIR})
set(PROJECT_PROGRAM_RPATH "\$ORIGIN" "\$ORIGIN/../lib64" "\$ORIGIN/${project_lib_from_bin}")
set(CMAKE_INSTALL_RPATH_USE_LINK_PATH ON)

# project_install_program(<target> DESKTOP_DIR <dir>)
# Installs the program with <dir>/<target>.desktop and <dir>/<target>.svg as its desktop
# entry and icon. The build tree's executable carries the installed run path as well.
function(project_install_program target)
    cmake_parse_arguments(arg "" "DESKTOP_DIR" "" ${ARGN})
    set_target_properties(${target} PROPERTIES
        BUILD_WITH_INSTALL_RPATH ON
        INSTALL_RPATH "${PROJECT_PROGRAM_RPATH}")
    install(TARGETS ${target} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT ${target})
    install(FILES ${arg_DESKTOP_DIR}/${target}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications
        COMPONENT ${target})
    install(FILES ${arg_DESKTOP_DIR}/${target}.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps COMPONENT ${target})
endfunction()

# project_install_library(<target>)
# Installs a shared library of ours; it finds its siblings (libGloamExtension.so needs
# libQuick3DExtKit.so) through $ORIGIN, in the build tree's bin/ and in <libdir> alike.
function(project_install_library target)
    set_target_properties(${target} PROPERTIES
        BUILD_WITH_INSTALL_RPATH ON
        INSTALL_RPATH "\$ORIGIN")
    install(TARGETS ${target} LIBRARY DESTINATION ${PROJECT_INSTALL_PRIVATE_LIBDIR} COMPONENT ${target})
endfunction()

# project_install_qml_module(<target>)
# Installs the QML module of library <target> the way Qt's own modules are installed: its
# plugin, qmldir and type information under <libdir>/qt6/qml/<URI>/, where `import <URI>`
# finds it in any program. The plugin only makes the dynamic linker load the library (which
# registers the types); it finds the library through its run path, relative to $ORIGIN.
function(project_install_qml_module target)
    get_target_property(uri ${target} QT_QML_MODULE_URI)
    get_target_property(plugin ${target} QT_QML_MODULE_PLUGIN_TARGET)
    get_target_property(module_dir ${target} QT_QML_MODULE_OUTPUT_DIRECTORY)
    get_target_property(typeinfo ${target} QT_QML_MODULE_TYPEINFO)
    set(destination ${CMAKE_INSTALL_LIBDIR}/qt6/qml/${uri})
    file(RELATIVE_PATH library_from_plugin ${CMAKE_INSTALL_FULL_LIBDIR}/qt6/qml/${uri}
        ${CMAKE_INSTALL_PREFIX}/${PROJECT_INSTALL_PRIVATE_LIBDIR})
    set_target_properties(${plugin} PROPERTIES INSTALL_RPATH "\$ORIGIN/${library_from_plugin}")
    install(TARGETS ${plugin} LIBRARY DESTINATION ${destination} COMPONENT ${target})
    install(FILES ${module_dir}/qmldir ${module_dir}/${typeinfo} DESTINATION ${destination} COMPONENT ${target})
endfunction()
