/*
 * Starts and ends MPI around the job, whose status outlives MPI_Finalize.
 */
#include <mpi.h>

#include "cluster/cluster.h"

int main(int argc, char** argv) {
  MPI_Init(&argc, &argv);
  const int status = solver::RunCluster(argc, argv);
  MPI_Finalize();
  return status;
}
