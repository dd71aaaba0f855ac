# The Debian package: `cpack -G DEB` in the build folder packs what
# `cmake --install` installs, under /usr.

# The package's copyright and changelog, in the formats Debian wants (a
# machine-readable copyright file, the changelog compressed). They are
# installed by `cmake --install` too, so the package holds what it does.
set(changelog ${PROJECT_BINARY_DIR}/debian/changelog)
configure_file(cmake/debian/changelog ${changelog} COPYONLY)
add_custom_command(OUTPUT ${changelog}.gz
  COMMAND gzip -9 -n -f -k ${changelog}
  DEPENDS ${changelog}
  COMMENT "Compressing the changelog")
add_custom_target(changelog ALL DEPENDS ${changelog}.gz)
install(FILES cmake/debian/copyright ${changelog}.gz
        DESTINATION ${CMAKE_INSTALL_DOCDIR})

set(CPACK_PACKAGE_NAME graveground)
set(CPACK_PACKAGE_VENDOR "graveground maintainers")
set(CPACK_PACKAGE_CONTACT
    "graveground maintainers <maintainers@users.noreply.c-seed-a76ff0db.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "data preparation for a burial ground's web site")
set(CPACK_PACKAGE_DESCRIPTION
    "Console programs that prepare the data of a burial ground's web site:
tovriga turns the drawing of one area (ASCII DXF) into the lines of an
HTML image map, one area element per grave label; peldra2 marks the
orientation of every JPEG picture of a picture listing; talven adds the
view digit of every picture's extra views; mapview shows a map's areas over
their image in a web page and checks them. make-picdata writes the picture
listing of a folder of pictures. gravesite makes the whole web site, a
page per area and per grave with its pictures and register entries, and a
search page. area-image draws an area's drawing between its two fiducials
into the PNG image its map is made for.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The libraries the programs link, as dpkg-shlibdeps finds them, and
# libvips, which web/vips.cc opens when a picture is read.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# area-image draws its text in DejaVu Sans, which cairo finds through
# fontconfig at run time: no library names it.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libvips42 (>= 8.14), fonts-dejavu-core")
include(CPack)
