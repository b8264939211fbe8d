# The advert maker's page, file by file: its own files (this folder), its
# module and the module's loader (built from maker.cpp), and PHOSPHOR.COM,
# which it makes NAME.COM from and the host build puts beside them
# (cmake/sub-builds.cmake).
set(PHOSPHOR_WEB_MAKER_SOURCES make.html make.css make.js)
set(PHOSPHOR_WEB_MAKER_MODULE maker.js maker.wasm)
set(PHOSPHOR_WEB_MAKER_FILES ${PHOSPHOR_WEB_MAKER_SOURCES} ${PHOSPHOR_WEB_MAKER_MODULE} PHOSPHOR.COM)
# The archives' code (zip.js, pako), which the page fetches when the first
# archive is made, and the templates it offers for download, which the host
# build makes (scripts/maker-templates.sh).
set(PHOSPHOR_WEB_MAKER_ARCHIVERS zip-core.min.js pako_deflate.min.js)
# The JPEG decoder (libjpeg-turbo from its npm package), which the page
# fetches when the first JPEG logo is loaded.
set(PHOSPHOR_WEB_MAKER_JPEG libjpegturbowasm_decode.js libjpegturbowasm_decode.wasm)
set(PHOSPHOR_WEB_MAKER_TEMPLATES template-picture.png template-message.txt template-logo.png template-font.png)
