# shellcheck shell=bash
# Sourced: a Slurm cluster of this machine alone, for a test. munge, and
# slurmctld and two slurmd, each node in a network and UTS namespace of its
# own: a host named n1 or n2 with its own address on a bridge that only the
# controller's namespace holds, so that nothing reaches any network outside.
# It all ends with cluster_down: the daemons, and the namespaces with their
# holders.
#
#   cluster_up DIR          # DIR: a new folder, that others can enter
#   on_cluster sbatch ...   # a command where the controller is reached
#   cluster_down

# The cluster's own addresses, inside its namespaces only.
cluster_net=192.0.2
cluster_nodes=(n1 n2)
cluster_unshares=()
cluster_holders=()
cluster_daemons=()

# A holder of new network and UTS namespaces, its pid in cluster_holder.
# unshare forks it, so its child is the one in them; unshare itself ignores
# SIGTERM, and ends when its child does.
cluster_namespace() {
  unshare --net --uts --fork --kill-child sleep infinity &
  local outer=$! deadline=$((SECONDS + 10))
  cluster_unshares+=("$outer")
  cluster_holder=
  while [ -z "$cluster_holder" ] && [ $SECONDS -lt $deadline ]; do
    cluster_holder=$(pgrep -P "$outer" sleep || true)
  done
  [ -n "$cluster_holder" ] || { echo "cluster: no namespace for a node" >&2; return 1; }
  cluster_holders+=("$cluster_holder")
}

in_namespace() {
  local holder=$1
  shift
  nsenter -t "$holder" --net --uts "$@"
}

on_cluster() {
  in_namespace "$cluster_controller" env SLURM_CONF="$cluster_dir/slurm.conf" "$@"
}

# Waits until CONDITION (a command) holds, or SECONDS pass.
cluster_wait() {
  local seconds=$1 what=$2
  shift 2
  local deadline=$((SECONDS + seconds))
  until "$@" >/dev/null 2>&1; do
    if [ $SECONDS -ge $deadline ]; then
      echo "cluster: $what within $seconds s" >&2
      return 1
    fi
    sleep 0.2
  done
}

cluster_up() {
  cluster_dir=$1
  mkdir -p "$cluster_dir"
  # munged runs as the package's own user, as its service does: then its
  # PRNG state is where the package keeps it, in a folder only munge may
  # write. It wants its socket's folders open to all, and its key private.
  chmod 755 "$cluster_dir"
  local munge_files=$cluster_dir/munge-files # for munge only
  mkdir -m 755 "$cluster_dir/munge"
  mkdir -m 700 "$munge_files" "$cluster_dir/state"
  mungekey --create --keyfile="$munge_files/munge.key"
  touch "$cluster_dir/munged.log"
  chown munge: "$cluster_dir/munge" "$munge_files" "$munge_files/munge.key" "$cluster_dir/munged.log"
  local private_files=(--key-file="$munge_files/munge.key" --pid-file="$munge_files/munged.pid")
  runuser -u munge -- munged --socket="$cluster_dir/munge/socket" --log-file="$cluster_dir/munged.log" \
    "${private_files[@]}" || return 1
  cluster_munged=$(cat "$munge_files/munged.pid")

  cluster_namespace || return 1
  cluster_controller=$cluster_holder
  in_namespace "$cluster_controller" sh -ec "hostname ctl; ip link set lo up; ip link add br0 type bridge
    ip addr add $cluster_net.1/24 dev br0; ip link set br0 up"
  local i=2 node nodes=
  declare -gA cluster_node_holder=()
  for node in "${cluster_nodes[@]}"; do
    cluster_namespace || return 1
    cluster_node_holder[$node]=$cluster_holder
    in_namespace "$cluster_controller" ip link add "v$node" type veth peer name eth0 netns "$cluster_holder"
    in_namespace "$cluster_controller" sh -ec "ip link set v$node master br0; ip link set v$node up"
    in_namespace "$cluster_holder" sh -ec "hostname $node; ip link set lo up
      ip addr add $cluster_net.$i/24 dev eth0; ip link set eth0 up"
    mkdir -p "$cluster_dir/spool/$node"
    nodes+="NodeName=$node NodeAddr=$cluster_net.$i CPUs=$(nproc) State=UNKNOWN"$'\n'
    i=$((i + 1))
  done
  # Root runs the jobs; no accounting, no cgroups of Slurm's (the checker
  # makes its own), and tasks spread to the least loaded node.
  cat >"$cluster_dir/slurm.conf" <<CONF
ClusterName=exercicio1-test
SlurmctldHost=ctl($cluster_net.1)
AuthType=auth/munge
AuthInfo=socket=$cluster_dir/munge/socket
CredType=cred/munge
SlurmUser=root
SlurmdUser=root
MailProg=/bin/true
StateSaveLocation=$cluster_dir/state
SlurmdSpoolDir=$cluster_dir/spool/%n
SlurmctldPidFile=$cluster_dir/slurmctld.pid
SlurmdPidFile=$cluster_dir/slurmd-%n.pid
SlurmctldLogFile=$cluster_dir/slurmctld.log
SlurmdLogFile=$cluster_dir/slurmd-%n.log
ProctrackType=proctrack/linuxproc
TaskPlugin=task/none
JobAcctGatherType=jobacct_gather/none
AccountingStorageType=accounting_storage/none
SelectType=select/cons_tres
SelectTypeParameters=CR_CPU
MpiDefault=none
ReturnToService=2
SlurmdParameters=config_overrides
${nodes}PartitionName=test Nodes=$(
    IFS=,
    echo "${cluster_nodes[*]}"
  ) Default=YES MaxTime=INFINITE State=UP LLN=YES
CONF
  # nsenter becomes the daemon: its pid is the daemon's.
  nsenter -t "$cluster_controller" --net --uts slurmctld -D -f "$cluster_dir/slurm.conf" \
    >"$cluster_dir/slurmctld.out" 2>&1 &
  cluster_daemons+=($!)
  for node in "${cluster_nodes[@]}"; do
    nsenter -t "${cluster_node_holder[$node]}" --net --uts slurmd -D -f "$cluster_dir/slurm.conf" -N "$node" \
      >"$cluster_dir/slurmd-$node.out" 2>&1 &
    cluster_daemons+=($!)
  done
  cluster_wait 60 "the nodes were not idle" cluster_idle
}

cluster_idle() {
  [ "$(on_cluster sinfo -h -o '%t %D')" = "idle ${#cluster_nodes[@]}" ]
}

# The daemons, then munged, then the namespaces. Jobs still running end
# with the caller's scancel first.
cluster_down() {
  local pid
  for pid in "${cluster_daemons[@]}"; do kill "$pid" 2>/dev/null; done
  cluster_wait 10 "the daemons did not end on SIGTERM" cluster_daemons_ended ||
    for pid in "${cluster_daemons[@]}"; do kill -KILL "$pid" 2>/dev/null; done
  [ -z "${cluster_munged:-}" ] || kill "$cluster_munged" 2>/dev/null
  for pid in "${cluster_holders[@]}"; do kill "$pid" 2>/dev/null; done
  wait "${cluster_daemons[@]}" "${cluster_unshares[@]}" 2>/dev/null
  return 0
}

cluster_daemons_ended() {
  local pid
  for pid in "${cluster_daemons[@]}"; do
    ! kill -0 "$pid" 2>/dev/null || return 1
  done
}
