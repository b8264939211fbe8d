// The files phosphor-make carries, embedded when it is linked.
#pragma once

#include "programs/make/maker.hpp"

namespace make {

Carried carried_files();

}  // namespace make
