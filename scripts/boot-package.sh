#!/usr/bin/env bash
# Installs the package that scripts/build-package.sh made into a clean
# Debian 12 root and, where this machine can boot one with systemd-nspawn,
# runs the collector there as an administrator would:
#
#   1. a Debian 12 root with systemd and the package's dependencies, made by
#      mmdebstrap from the configured Debian mirror and kept in CACHE_DIR
#      (default build/debian-root) for the next run; each run works on an
#      overlay of it, so the cached root stays clean,
#   2. dpkg installs the .deb: the user qalor (sysusers.d, in group dialout)
#      and /var/lib/qalor (0700) must exist afterwards,
#   3. the root boots (systemd-nspawn -b); qalor-collector@COM1 reads calls
#      that qalor-pbxsim (from the package build) serves on a loopback port,
#      its main process is killed, systemd starts it again, and every call is
#      stored exactly once in the system data source; the running unit's
#      exposure (systemd-analyze security) is 4.0 or lower; a second
#      instance, qalor-collector@COM2, reads calls from a pseudo-terminal
#      of the group dialout, as from a serial device,
#   4. qalor-web.service starts on the same data source, as the same user,
#      on a loopback port given the way its manual page says: it answers
#      GET /api/session with 401 over HTTPS and nothing over plain HTTP,
#      with the self-signed certificate it made in /var/lib/qalor (named in
#      its journal; the key 0600); the running unit's exposure is 4.0 or lower,
#   5. reinstalling the package restarts the running collector and web
#      console, removing it stops them.
#
#   scripts/boot-package.sh OUT_DIR [CACHE_DIR]
#
# Where booting is not possible (no systemd-nspawn, or it cannot start a
# container here), steps 3 to 5 are skipped with a message. Needs root (runs
# itself through sudo otherwise). Exit status: 0 when every step that ran
# passed.
set -euo pipefail

script_dir=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
out=$(realpath "${1:?usage: boot-package.sh OUT_DIR [CACHE_DIR]}")
cache=$(realpath -m "${2:-$script_dir/../build/debian-root}")
trial=boot-package
# shellcheck source=package-trial.sh
source "$(dirname "${BASH_SOURCE[0]}")/package-trial.sh"
trial_start "$@"
command -v mmdebstrap >/dev/null || fail "mmdebstrap is not installed"

