#!/usr/bin/env bash
# Starts a one-machine Slurm cluster (slurmctld, slurmd and munged of Debian's packages, run as
# root) in a fresh temporary folder, and stops it again:
#   bash scripts/slurm-local.sh start [--accounting] [ENVFILE]   prints (and writes to ENVFILE)
#                                                  the environment of the cluster, "export SLURM_CONF=..."
#   bash scripts/slurm-local.sh stop FOLDER|ENVFILE
#   bash scripts/slurm-local.sh test-start [--accounting] ENVFILE  for ctest's fixture: a cluster
#                                                  that cannot start removes ENVFILE (its tests skip)
#                                                  and fails only under CI=true
#   bash scripts/slurm-local.sh test-stop ENVFILE   stops that cluster when there is one
# The cluster has its own munge key and socket, its own ports, state, spool and log folders, this
# machine as its one node with all its cores, and no accounting. With --accounting it has one:
# slurmdbd on a MariaDB server of its own (database in the same folder, its own socket and a port
# on 127.0.0.1, a generated password), so sacct answers. Clients find it through SLURM_CONF alone
# (the munge socket is named in slurm.conf).
set -euo pipefail

die() {
  echo "slurm-local: $*" >&2
  exit 1
}

# A TCP port nobody listens on now.
free_port() {
  python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'
}

# Ends the process whose id is in FILE, if it still runs, and waits a little for it.
end_pid_file() {
  local file=$1 pid
  [ -f "$file" ] || return 0
  pid=$(cat "$file" 2>/dev/null || true)
  [[ "$pid" =~ ^[0-9]+$ ]] || return 0
  kill "$pid" 2>/dev/null || return 0
  for _ in $(seq 50); do
    kill -0 "$pid" 2>/dev/null || return 0
    sleep 0.1
  done
  kill -9 "$pid" 2>/dev/null || true
}

stop_cluster() {
  local dir=$1
  if [ -f "$dir" ]; then
    # An environment file: its SLURM_LOCAL_DIR names the folder.
    dir=$(sed -n 's/^export SLURM_LOCAL_DIR=//p' "$dir" | tr -d "'")
  fi
  [ -n "$dir" ] && [ -f "$dir/.slurm-local" ] || die "stop: $1 is no cluster folder of this script"
  if [ -f "$dir/slurmctld.pid" ] && [ -f "$dir/slurm.conf" ]; then
    SLURM_CONF="$dir/slurm.conf" scancel --full --quiet --user=root 2>/dev/null || true
  fi
  end_pid_file "$dir/slurmd.pid"
  # The job steps of this cluster (slurmd started them with its SLURM_CONF) end with it.
  local pid
  for pid in $(pgrep -x slurmstepd || true); do
    if tr '\0' '\n' < "/proc/$pid/environ" 2>/dev/null | grep -qxF "SLURM_CONF=$dir/slurm.conf"; then
      kill -9 "$pid" 2>/dev/null || true
    fi
  done
  end_pid_file "$dir/slurmctld.pid"
  end_pid_file "$dir/slurmdbd.pid"
  end_pid_file "$dir/db/mariadb.pid"
  end_pid_file "$dir/munge/munged.pid"
  rm -rf -- "$dir"
}

