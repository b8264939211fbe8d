// An advert's message in the text form the advert maker reads: a comment
// header that explains the form, then the pages (assets::format_message).
// Host only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace advert {

// The whole text of message.txt for a message (`bytes` of it, the message
// of a block of either version) that keeps its shape; assets::parse_message
// reads it back to the same pages.
std::string message_text(const std::uint8_t* message, std::size_t bytes);

}  // namespace advert
