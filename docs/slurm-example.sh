#!/bin/bash
# Example Slurm batch script for kintrace-mpi: one rank per node, each rank using the cores Slurm
# gives it. Adjust the node count, the cores per node and the time to your cluster and data size.
# Submit with: sbatch docs/slurm-example.sh DATAFILE OUTPUT_DIR
#SBATCH --job-name=kintrace
#SBATCH --nodes=8
#SBATCH --ntasks-per-node=1
#SBATCH --cpus-per-task=16
#SBATCH --time=04:00:00
#SBATCH --output=kintrace-%j.out
set -euo pipefail

data_file=${1:?usage: sbatch slurm-example.sh DATAFILE OUTPUT_DIR}
output_dir=${2:?usage: sbatch slurm-example.sh DATAFILE OUTPUT_DIR}
mkdir -p "$output_dir"

# Rank 0 reads the data file and writes every result file, so both must be reachable from the
# first node; the other ranks read no file. Open MPI's mpirun takes the node list from Slurm.
mpirun -n "$SLURM_NTASKS" --map-by ppr:1:node:PE="$SLURM_CPUS_PER_TASK" \
  kintrace-mpi infer "$data_file" --output-dir "$output_dir" \
  --threads "$SLURM_CPUS_PER_TASK" --no-wait --quiet --verbose
