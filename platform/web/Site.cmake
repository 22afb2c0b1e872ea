# Run after the module is linked (cmake -DSITE=<folder> -DSOURCE=<platform/web> -DGZIP=... -DBROTLI=... -P Site.cmake):
# puts the versions of the site's files into its page and service worker, so
# that a host may keep every other file for ever, and writes each
# compressible file also as .gz and .br for a static host to send as they are.
#
# A file's version is the start of its MD5: index.html asks for
# zarno.js?v=<version>, and so on; the page itself and the service worker
# carry no version and are never kept.
cmake_minimum_required(VERSION 3.20)

# What the page and the module agree on (tools/contract/Contract.cpp): the
# client size, which the stylesheet and the page's canvases name, and the bar's
# buttons, which the page lists.
include(${CONTRACT})
file(READ ${SITE}/zarno.css style)
string(REPLACE "@CLIENT_WIDTH@" "${ZARNO_CLIENT_WIDTH}" style "${style}")
string(REPLACE "@CLIENT_HEIGHT@" "${ZARNO_CLIENT_HEIGHT}" style "${style}")
file(WRITE ${SITE}/zarno.css "${style}")

file(GLOB names RELATIVE ${SITE} ${SITE}/*)
list(FILTER names EXCLUDE REGEX "\\.(gz|br)$|^index\\.html$|^zarno-sw\\.js$")
list(SORT names)

# A module of the page imports others by name (`from "./name.js"`,
# `import("./name.js")`): it asks
# for them with their versions, and so has its version after theirs.
set(versions "")
set(unversioned ${names})
while(unversioned)
    set(progress FALSE)
    foreach(name ${unversioned})
        if(name MATCHES "\\.js$")
            file(READ ${SITE}/${name} text)
            string(REGEX MATCHALL "(from |import |import\\()\"\\./[^\"?]+" imports "${text}")
            set(ready TRUE)
            set(deps "")
            foreach(import ${imports})
                string(REGEX REPLACE ".*\"\\./" "" dep "${import}")
                if(NOT DEFINED version_${dep})
                    set(ready FALSE)
                endif()
                list(APPEND deps ${dep})
            endforeach()
            if(NOT ready)
                continue()
            endif()
            foreach(dep ${deps})
                string(REPLACE "." "\\." pattern "${dep}")
                string(REGEX REPLACE "\"\\./${pattern}(\\?v=[0-9a-f]+)?\"" "\"./${dep}?v=${version_${dep}}\""
                       text "${text}")
            endforeach()
            file(WRITE ${SITE}/${name} "${text}")
        endif()
        file(MD5 ${SITE}/${name} md5)
        string(SUBSTRING ${md5} 0 12 v)
        set(version_${name} ${v})
        string(APPEND versions "${name} ${v}\n")
        list(REMOVE_ITEM unversioned ${name})
        set(progress TRUE)
    endforeach()
    if(NOT progress)
        message(FATAL_ERROR "The page's modules import in a circle, or what is not in the site: ${unversioned}")
    endif()
endwhile()

# The manifest names its icons with their versions, and has its own version from that.
file(READ ${SOURCE}/zarno.webmanifest manifest)
# The screenshots (platform/web/screenshots.py): the picture at 2, and at 1 on a screen 16 by 9 upright.
math(EXPR wide_width "${ZARNO_CLIENT_WIDTH} * 2")
math(EXPR wide_height "${ZARNO_CLIENT_HEIGHT} * 2")
math(EXPR narrow_height "${ZARNO_CLIENT_WIDTH} * 16 / 9")
string(REPLACE "@WIDE@" "${wide_width}x${wide_height}" manifest "${manifest}")
string(REPLACE "@NARROW@" "${ZARNO_CLIENT_WIDTH}x${narrow_height}" manifest "${manifest}")
foreach(name ${names})
    string(REPLACE "\"${name}\"" "\"${name}?v=${version_${name}}\"" manifest "${manifest}")
endforeach()
file(WRITE ${SITE}/zarno.webmanifest "${manifest}")
file(MD5 ${SITE}/zarno.webmanifest md5)
string(SUBSTRING ${md5} 0 12 version_zarno.webmanifest)
string(REGEX REPLACE "zarno\\.webmanifest [0-9a-f]+" "zarno.webmanifest ${version_zarno.webmanifest}" versions "${versions}")

# The site's version, of all the versions of its files.
string(MD5 site_version "${versions}")
string(SUBSTRING ${site_version} 0 12 site_version)

# The page: every file of the site it names, with its version, and the site's version.
file(READ ${SOURCE}/index.html page)
string(REPLACE "@SITE_VERSION@" "${site_version}" page "${page}")
string(REPLACE "@CLIENT_WIDTH@" "${ZARNO_CLIENT_WIDTH}" page "${page}")
string(REPLACE "@CLIENT_HEIGHT@" "${ZARNO_CLIENT_HEIGHT}" page "${page}")
string(REPLACE "@BAR@\n" "${ZARNO_BAR}" page "${page}")
foreach(name ${names})
    string(REPLACE "\"${name}\"" "\"${name}?v=${version_${name}}\"" page "${page}")
    # and in a srcset, where a width follows the name
    string(REPLACE "${name} " "${name}?v=${version_${name}} " page "${page}")
endforeach()
file(WRITE ${SITE}/index.html "${page}")

# The service worker: the files every visit needs for this version, the page
# first; the pictures (those drawn at 1 and those for dense screens) it
# keeps as a visit uses them, and takes over from an older version's cache
# where this version has them the same (the same version).
set(precache "    \"./\",\n")
set(pictures "")
foreach(name ${names})
    if(NOT name MATCHES "\\.(png|webp)$")
        string(APPEND precache "    \"${name}?v=${version_${name}}\",\n")
    else()
        string(APPEND pictures "    \"${name}?v=${version_${name}}\",\n")
    endif()
endforeach()
file(READ ${SOURCE}/zarno-sw.js worker)
string(REPLACE "@SITE_VERSION@" "${site_version}" worker "${worker}")
string(REPLACE "    @PRECACHE@\n" "${precache}" worker "${worker}")
string(REPLACE "    @PICTURES@\n" "${pictures}" worker "${worker}")
file(WRITE ${SITE}/zarno-sw.js "${worker}")

# Compressed beside the originals; the pictures are compressed already.
file(GLOB all RELATIVE ${SITE} ${SITE}/*)
foreach(name ${all})
    if(name MATCHES "\\.(html|css|js|wasm|ico|webmanifest)$")
        execute_process(COMMAND ${GZIP} -9 -n -c ${name} OUTPUT_FILE ${SITE}/${name}.gz WORKING_DIRECTORY ${SITE}
            RESULT_VARIABLE failed)
        if(failed)
            message(FATAL_ERROR "gzip failed on ${name}")
        endif()
        execute_process(COMMAND ${BROTLI} -q 11 -f -o ${name}.br ${name} WORKING_DIRECTORY ${SITE} RESULT_VARIABLE failed)
        if(failed)
            message(FATAL_ERROR "brotli failed on ${name}")
        endif()
    endif()
endforeach()
