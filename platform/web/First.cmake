# Run by the build (cmake -DCONTRACT=<contract.js> -DLIST=<pictures.js> -DDRAWINGS=<first.json>
# -DSCRIPT=<zarno-first.js> -DOUT=<file> -P First.cmake): the page's first
# script, what the page and the module agree on, the site's list of
# pictures, the drawings of the game's first picture, then the script that
# lays them out.
cmake_minimum_required(VERSION 3.20)
file(READ ${CONTRACT} contract)
file(READ ${LIST} list)
file(READ ${DRAWINGS} drawings)
file(READ ${SCRIPT} script)
string(STRIP "${drawings}" drawings)
file(WRITE ${OUT} "${contract}${list}// The drawings of the game's first picture, in window pixels at 1: [NAME, x, y, transparent].
Module.zarnoDrawings = ${drawings};
${script}")
