# The maker's addresses (shown by the About box, opened by the Help menu and named in the
# AppStream metadata), and how Glanzer is installed as a desktop application: desktop entry,
# icons, metadata, manual page, Debian package. The programs themselves, glanzer and its scanner
# worker glanzer-scanner beside it, are installed where they are built (app/, scanner_worker/).

set(GLANZER_WEB_SITE "https://www.glanzer.example")
set(GLANZER_MAIL_ADDRESS "contact@glanzer.example")
# The code reads them from a generated header.
configure_file(${CMAKE_SOURCE_DIR}/about/maker.h.in ${CMAKE_BINARY_DIR}/generated/maker.h @ONLY)
# Reverse DNS of the web site, as desktop entries and AppStream want.
set(GLANZER_APP_ID "example.glanzer.Glanzer")

set(_desktop_dir ${CMAKE_SOURCE_DIR}/resources/desktop)
configure_file(${_desktop_dir}/glanzer.desktop.in ${CMAKE_BINARY_DIR}/desktop/${GLANZER_APP_ID}.desktop @ONLY)
configure_file(${_desktop_dir}/glanzer.metainfo.xml.in ${CMAKE_BINARY_DIR}/desktop/${GLANZER_APP_ID}.metainfo.xml
               @ONLY)

install(FILES ${CMAKE_BINARY_DIR}/desktop/${GLANZER_APP_ID}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${CMAKE_BINARY_DIR}/desktop/${GLANZER_APP_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
configure_file(${CMAKE_SOURCE_DIR}/resources/man/glanzer.1.in ${CMAKE_BINARY_DIR}/man/glanzer.1 @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/man/glanzer.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
foreach(size 16 24 32 48 64 128 256)
  install(FILES ${_desktop_dir}/icons/${size}x${size}/glanzer.png
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
endforeach()

# Debian package: `cpack -G DEB` in the build folder.
set(CPACK_PACKAGE_NAME glanzer)
set(CPACK_PACKAGE_VENDOR Glanzer)
set(CPACK_PACKAGE_CONTACT "Glanzer <${GLANZER_MAIL_ADDRESS}>")
set(CPACK_PACKAGE_HOMEPAGE_URL ${GLANZER_WEB_SITE})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Screen capture, printing and mailing for X11")
set(CPACK_PACKAGE_DESCRIPTION
    "Captures the whole screen, the active window, a region drawn with the mouse or a scanner page;\
 shows, saves (BMP, GIF, JPEG, PNG), prints and mails the capture. Runs from the command line too.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
# Library dependencies come from dpkg-shlibdeps; Qt's X11 platform plugin is loaded at run time,
# so no library names it; nor do the translations of Qt's own dialogs.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins, qt6-translations-l10n, qt6-wayland, wl-clipboard, libqt6keychain1")
include(CPack)
