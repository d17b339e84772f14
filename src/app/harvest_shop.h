#pragma once

#include "harvest_options.h"

namespace qm {

// quillmere-harvest --shop: the shop harvest of the section "店铺采" of the
// settings file, in a browser pane that is never on a screen. Window titles
// go to standard error as progress, message boxes as lines. Returns the exit
// status: 0 after a harvest (also a stopped one), 1 when the page count
// could not be read, 2 when the address or the output file allowed none, 3
// when listing pages were lost, the marketplace's check ended the harvest or
// the file could not be written.
int run_shop_harvest(const HarvestOptions& options, int& argc, char** argv);

}  // namespace qm
