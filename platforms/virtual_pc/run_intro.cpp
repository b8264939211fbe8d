/*
 * Hands the advert's tables to the control code before the machine runs, because the program's
 * entry point takes no arguments.
 */
#include "assets/advert.hpp"
#include "control/intro.hpp"
#include "platforms/virtual_pc/machine.hpp"

namespace virtual_pc {

int run_intro(Machine& machine, const assets::Tables& advert) {
    control::load_advert(advert);
    return machine.run(control::start_up);
}

int run_intro(Machine& machine) { return run_intro(machine, assets::tables_of_block(assets::builtin_block)); }

}  // namespace virtual_pc
