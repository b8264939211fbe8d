// The name of the DOS program phosphor-make writes, NAME.COM: the command
// line's --name and the maker's web page check it alike. No heap and no
// exceptions: the page's module is built small and without them.
#pragma once

#include <cstddef>

namespace advert {

// The DOS base name for NAME.COM made of the `length` bytes of `text`: 1
// to 8 letters, digits or DOS-safe punctuation, uppercased, into `name`,
// and not a name DOS keeps for a device. False with the reason in `fault`,
// one line cut to fit ("'CON' is the name of a DOS device ...").
bool read_dos_name(const char* text, std::size_t length, char (&name)[9], char* fault,
                   std::size_t fault_size);

}  // namespace advert
