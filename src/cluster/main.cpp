#include <mpi.h>

#include "cluster/cluster.h"

int main(int argc, char** argv) {
  // Serialized: a build's trade of one round goes on, on a thread of its
  // own, while the next round is scanned, the main thread making no call
  // until it is done.
  int provided = MPI_THREAD_SINGLE;
  MPI_Init_thread(&argc, &argv, MPI_THREAD_SERIALIZED, &provided);
  const int status = solver::RunCluster(argc, argv);
  MPI_Finalize();
  return status;
}
