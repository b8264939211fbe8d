# The DOS programs and the web page as parts of the host build: each is a
# build of this same source tree with its own toolchain, in a folder of the
# host's build tree, run on every build of the host (its own build tool then
# finds what changed), so that the system tests always run the programs made
# from the sources they test. Either is left out, with its tests, when its
# toolchain is not installed. scripts/build-dos.sh and scripts/build-web.sh
# build them alone with the dos and web presets.
include(ExternalProject)

option(PHOSPHOR_DOS "Build the DOS programs and run their tests, if g++ can build for -m16" ON)
option(PHOSPHOR_WEB "Build the web page and run its tests, if emscripten is installed" ON)

set(PHOSPHOR_DOS_BUILD_DIR ${CMAKE_BINARY_DIR}/dos-build)
set(PHOSPHOR_WEB_BUILD_DIR ${CMAKE_BINARY_DIR}/web-build)
# Where the tests find them (dos/CMakeLists.txt, web/CMakeLists.txt).
set(PHOSPHOR_DOS_PROGRAMS ${PHOSPHOR_DOS_BUILD_DIR}/bin)
set(PHOSPHOR_WEB_PAGE ${PHOSPHOR_WEB_BUILD_DIR}/dist)
# The page's files: those the web build writes, and the pictures the host's
# tools draw beside them; and the advert maker's page beside it.
include(${PROJECT_SOURCE_DIR}/programs/page/files.cmake)
include(${PROJECT_SOURCE_DIR}/programs/maker_page/files.cmake)
set(PHOSPHOR_HAVE_DOS FALSE)
set(PHOSPHOR_HAVE_WEB FALSE)

# ---- DOS: Debian's g++ with -m16 needs the 32-bit C++ headers (g++-multilib)
if(PHOSPHOR_DOS)
  find_program(PHOSPHOR_DOS_GXX g++)
  find_program(PHOSPHOR_OBJCOPY objcopy)
  set(dos_probe_result 1)
  if(PHOSPHOR_DOS_GXX AND PHOSPHOR_OBJCOPY)
    set(probe ${CMAKE_BINARY_DIR}/CMakeFiles/dos-probe.cpp)
    file(WRITE ${probe} "#include <array>\n#include <cstddef>\n#include <cstdint>\nstd::array<std::uint32_t, 2> a{};\n")
    execute_process(
      COMMAND ${PHOSPHOR_DOS_GXX} -std=c++20 -m16 -march=i386 -ffreestanding -fno-exceptions -fno-rtti
              -c ${probe} -o ${probe}.o
      RESULT_VARIABLE dos_probe_result OUTPUT_QUIET ERROR_QUIET)
  endif()
  if(dos_probe_result EQUAL 0)
    set(PHOSPHOR_HAVE_DOS TRUE)
    message(STATUS "DOS programs: built into ${PHOSPHOR_DOS_PROGRAMS}")
    ExternalProject_Add(phosphor_dos
      SOURCE_DIR ${PROJECT_SOURCE_DIR}
      BINARY_DIR ${PHOSPHOR_DOS_BUILD_DIR}
      PREFIX ${CMAKE_BINARY_DIR}/sub-builds
      # A toolchain file's flags reach a build folder only when its cache is
      # first made, so a changed toolchain starts the sub-build afresh.
      CONFIGURE_COMMAND
        ${CMAKE_COMMAND} -E rm -f <BINARY_DIR>/CMakeCache.txt
      COMMAND
        ${CMAKE_COMMAND} -G ${CMAKE_GENERATOR} -S <SOURCE_DIR> -B <BINARY_DIR>
        -DCMAKE_TOOLCHAIN_FILE=${PROJECT_SOURCE_DIR}/cmake/toolchain-dos.cmake
        -DCMAKE_BUILD_TYPE=Release
        -DPHOSPHOR_WERROR=${PHOSPHOR_WERROR}
      BUILD_COMMAND ${CMAKE_COMMAND} --build <BINARY_DIR>
      BUILD_ALWAYS TRUE
      # Made by the sub-build; named so that phosphor-make, which embeds
      # PHOSPHOR.COM, is linked again when it changes.
      BUILD_BYPRODUCTS ${PHOSPHOR_DOS_PROGRAMS}/PHOSPHOR.COM ${PHOSPHOR_DOS_PROGRAMS}/RECORD.COM
      INSTALL_COMMAND ""
      USES_TERMINAL_CONFIGURE TRUE
      USES_TERMINAL_BUILD TRUE)
    ExternalProject_Add_StepDependencies(phosphor_dos configure ${PROJECT_SOURCE_DIR}/cmake/toolchain-dos.cmake)
  else()
    message(WARNING "DOS programs: not built, and their tests not run: "
                   "g++ cannot compile C++ for -m16 (install g++-multilib, see scripts/packages.txt)")
  endif()
