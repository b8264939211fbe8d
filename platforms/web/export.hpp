// What a page's module hands to the page's scripts: functions they call by
// name, kept in the module whether or not its own code calls them.
#pragma once

#include <emscripten.h>

#define PHOSPHOR_EXPORT EMSCRIPTEN_KEEPALIVE
