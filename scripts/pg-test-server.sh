#!/usr/bin/env bash
# A throw-away PostgreSQL server for the SQL route's tests, from Debian's
# packages: a new cluster in DIR, reached only on a Unix socket in DIR (no
# TCP port), with a password made at random for this run in DIR/password.
#
#   pg-test-server.sh setup DIR    new cluster, started, database "quorel"
#   pg-test-server.sh stop DIR     server stopped (cluster kept)
#   pg-test-server.sh start DIR    started again
#   pg-test-server.sh cleanup DIR  stopped and removed
#
# The server never runs as root: under root it runs as the user "postgres"
# (which Debian's package makes), with its folder owned by that user. The
# folder itself is made under /tmp and DIR links to it: the server's user
# can reach it whatever the build folder's permissions, and the socket's
# path stays within the system's limit (about 100 characters).
set -euo pipefail
cmd=${1:?usage: pg-test-server.sh setup|stop|start|cleanup DIR}
dir=${2:?usage: pg-test-server.sh setup|stop|start|cleanup DIR}
bin=$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -n 1)
if [[ -z "$bin" || ! -x "$bin/initdb" ]]; then
  echo "pg-test-server: PostgreSQL is not installed (Debian package postgresql)" >&2
  exit 1
fi

as_server() {
  if [[ $(id -u) -eq 0 ]]; then
    runuser -u postgres -- "$@"
  else
    "$@"
  fi
}

start() {
  as_server "$bin/pg_ctl" -D "$dir/data" -l "$dir/server.log" -w -t 30 \
    -o "-k '$dir' -c listen_addresses='' -p 5432 -c fsync=off" start >/dev/null
}

stop() {
  if [[ -f "$dir/data/postmaster.pid" ]]; then
    as_server "$bin/pg_ctl" -D "$dir/data" -m fast -w -t 30 stop >/dev/null || true
  fi
}

link=$dir
[[ -e "$dir" ]] && dir=$(readlink -f "$dir")

case "$cmd" in
  setup)
    if [[ -d "$dir/data" ]]; then stop; fi
    rm -rf "$dir"
    rm -f "$link"
    mkdir -p "$(dirname "$link")"
    dir=$(mktemp -d /tmp/quorel-pg.XXXXXX)
    ln -s "$dir" "$link"
    head -c 18 /dev/urandom | base64 | tr -d '/+=' > "$dir/password"
    if [[ $(id -u) -eq 0 ]]; then chown -R postgres "$dir"; fi
    as_server "$bin/initdb" -D "$dir/data" -U quorel --pwfile="$dir/password" \
      --auth-local=scram-sha-256 --auth-host=scram-sha-256 -E UTF8 --locale=C.UTF-8 >"$dir/initdb.log" 2>&1 ||
      { cat "$dir/initdb.log" >&2; exit 1; }
    start
    PGPASSWORD=$(cat "$dir/password") "$bin/psql" -X -q -h "$dir" -p 5432 -U quorel -d postgres \
      -c "CREATE DATABASE quorel" >/dev/null
    # The tests (root or not) read the password; the folder stays closed to others.
    if [[ $(id -u) -eq 0 ]]; then chmod 711 "$dir"; chmod 644 "$dir/password"; fi
    ;;
  stop) stop ;;
  start) start ;;
  cleanup)
    if [[ -d "$dir/data" ]]; then stop; fi
    case "$dir" in /tmp/quorel-pg.*) rm -rf "$dir" ;; esac
    rm -rf "$link"
    ;;
  *) echo "pg-test-server: unknown command $cmd" >&2; exit 2 ;;
esac
