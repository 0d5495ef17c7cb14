#pragma once

namespace report {

// For programs that write large reports (the batch command, benchmarks): the
// PDF writer allocates and frees many mid-sized buffers per page, and keeping
// freed memory in the process instead of returning it at once about halves the
// time. A process-wide setting, so a library never calls it on a host's behalf.
void tuneAllocatorForLargeReports();

} // namespace report
