# The install: the program and its tools, every data file shipped at the top
# of the tree, the examples, the documentation and the man page gelvarn(1).
# The program finds its data file relative to itself, so the installed tree
# may be moved to any prefix.  (The tools install themselves, in tools/.)
install(TARGETS gelvarn RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
file(GLOB GELVARN_THM_FILES CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.THM)
install(FILES ${GELVARN_THM_FILES} DESTINATION ${CMAKE_INSTALL_DATADIR}/gelvarn)
install(DIRECTORY examples/ DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples)
file(GLOB GELVARN_DOCS CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/docs/*.md
     ${CMAKE_CURRENT_SOURCE_DIR}/docs/*.png)
install(FILES README.md ${GELVARN_DOCS} DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(FILES docs/gelvarn.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
