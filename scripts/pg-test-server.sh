#!/usr/bin/env bash
# A private PostgreSQL server for the tests.
#   pg-test-server.sh start STATE   initdb cluster in a new temporary directory, started on
#                                   127.0.0.1 at a free port; its URL goes to STATE/url
#   pg-test-server.sh stop STATE    stops that server and removes its directory
# Run as root, the server runs as an unprivileged user (postgres, else a system user made for
# it), since PostgreSQL refuses to run as root.
set -euo pipefail
command=${1:-}
state=${2:-}
[ -n "$command" ] && [ -n "$state" ] || { echo "usage: $0 start|stop STATE_DIR" >&2; exit 2; }

bindir=""
for d in $(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V); do
    [ -x "$d/initdb" ] && [ -x "$d/pg_ctl" ] && bindir=$d
done
if [ -z "$bindir" ] && command -v pg_ctl >/dev/null 2>&1; then
    bindir=$(dirname "$(command -v pg_ctl)")
fi

runner=()
owner=""
if [ "$(id -u)" -eq 0 ]; then
    owner=postgres
    if ! id -u "$owner" >/dev/null 2>&1; then
        owner=quorvane-pgtest
        id -u "$owner" >/dev/null 2>&1 ||
            useradd --system --no-create-home --home-dir /nonexistent --shell /usr/sbin/nologin "$owner"
    fi
    if command -v runuser >/dev/null 2>&1; then
        runner=(runuser -u "$owner" --)
    else
        runner=(setpriv --reuid="$(id -u "$owner")" --regid="$(id -g "$owner")" --init-groups --)
    fi
fi

stop_server() {
    local base
    base=$(cat "$state/base" 2>/dev/null || true)
    if [ -n "$base" ] && [ -d "$base/data" ]; then
        (cd / && "${runner[@]}" "$bindir/pg_ctl" -D "$base/data" -m immediate -w stop >/dev/null 2>&1) || true
    fi
    if [ -n "$base" ] && [[ "$base" == /tmp/quorvane-pg.* ]]; then
        rm -rf "$base"
    fi
    rm -f "$state/base" "$state/url"
}

case "$command" in
start)
    [ -n "$bindir" ] || { echo "No PostgreSQL server programs (initdb, pg_ctl): install postgresql" >&2; exit 1; }
    mkdir -p "$state"
    stop_server
    base=$(mktemp -d /tmp/quorvane-pg.XXXXXX)
    echo "$base" >"$state/base"
    password=$(od -An -N12 -tx1 /dev/urandom | tr -d ' \n')
    printf '%s\n' "$password" >"$base/pwfile"
    [ -n "$owner" ] && chown -R "$owner" "$base"
    chmod 700 "$base"
    # The C locale orders texts by their bytes, as the file engine does.
    if ! (cd / && "${runner[@]}" "$bindir/initdb" -D "$base/data" -U quorvane --pwfile="$base/pwfile" \
            --auth=scram-sha-256 -E UTF8 --locale=C --no-sync >"$base/initdb.log" 2>&1); then
        cat "$base/initdb.log" >&2
        stop_server
        exit 1
    fi
    started=""
    for attempt in $(seq 1 20); do
        port=$((20000 + (RANDOM * 32768 + RANDOM) % 40000))
        # A port somebody answers on is taken.
        (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null && continue
        if (cd / && "${runner[@]}" "$bindir/pg_ctl" -D "$base/data" -l "$base/server.log" -w -t 60 \
                -o "-p $port -k $base -c listen_addresses=127.0.0.1 -c fsync=off -c synchronous_commit=off -c full_page_writes=off -c max_connections=200" \
                start >/dev/null 2>&1); then
            started=$port
            break
        fi
    done
    if [ -z "$started" ]; then
        echo "The test server did not start:" >&2
        tail -n 20 "$base/server.log" >&2 || true
        stop_server
        exit 1
    fi
    echo "postgresql://quorvane:$password@127.0.0.1:$started/postgres" >"$state/url"
    chmod 600 "$state/url"
    echo "Test server on 127.0.0.1:$started ($base)"
    ;;
stop)
    stop_server
    ;;
*)
    echo "usage: $0 start|stop STATE_DIR" >&2
    exit 2
    ;;
esac
