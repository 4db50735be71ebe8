#pragma once
// The merge of RUN.UDT into MASTER.CAT in the current directory, its messages discarded.

namespace diskcat::testing {

// The merge's exit status.
int MergeRunIntoMaster();

}  // namespace diskcat::testing
