# project_link_registering_libraries(<target> <library>...)
#
# Links libraries whose QML module registers itself when the dynamic linker loads them
# (static registration, no QML plugin): a program or test imports the module but calls
# none of the library's symbols, so a linker that drops unused libraries (--as-needed,
# the default of Debian's toolchain) would leave the module unregistered. The libraries
# are linked with --no-as-needed, and only they.
function(project_link_registering_libraries target)
    target_link_libraries(${target} PRIVATE -Wl,--push-state,--no-as-needed ${ARGN} -Wl,--pop-state)
endfunction()
