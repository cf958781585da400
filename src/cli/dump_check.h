#pragma once
// The panel memory, as a dump of the simulated panel holds it, against the image over
// every range that the all-parameters job writes.

#include <cstdint>
#include <string>
#include <vector>
#include "model/site.h"

namespace model {
class ConfigImage;
}

namespace cli {

struct DumpComparison {
    // Empty when the dump holds the image over every range; otherwise the first
    // difference, or why the comparison could not be made.
    std::string problem;
    int parameters = 0;    // parameters compared
    uint64_t bytes = 0;    // bytes compared, each address counted once
    uint64_t touched = 0;  // bytes outside those ranges that are not erased
};

// dumpName names the dump in the text of a difference. image is open for reading.
DumpComparison CompareDumpWithImage(const std::vector<uint8_t>& dump, model::ConfigImage& image,
                                    const std::string& dumpName);

// verify-dump: reads the dump at dumpPath and the image of the working directory, prints
// the result and returns the exit status.
int VerifyDump(const model::Site& site, const std::string& dumpPath);

}  // namespace cli
