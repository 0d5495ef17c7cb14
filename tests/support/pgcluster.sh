#!/usr/bin/env bash
# A private PostgreSQL cluster for the server tests: initdb into DIR, listening
# only on a Unix socket in DIR (no TCP port to collide with), owned by an
# unprivileged user when run as root (the server refuses to run as root).
#   pgcluster.sh start DIR [PID]         stops a server left behind in DIR, then starts
#       a fresh one; with PID (the test program), it is stopped when that process
#       ends, however it ends (normal end, failure, signal, crash)
#   pgcluster.sh stop DIR [SERVERPID]    stops it (immediate shutdown) and removes DIR;
#       with SERVERPID only if that server still runs there (not a newer one)
#   pgcluster.sh restart DIR             a fast shutdown (sessions ended) and a start
#   pgcluster.sh standby DIR PRIMARY [PID]   a streaming standby of the cluster in
#       PRIMARY (pg_basebackup -R), read-only, with the same login and password
# The tests connect with host=DIR/socket dbname=postgres user=orvex_test and the
# password in DIR/password, made up afresh for every cluster (never a fixed one).
set -euo pipefail

cmd=${1:-}
dir=${2:-}
owner=${3:-}
if [ -z "$cmd" ] || [ -z "$dir" ]; then
  echo "usage: pgcluster.sh start DIR [PID] | stop DIR | restart DIR | standby DIR PRIMARY [PID]" >&2
  exit 2
fi

bindir=${PG_BINDIR:-}
if [ -z "$bindir" ]; then
  for d in /usr/lib/postgresql/15/bin /usr/lib/postgresql/*/bin; do
    if [ -x "$d/pg_ctl" ]; then bindir=$d; break; fi
  done
fi

as_owner() {
  if [ "$(id -u)" -eq 0 ]; then
    setpriv --reuid=nobody --regid=nogroup --clear-groups -- "$@"
  else
    "$@"
  fi
}

stop() {
  # A watcher left by an earlier start must not stop the cluster that follows.
  if [ -f "$dir/watcher.pid" ]; then
    w=$(cat "$dir/watcher.pid")
    if [ -n "$w" ] && [ "$w" != "$$" ]; then kill "$w" 2>/dev/null || true; fi
  fi
  if [ -n "$bindir" ] && [ -f "$dir/data/postmaster.pid" ]; then
    as_owner "$bindir/pg_ctl" -D "$dir/data" -m immediate -w -t 20 stop >/dev/null 2>&1 || true
  fi
}

need_bindir() {
  if [ -z "$bindir" ]; then
    echo "pgcluster: no PostgreSQL server binaries (pg_ctl) found; install postgresql-15 (scripts/install-deps.sh)" >&2
    exit 1
  fi
}

# The directory itself is the caller's (made private and unique by it): only
# its contents are replaced.
fresh_dir() {
  mkdir -p "$dir"
  find "$dir" -mindepth 1 -delete
  mkdir "$dir/socket"
}

# No TCP listener, fsync off (a throw-away cluster), small shared memory.
server_start() {
  if ! as_owner "$bindir/pg_ctl" -D "$dir/data" -l "$dir/server.log" -w -t 30 \
        -o "-c listen_addresses='' -c unix_socket_directories='$dir/socket' -c fsync=off \
            -c synchronous_commit=off -c full_page_writes=off -c shared_buffers=32MB \
            -c max_connections=${PGCLUSTER_MAX_CONNECTIONS:-30} -c deadlock_timeout=200ms" start >/dev/null 2>&1; then
    echo "pgcluster: the server in $dir/data did not start:" >&2
    tail -n 20 "$dir/server.log" >&2
    exit 1
  fi
}

# Stops the server when the process $owner ends (the pid of the server it
# started goes along: a newer server in the directory is left alone).
watch_owner() {
  [ -n "$owner" ] || return 0
  echo "$owner" >"$dir/owner.pid"
  server=$(head -n 1 "$dir/data/postmaster.pid")
  setsid bash -c 'while kill -0 "$1" 2>/dev/null; do sleep 1; done; exec "$2" stop "$3" "$4"' watcher \
    "$owner" "$(readlink -f "$0")" "$dir" "$server" </dev/null >/dev/null 2>&1 &
  echo $! >"$dir/watcher.pid"
}

case "$cmd" in
start)
  need_bindir
  stop
  fresh_dir
  (umask 077; head -c 18 /dev/urandom | base64 | tr -d '/+=' >"$dir/password")
  if [ "$(id -u)" -eq 0 ]; then
    chown -R nobody:nogroup "$dir"
  fi
  if ! as_owner "$bindir/initdb" -D "$dir/data" -U orvex_test --auth=scram-sha-256 \
        --pwfile="$dir/password" -E UTF8 --locale=C.UTF-8 --no-sync >"$dir/initdb.log" 2>&1; then
    echo "pgcluster: initdb into $dir/data failed:" >&2
    tail -n 20 "$dir/initdb.log" >&2
    exit 1
  fi
  server_start
  watch_owner
  ;;
restart)
  need_bindir
  as_owner "$bindir/pg_ctl" -D "$dir/data" -m fast -w -t 30 stop >/dev/null 2>&1 || true
  server_start
  # The watcher knew the server's old pid.
  if [ -f "$dir/owner.pid" ]; then
    owner=$(cat "$dir/owner.pid")
    w=$(cat "$dir/watcher.pid" 2>/dev/null || true)
    if [ -n "$w" ]; then kill "$w" 2>/dev/null || true; fi
    watch_owner
  fi
  ;;
standby)
  need_bindir
  primary=${3:-}
  owner=${4:-}
  if [ -z "$primary" ] || [ ! -f "$primary/password" ]; then
    echo "pgcluster: standby needs the primary's directory" >&2
    exit 2
  fi
  stop
  fresh_dir
  (umask 077; cp "$primary/password" "$dir/password")
  if [ "$(id -u)" -eq 0 ]; then
    chown -R nobody:nogroup "$dir"
  fi
  # -R: primary_conninfo (with the password libpq used) and standby.signal.
  if ! PGPASSWORD=$(cat "$primary/password") as_owner "$bindir/pg_basebackup" -h "$primary/socket" -U orvex_test \
        -D "$dir/data" -R -X stream -c fast --no-sync >"$dir/basebackup.log" 2>&1; then
    echo "pgcluster: pg_basebackup from $primary failed:" >&2
    tail -n 20 "$dir/basebackup.log" >&2
    exit 1
  fi
  server_start
  watch_owner
  ;;
stop)
  if [ -n "${3:-}" ] && [ "$(head -n 1 "$dir/data/postmaster.pid" 2>/dev/null)" != "$3" ]; then
    exit 0 # a newer cluster took the directory over
  fi
  stop
  rm -rf "$dir"
  ;;
*)
  echo "usage: pgcluster.sh start DIR [PID] | stop DIR | restart DIR | standby DIR PRIMARY [PID]" >&2
  exit 2
  ;;
esac
