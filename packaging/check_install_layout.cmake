# Installs the build in BUILD_DIR into the scratch prefix STAGE_DIR and checks the result: every
# file the desktop, udev and the program look for is there, and the text files say what they must.
# Run by ctest: cmake -DBUILD_DIR=... -DSTAGE_DIR=... -DUDEV_RULES_DIR=... -DDATA_DIR=...
#               -DBIN_DIR=... -DMAN_DIR=... -DDOC_DIR=... -DPROGRAMS=a;b -P check_install_layout.cmake
cmake_minimum_required(VERSION 3.25)

foreach(var IN ITEMS BUILD_DIR STAGE_DIR UDEV_RULES_DIR DATA_DIR BIN_DIR MAN_DIR DOC_DIR PROGRAMS)
    if(NOT DEFINED ${var})
        message(FATAL_ERROR "${var} is not set")
    endif()
endforeach()

file(REMOVE_RECURSE ${STAGE_DIR})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${STAGE_DIR}
    RESULT_VARIABLE result OUTPUT_QUIET)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "cmake --install failed: ${result}")
endif()

set(failures "")

set(expected_files
    ${DATA_DIR}/applications/evalq74.desktop
    ${DATA_DIR}/icons/hicolor/16x16/apps/evalq74.png
    ${DATA_DIR}/icons/hicolor/32x32/apps/evalq74.png
    ${DATA_DIR}/icons/hicolor/48x48/apps/evalq74.png
    ${DATA_DIR}/icons/hicolor/128x128/apps/evalq74.png
    ${DATA_DIR}/icons/hicolor/scalable/apps/evalq74.svg
    ${DATA_DIR}/evalq74/feature/index.html
    ${UDEV_RULES_DIR}/70-kvxq74-eval.rules
    ${DOC_DIR}/copyright
    ${DOC_DIR}/changelog.Debian.gz)
foreach(path IN LISTS expected_files)
    if(NOT EXISTS ${STAGE_DIR}/${path})
        list(APPEND failures "missing ${path}")
    endif()
endforeach()
# The lintian override belongs to the Debian package alone.
if(EXISTS ${STAGE_DIR}/${DATA_DIR}/lintian)
    list(APPEND failures "${DATA_DIR}/lintian installed outside the package")
endif()

# The programs are installed whenever they are part of the build, each with its manual page:
# gzip -9n (no name, no time stamp), made from its --help, the options and sections in place.
foreach(program IN LISTS PROGRAMS)
    if(NOT EXISTS ${BUILD_DIR}/bin/${program})
        continue()
    endif()
    if(NOT EXISTS ${STAGE_DIR}/${BIN_DIR}/${program})
        list(APPEND failures "missing ${BIN_DIR}/${program}")
    endif()
    set(page ${STAGE_DIR}/${MAN_DIR}/man1/${program}.1.gz)
    if(NOT EXISTS ${page})
        list(APPEND failures "missing ${MAN_DIR}/man1/${program}.1.gz")
        continue()
    endif()
    file(READ ${page} gzip_header LIMIT 8 HEX)
    if(NOT gzip_header MATCHES "^1f8b08[0-9a-f][0-9a-f]00000000$")
        list(APPEND failures "${program}.1.gz is not gzip -n output (header ${gzip_header})")
    endif()
    string(TOUPPER ${program} program_upper)
    execute_process(COMMAND gzip -dc ${page} OUTPUT_VARIABLE roff RESULT_VARIABLE result)
    if(NOT result EQUAL 0)
        list(APPEND failures "${program}.1.gz does not unpack")
        continue()
    endif()
    set(parts ".TH ${program_upper}" ".SH NAME" ".SH SYNOPSIS" ".SH DESCRIPTION" [[\-\-help]])
    # help2man's stand-in name line says nothing: packaging/man/<program>.h2m gives a real one.
    string(FIND "${roff}" [[\- manual page for]] at)
    if(NOT at EQUAL -1)
        list(APPEND failures "manual page ${program}(1) has no name line of its own")
    endif()
    # What each page adds to its --help.
    if(program STREQUAL "evalq74")
        # The options, the keys, the files it writes and where the udev rule lives.
        list(APPEND parts ".SH OPTIONS" [[\-\-version]] ".SH KEYS" ".SH FILES" "NAME.Q74" "NAME.c" "NAME.png" "NAME.log" "70-kvxq74-eval.rules"
                          ".SH \"EXIT STATUS\"" ".SH \"SEE ALSO\"")
    elseif(program STREQUAL "kvxq74-board-sim")
        list(APPEND parts ".SH OPTIONS" [[\-\-version]] [[\-\-load]] ".SH \"EXIT STATUS\"" ".SH \"SEE ALSO\"")
    endif()
    foreach(part IN LISTS parts)
        string(FIND "${roff}" "${part}" at)
        if(at EQUAL -1)
            list(APPEND failures "manual page ${program}(1) lacks ${part}")
        endif()
    endforeach()
