# The intro's web page, file by file, for every build that handles it: the
# page's own files (this folder), its module and the module's loader (built
# from page.cpp), and the pictures the host's tools draw beside them
# (scripts/web-images.sh). A copy of the page needs them all: phosphor-make
# carries them and writes them out with its advert, and the maker page's
# zip holds them (cmake/sub-builds.cmake, programs/make, programs/maker_page).
set(PHOSPHOR_WEB_PAGE_SOURCES index.html page.js page.css)
set(PHOSPHOR_WEB_PAGE_MODULE phosphor.js phosphor.wasm)
set(PHOSPHOR_WEB_PAGE_FILES ${PHOSPHOR_WEB_PAGE_SOURCES} ${PHOSPHOR_WEB_PAGE_MODULE})
set(PHOSPHOR_WEB_PAGE_PICTURES favicon.png icon-192.png og-image.png)