endif()

# ---- The advert maker's page: npm packages of web/package.json ----------
# The page (make.html) is built with the web page when its parts are here:
# the DOS program it puts adverts into, and the npm packages it takes code
# from (scripts/setup.sh installs them into web/node_modules). They are
# looked for at every configure, and a build after npm has installed or
# changed them configures again, so that the page appears without a new
# build folder.
set(PHOSPHOR_WEB_MODULES ${PROJECT_SOURCE_DIR}/web/node_modules)
# LZ4 HC's C sources pack the advert as Debian's liblz4 does; zip.js writes
# the archives' headers as libzip does, pako deflates as zlib does,
# libjpeg-turbo's decoder reads a JPEG logo as Debian's does.
set(PHOSPHOR_MAKER_PAGE_PARTS
  ${PHOSPHOR_WEB_MODULES}/lz4/deps/lz4/lib/lz4hc.c
  ${PHOSPHOR_WEB_MODULES}/@zip.js/zip.js/dist/zip-core.min.js
  ${PHOSPHOR_WEB_MODULES}/pako/dist/pako_deflate.min.js
  ${PHOSPHOR_WEB_MODULES}/@cornerstonejs/codec-libjpeg-turbo-8bit/dist/libjpegturbowasm_decode.js)
if(EXISTS ${PHOSPHOR_WEB_MODULES}/.package-lock.json)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PHOSPHOR_WEB_MODULES}/.package-lock.json)
else()
  # web/ changes when npm makes web/node_modules in it.
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/web)
endif()
set(PHOSPHOR_HAVE_MAKER_PAGE FALSE)
set(missing_parts)
foreach(part IN LISTS PHOSPHOR_MAKER_PAGE_PARTS)
  if(NOT EXISTS ${part})
    list(APPEND missing_parts ${part})
  endif()
endforeach()

