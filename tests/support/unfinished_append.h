#pragma once
// A file as an append killed part-way leaves it, for tests of what reads or settles it afterwards.

#include <string>

namespace diskcat::testing {

// Writes the rollback record of an append to `path` as the file stands now (a Ctrl-Z at its end
// taken off, as the append takes it), then `tail` where the appended bytes begin, as if the
// append had been killed there. Returns the record's descriptor, which keeps it locked as a
// running append does; close it to leave the record to whoever comes next.
int LeaveUnfinishedAppend(const std::string& path, const std::string& tail);

}  // namespace diskcat::testing
