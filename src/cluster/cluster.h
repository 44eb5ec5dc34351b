#pragma once

// solver-cluster: the level build of a shape by the processes of an MPI
// job, each holding one share of the cells (levels/share.h); the first
// writes what `solver levels` writes, and the table file of the whole.

namespace solver {

// The job, called by every process of it between MPI_Init and
// MPI_Finalize with the same arguments; returns the exit status.
int RunCluster(int argc, char** argv);

}  // namespace solver
