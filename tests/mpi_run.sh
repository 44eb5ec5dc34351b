# Sourced by the cluster's tests, with $mpirun set: run K PROGRAM ARGS...
# runs a job of K processes on loopback, forced to TCP as a network of
# machines would be (ob1 is the layer whose transports --mca btl names:
# naming it spares MPI_Init its search for other fabrics), allowed as root
# (CI), and ended after two minutes, so that a hung exchange fails a test
# and never holds it.
export OMPI_ALLOW_RUN_AS_ROOT=1 OMPI_ALLOW_RUN_AS_ROOT_CONFIRM=1
run() {
  timeout -k 5 120 "$mpirun" --oversubscribe --mca pml ob1 --mca btl tcp,self --mca btl_tcp_if_include lo \
    --mca oob_tcp_if_include lo -np "$@"
}
