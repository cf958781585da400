#pragma once
// copy-from: parameters of chosen items copied from another site, an image or the factory
// values into one site, or into many (--sites). The copy itself is the window's
// (app/site_copy.h); here is where its source comes from, what is printed, the template
// remembered and the exit status.

#include "cli/options.h"
#include "model/site.h"

namespace cli {

// Into site: 0 when something changed or nothing had to, 1 when a value was refused or
// the image could not be changed, 2 when the source cannot be read.
int RunCopyFrom(const model::Site& site, const Options& o);
// Into every site o.siteFolders name, SOURCE itself left out, a line each; a site another
// process holds is refused. 0 only when every site took every value.
int RunCopyFromSites(const Options& o);

}  // namespace cli
