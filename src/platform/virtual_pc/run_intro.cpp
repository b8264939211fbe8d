/*
 * Loads the program first, then lets the machine run its start-up routine.
 */
#include "control/intro.hpp"
#include "platform/virtual_pc/machine.hpp"

namespace platform::virtual_pc {

int run_intro(Machine& machine) {
    control::load_program();
    return machine.run(control::start_up);
}

}  // namespace platform::virtual_pc