endforeach()

# An icon in a size folder must have that size: a PNG keeps width and height at bytes 16..23.
foreach(size IN ITEMS 16 32 48 128)
    set(icon ${STAGE_DIR}/${DATA_DIR}/icons/hicolor/${size}x${size}/apps/evalq74.png)
    if(EXISTS ${icon})
        file(READ ${icon} header LIMIT 24 HEX)
        string(SUBSTRING "${header}" 0 16 signature)
        string(SUBSTRING "${header}" 32 8 width_hex)
        string(SUBSTRING "${header}" 40 8 height_hex)
        math(EXPR width "0x${width_hex}")
        math(EXPR height "0x${height_hex}")
        if(NOT signature STREQUAL "89504e470d0a1a0a")
            list(APPEND failures "${size}x${size} icon is not a PNG")
        elseif(NOT (width EQUAL ${size} AND height EQUAL ${size}))
            list(APPEND failures "${size}x${size} icon is ${width}x${height}")
        endif()
    endif()
endforeach()

set(desktop ${STAGE_DIR}/${DATA_DIR}/applications/evalq74.desktop)
if(EXISTS ${desktop})
    file(STRINGS ${desktop} lines)
    foreach(line IN ITEMS "[Desktop Entry]" "Type=Application" "Icon=evalq74" "Exec=evalq74"
                          "Categories=Development;Electronics;")
        if(NOT line IN_LIST lines)
            list(APPEND failures "desktop entry lacks the line ${line}")
        endif()
    endforeach()
    foreach(key IN ITEMS Name Comment)
        file(STRINGS ${desktop} values REGEX "^${key}=.+")
        if(NOT values)
            list(APPEND failures "desktop entry has no ${key}")
        endif()
    endforeach()
endif()

set(rules ${STAGE_DIR}/${UDEV_RULES_DIR}/70-kvxq74-eval.rules)
if(EXISTS ${rules})
    file(STRINGS ${rules} rule_lines REGEX "^[^#]")
    list(LENGTH rule_lines rule_count)
    if(NOT rule_count EQUAL 1)
        list(APPEND failures "udev rule file holds ${rule_count} rules, expected one")
    endif()
    foreach(part IN ITEMS [[SUBSYSTEM=="tty"]] [[ATTRS{idVendor}=="16d0"]]
                          [[ATTRS{idProduct}=="045e"]] [[TAG+="uaccess"]] [[GROUP="dialout"]]
                          [[MODE="0660"]] [[SYMLINK+="kvxq74-eval"]])
        string(FIND "${rule_lines}" "${part}" at)
        if(at EQUAL -1)
            list(APPEND failures "udev rule lacks ${part}")
        endif()
    endforeach()
endif()

set(copyright ${STAGE_DIR}/${DOC_DIR}/copyright)
if(EXISTS ${copyright})
    file(STRINGS ${copyright} copyright_lines)
    foreach(line IN ITEMS "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/" "Files: *")
        if(NOT line IN_LIST copyright_lines)
            list(APPEND failures "copyright file lacks the line ${line}")
        endif()
    endforeach()
endif()

set(page ${STAGE_DIR}/${DATA_DIR}/evalq74/feature/index.html)
if(EXISTS ${page})
    file(READ ${page} html)
    # Offline page: nothing may be fetched from elsewhere.
    string(REGEX MATCH "(src|href)=\"[a-z]+:" external "${html}")
    if(external)
        list(APPEND failures "feature page refers to an outside resource: ${external}")
    endif()
    foreach(word IN ITEMS FTIMIN FTDN FTUP FTMIN FTMAX CS loadWatch fluxTrim)
        string(FIND "${html}" "${word}" at)
        if(at EQUAL -1)
            list(APPEND failures "feature page does not mention ${word}")
        endif()
    endforeach()
endif()

file(REMOVE_RECURSE ${STAGE_DIR})
if(failures)
    list(JOIN failures "\n  " text)
    message(FATAL_ERROR "install layout:\n  ${text}")
endif()
message(STATUS "install layout: all files in place")
