# What `cmake --install` puts in place on Windows (included by
# cmake/Install.cmake): zarno.exe with LICENSE.txt, the font's licence and
# README.txt beside it, all three with Windows line ends so that Notepad shows them.
configure_file(${PROJECT_SOURCE_DIR}/dist/windows/README.txt ${ZARNO_GENERATED}/README.lf.txt @ONLY)
zarno_crlf(${ZARNO_GENERATED}/README.lf.txt ${ZARNO_GENERATED}/README.txt)
zarno_crlf(${ZARNO_LICENSE} ${ZARNO_GENERATED}/LICENSE.txt)
zarno_crlf(${ZARNO_FONT_LICENSE} ${ZARNO_GENERATED}/DejaVuFonts-LICENSE.txt)
install(TARGETS zarno RUNTIME DESTINATION .)
install(FILES ${ZARNO_GENERATED}/LICENSE.txt ${ZARNO_GENERATED}/DejaVuFonts-LICENSE.txt
              ${ZARNO_GENERATED}/README.txt DESTINATION .)
