# cmake -DIN=FILE -DOUT=FILE -DNOTICE=TEXT -P with-licence.cmake: FILE with
# the notice its licence asks a copy to carry as a comment above it.
file(READ ${IN} text)
file(WRITE ${OUT} "/*! ${NOTICE} */\n${text}")