# The accounting of the cluster in $dir: a MariaDB server (socket and port of its own) and slurmdbd
# on it; writes the lines slurm.conf needs to $dir/accounting.conf.
start_accounting() {
  local dir=$1 socket=$2 db_port dbd_port password
  mkdir -p "$dir/db"
  mariadb-install-db --no-defaults --user=root --datadir="$dir/db/data" --skip-test-db \
    --auth-root-authentication-method=socket > "$dir/log/mariadb-install.log" 2>&1 ||
    die "mariadb-install-db failed (see $dir/log/mariadb-install.log)"
  db_port=$(free_port)
  password=$(head -c 24 /dev/urandom | od -An -tx1 | tr -d ' \n')
  (
    umask 077
    printf "CREATE USER IF NOT EXISTS 'slurm'@'127.0.0.1' IDENTIFIED BY '%s';\n" "$password"
    printf "GRANT ALL ON slurm_acct_db.* TO 'slurm'@'127.0.0.1';\n"
  ) > "$dir/db/init.sql"
  mariadbd --no-defaults --user=root --datadir="$dir/db/data" --socket="$dir/db/mariadb.sock" \
    --port="$db_port" --bind-address=127.0.0.1 --pid-file="$dir/db/mariadb.pid" \
    --log-error="$dir/log/mariadb.log" --init-file="$dir/db/init.sql" --skip-log-bin \
    --innodb-buffer-pool-size=32M > /dev/null 2>&1 &
  local ready=""
  for _ in $(seq 300); do
    if mariadb-admin --no-defaults --socket="$dir/db/mariadb.sock" ping > /dev/null 2>&1; then
      ready=yes
      break
    fi
    sleep 0.1
  done
  [ -n "$ready" ] || die "MariaDB did not start within 30 s (see $dir/log/mariadb.log)"
  dbd_port=$(free_port)
  (
    umask 077
    cat > "$dir/slurmdbd.conf" << EOF
AuthType=auth/munge
AuthInfo=socket=$socket
DbdHost=localhost
DbdAddr=127.0.0.1
DbdPort=$dbd_port
SlurmUser=root
PidFile=$dir/slurmdbd.pid
LogFile=$dir/log/slurmdbd.log
StorageType=accounting_storage/mysql
StorageHost=127.0.0.1
StoragePort=$db_port
StorageUser=slurm
StoragePass=$password
StorageLoc=slurm_acct_db
EOF
  )
  SLURM_CONF="$dir/slurm.conf" slurmdbd || die "slurmdbd did not start (see $dir/log/slurmdbd.log)"
  cat > "$dir/accounting.conf" << EOF
AccountingStorageType=accounting_storage/slurmdbd
AccountingStorageHost=127.0.0.1
AccountingStoragePort=$dbd_port
AccountingStoragePass=$socket
EOF
}

