#pragma once
// What this test executable's own pwrite, fsync and rename calls did, in order: each is
// defined here in place of the C library's, passes the call on to the system and notes
// it with the file's name, so a test can tell what was on the disk before what.

#include <string>
#include <vector>

namespace disk_order {

struct Call {
    std::string kind;  // "write", "sync" or "rename"
    std::string path;  // the file written or synced, or the rename's target
};

std::vector<Call>& Calls();

}  // namespace disk_order
