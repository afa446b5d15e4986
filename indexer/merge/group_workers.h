// An intermediate pass on several workers. The groups of a pass are
// independent: workers merge them (group_merger), each into its own output
// run, while the build's own thread gives them in the order of the pass
// and issues each one's outcome in that order (issue_intermediate_group).
// At most GROUP_WINDOW_PER_JOB groups per worker are given ahead of the one
// being issued, so the runs merged but not yet deleted stay few. Should
// the build end before the pass does, the workers stop (thread_guard.h)
// and the output runs they made that were not issued are removed.
//
// A pass begins once the one before it has ended. Starting a group of the
// next pass as soon as its ten runs are issued gains little: the last
// groups of a pass need the last runs of the one before, the final pass
// needs every run of the last intermediate pass (a handful of long groups,
// fewer than the workers), and the idle time left at a pass's end lies on
// that chain. Measured at 8 workers, on 50 MB in 4,791 files and on
// 60,000 files (873 MB), with each group's merge time traced: starting
// each group once its inputs are issued, in the order of the pass, would
// save under 0.5% of the build's wall time, and no order at all more than
// 4%.
//
// State: none between passes.
#pragma once

#include <cstdio>

constexpr int GROUP_WINDOW_PER_JOB = 2;

// The intermediate pass over the open run list IN into the open run list
// OUT, on build_jobs() workers, with the bytes of the sequential pass. False
// (IN rewound, nothing done) when the list names a run twice or a run of the
// names this pass writes, or no thread can be had: the sequential pass then
// takes it as it is.
bool merge_groups_on_workers(FILE *in, FILE *out, const char *letters);