start_cluster() {
  local accounting=""
  if [ "${1:-}" = "--accounting" ]; then
    accounting=yes
    shift
  fi
  local envfile=${1:-}
  [ "$(id -u)" -eq 0 ] || die "needs root (the daemons run as root)"
  local programs=(slurmctld slurmd munged sinfo scontrol mungekey)
  [ -z "$accounting" ] || programs+=(slurmdbd sacctmgr mariadbd mariadb-install-db mariadb-admin)
  for p in "${programs[@]}"; do
    command -v "$p" > /dev/null || die "$p not found: bash scripts/install-deps.sh installs it"
  done
  local dir
  dir=$(mktemp -d /tmp/slurm-local.XXXXXX)
  chmod 0755 "$dir"
  # Anything that fails from here on leaves no daemon and no folder behind.
  trap 'status=$?; [ $status -eq 0 ] || { stop_cluster "$dir" 2>/dev/null; }; exit $status' EXIT
  : > "$dir/.slurm-local"
  mkdir -p "$dir/munge" "$dir/state" "$dir/spool" "$dir/log"
  chmod 0700 "$dir/munge"
  mungekey --create --keyfile="$dir/munge/munge.key" --bits=1024 > /dev/null 2>&1 ||
    dd if=/dev/urandom of="$dir/munge/munge.key" bs=1 count=1024 status=none
  chmod 0400 "$dir/munge/munge.key"
  local socket="$dir/munge/munge.socket.2"
  munged --force --socket="$socket" --key-file="$dir/munge/munge.key" \
    --pid-file="$dir/munge/munged.pid" --log-file="$dir/log/munged.log" \
    --seed-file="$dir/munge/munged.seed" || die "munged did not start (see $dir/log/munged.log)"

  local node host ctld_port slurmd_port hardware memory
  host=$(hostname -s)
  node=$host
  ctld_port=$(free_port)
  slurmd_port=$(free_port)
  while [ "$slurmd_port" = "$ctld_port" ]; do slurmd_port=$(free_port); done
  # The node as slurmd sees it, with a little memory kept back so that the node is never found
  # smaller than configured.
  hardware=$(slurmd -C | head -1)
  memory=$(sed -n 's/.*RealMemory=\([0-9]*\).*/\1/p' <<< "$hardware")
  [[ "$memory" =~ ^[0-9]+$ ]] || die "slurmd -C gave no memory size: $hardware"
  memory=$((memory * 9 / 10))
  hardware=$(sed -e "s/^NodeName=[^ ]*//" -e "s/RealMemory=[0-9]*/RealMemory=$memory/" <<< "$hardware")

  cat > "$dir/slurm.conf" << EOF
ClusterName=zanlocal
SlurmctldHost=$host(127.0.0.1)
SlurmctldPort=$ctld_port
SlurmdPort=$slurmd_port
SlurmUser=root
SlurmdUser=root
AuthType=auth/munge
CredType=cred/munge
AuthInfo=socket=$socket
StateSaveLocation=$dir/state
SlurmdSpoolDir=$dir/spool/slurmd-%n
SlurmctldPidFile=$dir/slurmctld.pid
SlurmdPidFile=$dir/slurmd.pid
SlurmctldLogFile=$dir/log/slurmctld.log
SlurmdLogFile=$dir/log/slurmd.log
ProctrackType=proctrack/linuxproc
TaskPlugin=task/none
JobAcctGatherType=jobacct_gather/none
JobCompType=jobcomp/none
MpiDefault=none
SwitchType=switch/none
SchedulerType=sched/backfill
SelectType=select/cons_tres
SelectTypeParameters=CR_Core
ReturnToService=2
SlurmctldTimeout=30
SlurmdTimeout=30
InactiveLimit=0
KillWait=2
MinJobAge=300
SchedulerParameters=sched_interval=2
NodeName=$node NodeAddr=127.0.0.1 $hardware State=UNKNOWN
PartitionName=local Nodes=$node Default=YES MaxTime=INFINITE State=UP
EOF
  export SLURM_CONF="$dir/slurm.conf"
  if [ -n "$accounting" ]; then
    start_accounting "$dir" "$socket"
    cat "$dir/accounting.conf" >> "$SLURM_CONF"
    # The cluster is known to the database before slurmctld registers with it.
    local added=""
    for _ in $(seq 20); do
      if timeout 20 sacctmgr -i add cluster zanlocal > /dev/null 2>&1 ||
        timeout 20 sacctmgr -n -P list cluster format=cluster 2>/dev/null | grep -qx zanlocal; then
        added=yes
        break
      fi
      sleep 0.5
    done
    [ -n "$added" ] || die "slurmdbd does not answer (see $dir/log/slurmdbd.log)"
  else
    echo "AccountingStorageType=accounting_storage/none" >> "$SLURM_CONF"
  fi
  slurmctld -i -f "$SLURM_CONF" || die "slurmctld did not start (see $dir/log/slurmctld.log)"
  slurmd -f "$SLURM_CONF" -N "$node" || die "slurmd did not start (see $dir/log/slurmd.log)"
  local state=""
  for _ in $(seq 300); do
    state=$(sinfo -h -N -n "$node" -o '%T' 2>/dev/null || true)
    [ "$state" = "idle" ] && break
    sleep 0.1
  done
  if [ "$state" != "idle" ]; then
    tail -5 "$dir/log/slurmctld.log" "$dir/log/slurmd.log" >&2 || true
    die "the node did not become idle within 30 s (state '${state}')"
  fi
  local text
  text=$(printf "export SLURM_CONF='%s'\nexport SLURM_LOCAL_DIR='%s'\nexport MUNGE_SOCKET='%s'\n" \
    "$SLURM_CONF" "$dir" "$socket")
  if [ -n "$envfile" ]; then
    printf '%s\n' "$text" > "$envfile" || die "cannot write $envfile"
  fi
  printf '%s\n' "$text"
  trap - EXIT
}

case "${1:-}" in
  start)
    shift
    start_cluster "$@"
    ;;
  stop)
    [ $# -eq 2 ] || die "usage: slurm-local.sh stop FOLDER|ENVFILE"
    stop_cluster "$2"
    ;;
  test-start)
    shift
    options=()
    if [ "${1:-}" = "--accounting" ]; then
      options=(--accounting)
      shift
    fi
    [ $# -eq 1 ] || die "usage: slurm-local.sh test-start [--accounting] ENVFILE"
    rm -f -- "$1"
    if ! (start_cluster "${options[@]}" "$1"); then
      rm -f -- "$1"
      if [ "${CI:-}" = "true" ]; then
        echo "slurm-local: Slurm did not start, and under CI=true its tests must run" >&2
        exit 1
      fi
      echo "slurm-local: Slurm did not start here: the slurm tests skip"
    fi
    ;;
  test-stop)
    [ $# -eq 2 ] || die "usage: slurm-local.sh test-stop ENVFILE"
    if [ -f "$2" ]; then
      stop_cluster "$2"
      rm -f -- "$2"
    fi
    ;;
  *) die "usage: slurm-local.sh start [--accounting] [ENVFILE] | stop FOLDER|ENVFILE | test-start [--accounting] ENVFILE | test-stop ENVFILE" ;;
esac
