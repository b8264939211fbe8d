// An advert's message in the text form the advert maker reads: a comment
// header that explains the form, then the pages (assets::format_message).
// Host only.
#pragma once

#include <cstdint>
#include <string>

namespace advert {

// The whole text of message.txt for the 484 bytes of a message that keeps
// its rules; assets::parse_message reads it back to the same bytes.
std::string message_text(const std::uint8_t* scroll_text);

}  // namespace advert