# ---- Web: Debian's emscripten -------------------------------------------
if(PHOSPHOR_WEB)
  find_program(PHOSPHOR_EMCC emcc)
  if(PHOSPHOR_EMCC AND EXISTS ${PHOSPHOR_EMCC} AND EXISTS /usr/share/emscripten/cmake/Modules/Platform/Emscripten.cmake)
    set(PHOSPHOR_HAVE_WEB TRUE)
    message(STATUS "Web page: built into ${PHOSPHOR_WEB_PAGE}")
    if(NOT PHOSPHOR_HAVE_DOS)
      message(STATUS "Web page: the advert maker (make.html) is not built: it needs the DOS program")
    elseif(missing_parts)
      list(JOIN missing_parts ", " missing_parts)
      message(WARNING "Web page: the advert maker (make.html) is not built, and its test not run: "
                      "its npm packages are not installed (${missing_parts}); scripts/setup.sh installs them "
                      "(or scripts/install-web-test-driver.sh alone), and the next build then makes the page")
    else()
      set(PHOSPHOR_HAVE_MAKER_PAGE TRUE)
      message(STATUS "Web page: the advert maker (make.html) built beside it")
    endif()
    # emscripten's optimiser runs on node and needs the modules Debian ships
    # for it, which another Node.js build does not look for by itself.
    set(web_env ${CMAKE_COMMAND} -E env)
    if(IS_DIRECTORY /usr/share/nodejs)
      if(DEFINED ENV{NODE_PATH} AND NOT "$ENV{NODE_PATH}" STREQUAL "")
        list(APPEND web_env "NODE_PATH=/usr/share/nodejs:$ENV{NODE_PATH}")
      else()
        list(APPEND web_env "NODE_PATH=/usr/share/nodejs")
      endif()
    endif()
    set(web_page_files)
    foreach(file ${PHOSPHOR_WEB_PAGE_FILES})
      list(APPEND web_page_files ${PHOSPHOR_WEB_PAGE}/${file})
    endforeach()
    ExternalProject_Add(phosphor_web
      SOURCE_DIR ${PROJECT_SOURCE_DIR}
      BINARY_DIR ${PHOSPHOR_WEB_BUILD_DIR}
      PREFIX ${CMAKE_BINARY_DIR}/sub-builds
      CONFIGURE_COMMAND
        ${CMAKE_COMMAND} -E rm -f <BINARY_DIR>/CMakeCache.txt
      COMMAND
        ${web_env} ${CMAKE_COMMAND} -G ${CMAKE_GENERATOR} -S <SOURCE_DIR> -B <BINARY_DIR>
        -DCMAKE_TOOLCHAIN_FILE=${PROJECT_SOURCE_DIR}/cmake/toolchain-web.cmake
        -DCMAKE_BUILD_TYPE=Release
        -DPHOSPHOR_WERROR=${PHOSPHOR_WERROR}
        -DPHOSPHOR_WEB_DIST=${PHOSPHOR_WEB_PAGE}
        # A change of this configures the page's build again.
        -DPHOSPHOR_MAKER_PAGE=${PHOSPHOR_HAVE_MAKER_PAGE}
      BUILD_COMMAND ${web_env} ${CMAKE_COMMAND} --build <BINARY_DIR>
      BUILD_ALWAYS TRUE
      BUILD_BYPRODUCTS ${web_page_files}
      INSTALL_COMMAND ""
      USES_TERMINAL_CONFIGURE TRUE
      USES_TERMINAL_BUILD TRUE)
    ExternalProject_Add_StepDependencies(phosphor_web configure ${PROJECT_SOURCE_DIR}/cmake/toolchain-web.cmake)
    # The page's favicon and link preview, drawn from the intro by the host's
    # tools (scripts/web-images.sh), beside the files the web build wrote.
    set(web_images)
    foreach(file ${PHOSPHOR_WEB_PAGE_PICTURES})
      list(APPEND web_images ${PHOSPHOR_WEB_PAGE}/${file})
    endforeach()
    add_custom_command(
      OUTPUT ${web_images}
      COMMAND ${PROJECT_SOURCE_DIR}/scripts/web-images.sh ${PHOSPHOR_WEB_PAGE} $<TARGET_FILE:phosphor-capture>
              $<TARGET_FILE:phosphor-icon> $<TARGET_FILE:phosphor-preview>
      DEPENDS ${PROJECT_SOURCE_DIR}/scripts/web-images.sh phosphor-capture phosphor-icon phosphor-preview
      COMMENT "Web page: favicon and link preview from the intro")
    add_custom_target(phosphor_web_images ALL DEPENDS ${web_images})
    add_dependencies(phosphor_web_images phosphor_web)
  else()
    message(WARNING "Web page: not built, and its tests not run: emscripten (emcc) is not installed "
                   "(see scripts/packages.txt)")
  endif()
endif()

# The advert maker's page (make.html) makes NAME.COM from the DOS program
# the DOS build made, kept beside it, and offers the built-in advert's
# picture and message as templates (scripts/maker-templates.sh).
if(PHOSPHOR_HAVE_MAKER_PAGE)
  add_custom_command(
    OUTPUT ${PHOSPHOR_WEB_PAGE}/PHOSPHOR.COM
    COMMAND ${CMAKE_COMMAND} -E copy ${PHOSPHOR_DOS_PROGRAMS}/PHOSPHOR.COM ${PHOSPHOR_WEB_PAGE}/PHOSPHOR.COM
    DEPENDS phosphor_dos ${PHOSPHOR_DOS_PROGRAMS}/PHOSPHOR.COM
    COMMENT "Web page: PHOSPHOR.COM beside the advert maker")
  list(TRANSFORM PHOSPHOR_WEB_MAKER_TEMPLATES PREPEND ${PHOSPHOR_WEB_PAGE}/ OUTPUT_VARIABLE templates)
  add_custom_command(
    OUTPUT ${templates}
    COMMAND ${PROJECT_SOURCE_DIR}/scripts/maker-templates.sh ${PHOSPHOR_WEB_PAGE} $<TARGET_FILE:phosphor-capture>
            $<TARGET_FILE:phosphor-make>
    DEPENDS ${PROJECT_SOURCE_DIR}/scripts/maker-templates.sh phosphor-capture phosphor-make
    COMMENT "Web page: the advert maker's templates from the advert phosphor-make makes without inputs")
  add_custom_target(phosphor_web_dos_program ALL DEPENDS ${PHOSPHOR_WEB_PAGE}/PHOSPHOR.COM ${templates})
  add_dependencies(phosphor_web_dos_program phosphor_web)
endif()
