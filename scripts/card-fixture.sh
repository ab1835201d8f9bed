#!/usr/bin/env bash
# Runs a command next to a private pcscd whose reader is a vpcd slot named like
# the terminal's reader ("ACS ACR122U PICC Interface 00 00"), inside a network
# and mount namespace of its own: vpcd listens on every interface, so only this
# namespace's loopback may reach it, and pcscd's socket and pid file under /run
# are private. The command finds the slot's port in KAVROL_VPCD_PORT and puts
# virtual cards on the reader by connecting to it; KAVROL_PCSCD_PID and
# KAVROL_PCSCD_READERS let it stop pcscd and start another (a reader unplugged
# and plugged back).
#
#   scripts/card-fixture.sh COMMAND [ARGUMENT...]
set -euo pipefail

if [[ "${KAVROL_CARD_FIXTURE_INSIDE:-}" != 1 ]]; then
  exec unshare -r -m -n env KAVROL_CARD_FIXTURE_INSIDE=1 "$0" "$@"
fi

port=${KAVROL_VPCD_PORT:-35963}
ip link set lo up
mount -t tmpfs tmpfs /run
mkdir -p /run/pcscd

conf=$(mktemp -d)
mkdir "$conf/readers"  # pcscd reads every file of this folder
cat >"$conf/readers/vpcd" <<CONF
FRIENDLYNAME "ACS ACR122U PICC Interface"
DEVICENAME /dev/null:$port
LIBPATH /usr/lib/pcsc/drivers/serial/libifdvpcd.so
CHANNELID $port
CONF

pcscd -f -i -c "$conf/readers" >"$conf/pcscd.log" 2>&1 &
pcscd_pid=$!

stop_pcscd() {
  kill -TERM "$pcscd_pid" 2>/dev/null || true
  for _ in $(seq 50); do
    kill -0 "$pcscd_pid" 2>/dev/null || break
    sleep 0.1
  done
  kill -KILL "$pcscd_pid" 2>/dev/null || true
  wait "$pcscd_pid" 2>/dev/null || true
  rm -rf "$conf"
}
trap stop_pcscd EXIT

# The command waits for the reader itself (through PC/SC, with a time-out).
status=0
KAVROL_VPCD_PORT=$port KAVROL_PCSCD_PID=$pcscd_pid KAVROL_PCSCD_READERS="$conf/readers" "$@" || status=$?
if [[ $status -ne 0 && -s "$conf/pcscd.log" ]]; then
  echo "card-fixture: pcscd said:" >&2
  tail -n 20 "$conf/pcscd.log" >&2
fi
exit "$status"
