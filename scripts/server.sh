#!/usr/bin/env bash
# A private Firebird server for trying served books on one machine, and for
# the tests: its own configuration, security database, lock folder and
# loopback port in FOLDER, never the system's service.
#
#   scripts/server.sh start FOLDER [PORT]  sets FOLDER up (once) and starts the
#                                          server on 127.0.0.1:PORT (a free
#                                          port when left out)
#   scripts/server.sh stop FOLDER          stops the server started there
#
# With QUORBEL_SERVER_OWNER set to a process id, the server is also stopped
# once that process ends, however it ends (the tests set it to their own).
#
# FOLDER/server.env (owner-only) holds what a desk needs: host, port, the
# user QUORBEL and its password, and SYSDBA's password. The passwords are
# made at random when the folder is set up and never printed.
set -euo pipefail

firebird=/usr/sbin/firebird
# The package's root folder (plugins, messages), whatever the architecture.
system_root=$(dirname "$(dpkg -L firebird3.0-server-core 2>/dev/null | grep -m1 '/firebird/3.0/plugins$')")

usage() {
  echo "usage: $0 start FOLDER [PORT] | stop FOLDER" >&2
  exit 2
}

[ $# -ge 2 ] || usage
command=$1
folder=$(realpath -m "$2")
root=$folder/root

random_password() {
  head -c 18 /dev/urandom | base64 | tr -d '/+=' | head -c 20
}

free_port() {
  python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'
}

running() {
  [ -f "$folder/server.pid" ] && kill -0 "$(cat "$folder/server.pid")" 2>/dev/null
}

# isql-fb on the private root, embedded: it needs no server and no password.
private_isql() {
  FIREBIRD=$root FIREBIRD_LOCK=$root/lock FIREBIRD_TMP=$root/tmp isql-fb -q -user SYSDBA "$@"
}

set_up() {
  local port=$1
  mkdir -p "$root/lock" "$root/tmp"
  chmod 700 "$folder"
  for f in plugins intl UDF firebird.msg plugins.conf; do
    ln -sfn "$system_root/$f" "$root/$f"
  done
  cat >"$root/firebird.conf" <<CONF
RemoteServicePort = $port
RemoteBindAddress = 127.0.0.1
ServerMode = Super
SecurityDatabase = $root/security3.fdb
AuthServer = Srp
AuthClient = Srp
UserManager = Srp
WireCrypt = Required
IpcName = quorbel_$port
CONF
  echo "security.db = $root/security3.fdb" >"$root/databases.conf"

  if [ ! -f "$root/security3.fdb" ]; then
    local sysdba user
    sysdba=$(random_password)
    user=$(random_password)
    # The users' passwords reach isql through a private file, not its command line.
    local script=$root/tmp/users.sql
    (
      umask 077
      cat >"$script" <<SQL
create database '$root/security3.fdb';
create user SYSDBA password '$sysdba' using plugin Srp;
create user QUORBEL password '$user' using plugin Srp;
grant create database to user QUORBEL;
commit;
SQL
      cat >"$folder/server.env" <<ENV
QUORBEL_SERVER_HOST=127.0.0.1
QUORBEL_SERVER_PORT=$port
QUORBEL_SERVER_USER=QUORBEL
QUORBEL_DATABASE_PASSWORD=$user
QUORBEL_SERVER_SYSDBA_PASSWORD=$sysdba
ENV
    )
    private_isql -i "$script" >"$root/tmp/users.out" 2>&1 || { cat "$root/tmp/users.out" >&2; rm -f "$script"; exit 1; }
    rm -f "$script"
  else
    sed -i "s/^QUORBEL_SERVER_PORT=.*/QUORBEL_SERVER_PORT=$port/" "$folder/server.env"
  fi
}

start() {
  if [ ! -x "$firebird" ]; then
    echo "$firebird is missing: install firebird3.0-server (scripts/deps.sh)" >&2
    exit 3
  fi
  if running; then
    echo "A server already runs from $folder" >&2
    exit 1
  fi
  local port=${1:-$(free_port)}
  mkdir -p "$folder"
  set_up "$port"
  FIREBIRD=$root FIREBIRD_LOCK=$root/lock FIREBIRD_TMP=$root/tmp \
    setsid "$firebird" >"$folder/server.log" 2>&1 </dev/null &
  echo $! >"$folder/server.pid"
  # In a session of its own, so a signal to the owner's group spares it.
  if [ -n "${QUORBEL_SERVER_OWNER:-}" ]; then
    setsid "$0" watch "$folder" "$QUORBEL_SERVER_OWNER" >/dev/null 2>&1 </dev/null &
  fi
  for _ in $(seq 1 100); do
    if (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null; then
      echo "Firebird listens on 127.0.0.1:$port; the settings for a desk are in $folder/server.env"
      return 0
    fi
    if ! running; then
      break
    fi
    sleep 0.1
  done
  echo "The server did not start; see $folder/server.log" >&2
  stop
  exit 1
}

stop() {
  running || { rm -f "$folder/server.pid"; return 0; }
  local pid
  pid=$(cat "$folder/server.pid")
  kill -TERM "$pid"
  for _ in $(seq 1 100); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  kill -0 "$pid" 2>/dev/null && kill -KILL "$pid"
  rm -f "$folder/server.pid"
}

case $command in
  start) start "${3:-}" ;;
  stop) stop ;;
  watch)
    while kill -0 "${3:?}" 2>/dev/null; do sleep 1; done
    stop
    ;;
  *) usage ;;
esac
