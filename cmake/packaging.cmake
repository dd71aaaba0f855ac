# The Debian package: `cpack -G DEB` in the build folder packs what
# `cmake --install` installs, under /usr.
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
search page.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The libraries the programs link, as dpkg-shlibdeps finds them.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# make-picdata reads picture sizes with ImageMagick's identify.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS imagemagick)
include(CPack)