scratch=$(mktemp -d "${TMPDIR:-/tmp}/qalor-boot.XXXXXX")
root=$scratch/root
nspawn_pid=
pbxsim_pid=
cleanup()
{
    if [[ -n $nspawn_pid ]] && kill -0 "$nspawn_pid" 2>/dev/null; then
        kill "$nspawn_pid" 2>/dev/null
        for _ in $(seq 100); do
            kill -0 "$nspawn_pid" 2>/dev/null || break
            sleep 0.1
        done
        kill -9 "$nspawn_pid" 2>/dev/null
    fi
    [[ -n $pbxsim_pid ]] && kill "$pbxsim_pid" 2>/dev/null
    umount -R -l "$root" 2>/dev/null || true
    umount -l "$scratch" 2>/dev/null || true
    rm -rf "$scratch"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

# --- 1. a clean Debian 12 root ------------------------------------------------
# What the package depends on (the first of each alternative), systemd to
# boot, sqlite3 to count the rows and socat for a pseudo-terminal pair. The
# list names the cached root.
needs=$(dpkg-deb -f "$deb" Depends | tr ',' '\n' | sed 's/|.*//; s/(.*//; s/ //g' | sed '/^$/d')
include=$(printf '%s\n' $needs systemd systemd-sysv dbus sqlite3 socat | sort -u | paste -sd, -)
key=$(printf 'bookworm %s' "$include" | sha256sum | cut -c1-16)
base=$cache/bookworm-$key
if [[ ! -d $base/usr ]]; then
    say "making a Debian 12 root in $base (mmdebstrap: $include)"
    rm -rf "$cache"/bookworm-* # roots for an earlier list
    mkdir -p "$cache"
    started=$SECONDS
    partial=$cache/partial
    rm -rf "$partial"
    if ! mmdebstrap --quiet --variant=apt --mode=root --format=directory --include="$include" bookworm \
        "$partial" >"$scratch/mmdebstrap.log" 2>&1; then
        cat "$scratch/mmdebstrap.log" >&2
        rm -rf "$partial"
        fail "mmdebstrap could not make the root"
    fi
    mv "$partial" "$base"
    say "made the root in $((SECONDS - started)) s ($(du -sm "$base" | cut -f1) MiB)"
else
    say "using the cached Debian 12 root $base"
fi

mount -t tmpfs tmpfs "$scratch"
mkdir "$scratch/upper" "$scratch/work" "$root"
mount -t overlay overlay -o "lowerdir=$base,upperdir=$scratch/upper,workdir=$scratch/work" "$root"

# --- 2. install ----------------------------------------------------------------
cp "$deb" "$root/root/"
(
    mount -t proc proc "$root/proc"
    mount --rbind /dev "$root/dev"
    chroot "$root" env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin dpkg -i "/root/$(basename "$deb")"
    umount "$root/proc"
    umount -R "$root/dev"
) >"$scratch/dpkg.log" 2>&1 || { cat "$scratch/dpkg.log" >&2; fail "dpkg could not install $(basename "$deb")"; }
in_root() { chroot "$root" env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin "$@"; }
in_root id qalor >/dev/null 2>&1 || fail "the package created no user qalor"
in_root id -nG qalor | grep -qw dialout || fail "the user qalor is not in the group dialout: $(in_root id qalor)"
[[ $(stat -c '%a %u' "$root/var/lib/qalor") == "700 $(in_root id -u qalor)" ]] ||
    fail "/var/lib/qalor is $(stat -c '%a, owner %u' "$root/var/lib/qalor"), not 700 owned by qalor"
say "installed $(in_root dpkg-query -W -f='${Package} ${Version}' qalor): user $(in_root id qalor), /var/lib/qalor 0700"

# --- 3. the collector as a service --------------------------------------------
if ! command -v systemd-nspawn >/dev/null; then
    say "systemd-nspawn is not installed: booting the root is skipped"
    exit 0
fi

# The system data source "TDS" the service uses, with its tables; the port
# COM1 maps to the simulated exchange's loopback port.
port=$("$script_dir/free-port.sh")
cat >>"$root/etc/odbc.ini" <<'INI'
[TDS]
Description=Qalor (SQLite)
Driver=SQLite3
Database=/var/lib/qalor/tds.sqlite
Timeout=5000
JournalMode=WAL
SyncPragma=FULL
INI
as_qalor() { chroot --userspec=qalor:qalor "$root" env -i HOME=/var/lib/qalor PATH=/usr/bin:/bin "$@"; }
echo secret | as_qalor qalor-initdb --connection TDS --sample >"$scratch/initdb.log" 2>&1 ||
    { cat "$scratch/initdb.log" >&2; fail "qalor-initdb failed for the user qalor"; }
settings="$root/var/lib/qalor/.config/Local AppWizard-Generated Applications"
as_qalor mkdir -p "${settings#"$root"}"
printf '[SerialPorts]\nCOM1=tcp://127.0.0.1:%s\nCOM2=/run/qalor-trial/com2\n' "$port" >"$settings/qalor.conf"
chown -R --reference="$root/var/lib/qalor" "$root/var/lib/qalor/.config"
data_file=$root/var/lib/qalor/tds.sqlite
query() { sqlite3 "file:$data_file?mode=ro" "$1" 2>/dev/null || echo 0; }

systemd-nspawn -b --register=no --keep-unit --console=read-only -D "$root" >"$scratch/boot.log" 2>&1 &
nspawn_pid=$!
leader=
deadline=$((SECONDS + 60))
while [[ -z $leader ]]; do
    leader=$(pgrep -P "$nspawn_pid" -x systemd || true)
    if ! kill -0 "$nspawn_pid" 2>/dev/null || ((SECONDS > deadline)); then
        say "systemd-nspawn cannot boot a container here: booting the root is skipped"
        tail -n 5 "$scratch/boot.log" | sed 's/^/boot-package:   /'
        exit 0
    fi
    [[ -n $leader ]] || sleep 0.2
done
in_container() { nsenter -t "$leader" -a -r -w env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin "$@"; }
# Until the container's service manager answers, then until it has started
# everything.
state=
deadline=$((SECONDS + 120))
while ((SECONDS < deadline)); do
    state=$(timeout 120 nsenter -t "$leader" -a -r -w env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin \
        systemctl is-system-running --wait 2>&1 || true)
    [[ $state == *"Failed to connect"* ]] || break
    sleep 0.2
done
[[ $state == running ]] || {
    in_container systemctl --failed --no-pager >&2 || true
    fail "the booted root is '$state'"
}
say "booted the root with systemd-nspawn"

unit=qalor-collector@COM1.service
show() { in_container systemctl show -P "$1" "$unit"; }
# A call every 1.5 s: the kill below falls between two calls, so that the
# line itself (TCP, as from a serial device server) loses nothing.
calls=12
"$pbxsim" --tcp-listen "$port" --generate "$calls" --date 260302 --seed 23 --every 1500 \
    >"$scratch/pbxsim.log" 2>&1 &
pbxsim_pid=$!
in_container systemctl start "$unit" || fail "systemctl start $unit failed: $(in_container journalctl -u "$unit" --no-pager)"

# Waits up to 60 s until the command succeeds; says what was awaited otherwise.
await()
{
    local what=$1
    shift
    local deadline=$((SECONDS + 60))
    until "$@"; do
        if ((SECONDS > deadline)); then
            in_container journalctl -u "$unit" --no-pager -n 40 >&2 || true
            cat "$scratch/pbxsim.log" >&2
            fail "$what within 60 s"
        fi
        sleep 0.2
    done
}
stored_at_least() { (($(query "SELECT COUNT(*) FROM 话费表") >= $1)); }
await "the collector stored no 3 calls" stored_at_least 3
first_pid=$(show MainPID)
in_container systemctl kill --kill-whom=main --signal=SIGKILL "$unit"
restarted() { [[ $(show NRestarts) == 1 && $(show ActiveState) == active && $(show MainPID) != "$first_pid" ]]; }
await "systemd did not start the killed collector again" restarted
say "killed the collector's main process ($first_pid) after $(query "SELECT COUNT(*) FROM 话费表") calls; systemd started it again ($(show MainPID))"
await "the collector did not store all $calls calls" stored_at_least "$calls"
wait "$pbxsim_pid" || fail "qalor-pbxsim failed: $(cat "$scratch/pbxsim.log")"
pbxsim_pid=
[[ $(query "SELECT COUNT(*) FROM 话费表") == "$calls" ]] ||
    fail "$(query "SELECT COUNT(*) FROM 话费表") calls stored, $calls sent"
[[ $(query "SELECT COUNT(*) FROM (SELECT DISTINCT 日期, 时间, 主叫号, 被叫号 FROM 话费表)") == "$calls" ]] ||
    fail "a call is stored twice"
exposure=$(in_container systemd-analyze security --no-pager "$unit" 2>&1 |
    sed -n 's/.*Overall exposure level for .*: \([0-9.]*\).*/\1/p')
awk -v e="${exposure:-99}" 'BEGIN { exit !(e <= 4.0) }' || fail "the running unit's exposure is '$exposure'"
say "the collector stored each of the $calls calls once, across the kill; exposure $exposure"

# COM2 on a pseudo-terminal pair: the collector's end belongs to the group
# dialout (0660), as a serial device does. Collectors of one user share its
# journals, so COM1's stops meanwhile.
in_container systemctl stop "$unit"
cp "$pbxsim" "$root/usr/local/bin/"
in_container mkdir -p /run/qalor-trial
in_container systemd-run --quiet --unit=qalor-trial-line socat pty,raw,echo=0,link=/run/qalor-trial/pbx \
    pty,raw,echo=0,link=/run/qalor-trial/com2,group=dialout,perm=0660 || fail "systemd-run socat failed"
linked() { in_container test -e /run/qalor-trial/com2 -a -e /run/qalor-trial/pbx; }
await "socat made no pseudo-terminal pair" linked
unit=qalor-collector@COM2.service
in_container systemctl start "$unit" || fail "systemctl start $unit failed"
in_container /usr/local/bin/qalor-pbxsim --device /run/qalor-trial/pbx --generate 3 --date 260303 --seed 5 \
    >"$scratch/pbxsim-pty.log" 2>&1 || fail "qalor-pbxsim on the pseudo-terminal failed: $(cat "$scratch/pbxsim-pty.log")"
pty_calls() { [[ $(query "SELECT COUNT(*) FROM 话费表 WHERE 日期 = '260303'") == 3 ]]; }
await "qalor-collector@COM2 did not store the 3 calls of its pseudo-terminal" pty_calls
in_container systemctl stop "$unit"
say "qalor-collector@COM2 read a pseudo-terminal of the group dialout"
unit=qalor-collector@COM1.service
in_container systemctl start "$unit" || fail "systemctl start $unit failed"

# --- 4. the web console --------------------------------------------------------
# The container shares this machine's network: the console listens on a
# free loopback port, set as an administrator would (systemctl edit).
web=qalor-web.service
web_port=$("$script_dir/free-port.sh")
mkdir -p "$root/etc/systemd/system/$web.d"
printf '[Service]\nExecStart=\nExecStart=/usr/bin/qalor-web --listen 127.0.0.1:%s\n' "$web_port" \
    >"$root/etc/systemd/system/$web.d/override.conf"
in_container systemctl daemon-reload
unit=$web
in_container systemctl start "$unit" || fail "systemctl start $unit failed: $(in_container journalctl -u "$unit" --no-pager)"
url=https://127.0.0.1:$web_port/api/session
status() { curl --insecure --silent --output /dev/null --max-time 10 --write-out '%{http_code}' "$1" || true; }
unauthorised() { [[ $(status "$url") == 401 ]]; }
await "qalor-web did not answer GET /api/session with 401 over HTTPS" unauthorised
[[ $(status "http://127.0.0.1:$web_port/api/session") == 000 ]] || fail "qalor-web answered plain HTTP"
[[ $(show User) == qalor ]] || fail "qalor-web runs as '$(show User)'"
# The certificate it made at its first start: named in its journal, in
# /var/lib/qalor, and the one it serves; its key readable by qalor alone.
certificate=$(grep -rlx -- '-----BEGIN CERTIFICATE-----' "$root/var/lib/qalor" | head -n 1 || true)
[[ -n $certificate ]] || fail "qalor-web made no certificate below /var/lib/qalor"
in_container journalctl -u "$unit" --no-pager | grep -qF "${certificate#"$root"}" ||
    fail "qalor-web did not say where its certificate is: $(in_container journalctl -u "$unit" --no-pager | tail -n 5)"
key=$(grep -rl -- '-----BEGIN PRIVATE KEY-----' "$root/var/lib/qalor" | head -n 1 || true)
[[ -n $key && $(stat -c '%a %u' "$key") == "600 $(in_root id -u qalor)" ]] ||
    fail "qalor-web's key ${key#"$root"} is $(stat -c 'mode %a, owner %u' "$key" 2>/dev/null), not 0600 owned by qalor"
fingerprint() { openssl x509 -noout -fingerprint -sha256; }
served=$(openssl s_client -connect "127.0.0.1:$web_port" </dev/null 2>/dev/null | fingerprint)
[[ -n $served && $served == "$(fingerprint <"$certificate")" ]] ||
    fail "qalor-web serves another certificate than ${certificate#"$root"}"
exposure=$(in_container systemd-analyze security --no-pager "$unit" 2>&1 |
    sed -n 's/.*Overall exposure level for .*: \([0-9.]*\).*/\1/p')
awk -v e="${exposure:-99}" 'BEGIN { exit !(e <= 4.0) }' || fail "the running web console's exposure is '$exposure'"
say "qalor-web answers GET /api/session with 401 over HTTPS on 127.0.0.1:$web_port, not plain HTTP; its certificate ${certificate#"$root"}, key 0600; exposure $exposure"

# --- 5. upgrade and removal ----------------------------------------------------
unit=qalor-collector@COM1.service
running_pid=$(show MainPID)
web_pid=$(in_container systemctl show -P MainPID "$web")
in_container dpkg -i "/root/$(basename "$deb")" >"$scratch/upgrade.log" 2>&1 ||
    { cat "$scratch/upgrade.log" >&2; fail "reinstalling the package failed"; }
[[ $(show ActiveState) == active && $(show MainPID) != "$running_pid" ]] ||
    fail "reinstalling the package did not restart the collector (MainPID $(show MainPID), was $running_pid)"
[[ $(in_container systemctl show -P MainPID "$web") != "$web_pid" ]] ||
    fail "reinstalling the package did not restart qalor-web"
await "qalor-web did not answer again after the upgrade" unauthorised
in_container dpkg -r qalor >"$scratch/remove.log" 2>&1 || { cat "$scratch/remove.log" >&2; fail "dpkg -r qalor failed"; }
[[ $(show ActiveState) != active ]] || fail "removing the package left the collector running"
[[ $(in_container systemctl show -P ActiveState "$web") != active ]] || fail "removing the package left qalor-web running"
say "reinstalling restarted the collector and the web console, removing the package stopped them"

in_container systemctl poweroff || true
for _ in $(seq 300); do
    kill -0 "$nspawn_pid" 2>/dev/null || break
    sleep 0.1
done
kill -0 "$nspawn_pid" 2>/dev/null && fail "the container did not power off within 30 s"
nspawn_pid=
say "the container powered off"
