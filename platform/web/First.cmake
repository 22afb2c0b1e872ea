# Run by the build (cmake -DLIST=<pictures.js> -DDRAWINGS=<first.json> -DOUT=<site.js> -P First.cmake):
# the site's list of pictures, then the drawings of the game's first picture,
# as the module the page's modules import (page/first.js, page/main.js).
cmake_minimum_required(VERSION 3.20)
file(READ ${LIST} list)
file(READ ${DRAWINGS} drawings)
string(STRIP "${drawings}" drawings)
file(WRITE ${OUT} "${list}// The drawings of the game's first picture, in window pixels at 1: [NAME, x, y, transparent].
export const drawings = ${drawings};
")
