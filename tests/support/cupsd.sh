#!/usr/bin/env bash
# A private CUPS scheduler for the printing tests: its configuration, spool,
# cache, state and logs in DIR, listening only on the Unix socket DIR/cups.sock
# (no TCP port to collide with, nothing of the machine's own scheduler used),
# with one queue that accepts PDF and writes every job to a file.
#   cupsd.sh start DIR [PID]         stops a scheduler left behind in DIR, then starts
#       a fresh one; with PID (the test program), it is stopped when that process
#       ends, however it ends (normal end, failure, signal, crash)
#   cupsd.sh stop DIR [SERVERPID]    stops it and removes DIR; with SERVERPID only
#       if that scheduler still runs there (not a newer one)
# Clients reach it with CUPS_SERVER=DIR/cups.sock. The queue is DIR/queue's
# name (CUPSD_QUEUE, else orvex-teste), the default destination; its device is
# file:DIR/out/QUEUE.pdf, rewritten by every job (the job's PDF after CUPS's
# own filter, pdftopdf). DIR/log/error_log is the scheduler's log;
# DIR/log/page_log has a line "JOB total PAGES NAME" for every job done.
# As root the scheduler runs its filters as lp, as it does on any system: DIR is
# then root:lp 0710 (lp passes through it, nobody else gets in); as another user
# everything runs as that user and DIR is 0700. CUPSD_BIN names another cupsd.
set -euo pipefail

cmd=${1:-}
dir=${2:-}
owner=${3:-}
if [ -z "$cmd" ] || [ -z "$dir" ]; then
  echo "usage: cupsd.sh start DIR [PID] | stop DIR [SERVERPID]" >&2
  exit 2
fi
queue=${CUPSD_QUEUE:-orvex-teste}
case "$queue" in
  *[!A-Za-z0-9_-]* | '') echo "cupsd: a queue name takes letters, digits, - and _ only" >&2; exit 2 ;;
esac

cupsd_bin=${CUPSD_BIN:-}
if [ -z "$cupsd_bin" ]; then
  for c in /usr/sbin/cupsd "$(command -v cupsd 2>/dev/null || true)"; do
    if [ -n "$c" ] && [ -x "$c" ]; then cupsd_bin=$c; break; fi
  done
fi

running_pid() {
  local p
  p=$(cat "$dir/cupsd.pid" 2>/dev/null || true)
  # Only a scheduler started on this directory's configuration counts.
  if [ -n "$p" ] && [ -r "/proc/$p/cmdline" ] && tr '\0' ' ' <"/proc/$p/cmdline" | grep -qF -- "$dir/conf/cupsd.conf"; then
    echo "$p"
  fi
}

stop() {
  # A watcher left by an earlier start must not stop the scheduler that follows.
  if [ -f "$dir/watcher.pid" ]; then
    w=$(cat "$dir/watcher.pid")
    if [ -n "$w" ] && [ "$w" != "$$" ]; then kill "$w" 2>/dev/null || true; fi
  fi
  local p
  p=$(running_pid)
  [ -n "$p" ] || return 0
  kill -TERM "$p" 2>/dev/null || true
  for _ in $(seq 1 100); do
    kill -0 "$p" 2>/dev/null || return 0
    sleep 0.1
  done
  kill -KILL "$p" 2>/dev/null || true
}

# A queue that takes PDF as it comes: CUPS's pdftopdf hands the device a PDF.
write_ppd() {
  cat >"$1" <<'EOF'
*PPD-Adobe: "4.3"
*FormatVersion: "4.3"
*FileVersion: "1.0"
*LanguageVersion: English
*LanguageEncoding: ISOLatin1
*PCFileName: "ORVEXTST.PPD"
*Manufacturer: "ORVEX"
*Product: "(ORVEX Test Queue)"
*ModelName: "ORVEX Test Queue"
*ShortNickName: "ORVEX Test Queue"
*NickName: "ORVEX Test Queue, PDF to file"
*PSVersion: "(3010.000) 0"
*LanguageLevel: "3"
*ColorDevice: True
*DefaultColorSpace: RGB
*FileSystem: False
*Throughput: "1"
*LandscapeOrientation: Plus90
*TTRasterizer: Type42
*cupsVersion: 2.4
*cupsFilter2: "application/vnd.cups-pdf application/pdf 0 -"
*OpenUI *PageSize/Media Size: PickOne
*OrderDependency: 10 AnySetup *PageSize
*DefaultPageSize: A4
*PageSize A4/A4: "<</PageSize[595 842]/ImagingBBox null>>setpagedevice"
*PageSize Letter/US Letter: "<</PageSize[612 792]/ImagingBBox null>>setpagedevice"
*CloseUI: *PageSize
*OpenUI *PageRegion/Media Size: PickOne
*OrderDependency: 10 AnySetup *PageRegion
*DefaultPageRegion: A4
*PageRegion A4/A4: "<</PageSize[595 842]/ImagingBBox null>>setpagedevice"
*PageRegion Letter/US Letter: "<</PageSize[612 792]/ImagingBBox null>>setpagedevice"
*CloseUI: *PageRegion
*DefaultImageableArea: A4
*ImageableArea A4/A4: "0 0 595 842"
*ImageableArea Letter/US Letter: "0 0 612 792"
*DefaultPaperDimension: A4
*PaperDimension A4/A4: "595 842"
*PaperDimension Letter/US Letter: "612 792"
EOF
}

configure() {
  mkdir -p "$dir"
  find "$dir" -mindepth 1 -delete
  if [ "$(id -u)" -eq 0 ]; then
    chgrp lp "$dir"
    chmod 0710 "$dir"
    # The filters run as lp and read the spool inside DIR.
    if ! setpriv --reuid=lp --regid=lp --clear-groups -- test -x "$dir"; then
      echo "cupsd: lp cannot pass into $dir: put it under a folder others may pass through (e.g. /tmp)" >&2
      exit 1
    fi
    run_user="lp"
    run_group="lp"
    system_group="SystemGroup root"
  else
    chmod 0700 "$dir"
    run_user=$(id -un)
    run_group=$(id -gn)
    system_group=
  fi
  mkdir -p "$dir/conf/ppd" "$dir/spool/tmp" "$dir/cache" "$dir/state" "$dir/log" "$dir/out"
  echo "$queue" >"$dir/queue"
  cat >"$dir/conf/cups-files.conf" <<EOF
FileDevice Yes
User $run_user
Group $run_group
$system_group
ServerRoot $dir/conf
StateDir $dir/state
CacheDir $dir/cache
RequestRoot $dir/spool
TempDir $dir/spool/tmp
Printcap $dir/printcap
AccessLog $dir/log/access_log
ErrorLog $dir/log/error_log
PageLog $dir/log/page_log
EOF
  # Anyone who reaches the socket may do anything: only DIR's owner (and lp,
  # which passes through) can reach it.
  cat >"$dir/conf/cupsd.conf" <<EOF
Listen $dir/cups.sock
Browsing No
BrowseLocalProtocols none
DefaultAuthType None
LogLevel ${CUPSD_LOGLEVEL:-info}
MaxLogSize 0
PageLogFormat %j %P %C %{job-name}
PreserveJobHistory Yes
PreserveJobFiles No
<Policy default>
  JobPrivateAccess all
  JobPrivateValues none
  SubscriptionPrivateAccess all
  SubscriptionPrivateValues none
  <Limit All>
    Order deny,allow
  </Limit>
</Policy>
EOF
  write_ppd "$dir/conf/ppd/$queue.ppd"
  cat >"$dir/conf/printers.conf" <<EOF
<DefaultPrinter $queue>
Info ORVEX test queue
Location $dir/out
MakeModel ORVEX Test Queue, PDF to file
DeviceURI file://$dir/out/$queue.pdf
State Idle
Accepting Yes
Shared No
</DefaultPrinter>
EOF
}

# Stops the scheduler when the process $owner ends (the scheduler's own pid
# goes along: a newer one in the directory is left alone).
watch_owner() {
  [ -n "$owner" ] || return 0
  setsid bash -c 'while kill -0 "$1" 2>/dev/null; do sleep 1; done; exec "$2" stop "$3" "$4"' watcher \
    "$owner" "$(readlink -f "$0")" "$dir" "$1" </dev/null >/dev/null 2>&1 &
  echo $! >"$dir/watcher.pid"
}

case "$cmd" in
start)
  if [ -z "$cupsd_bin" ]; then
    echo "cupsd: no CUPS scheduler (cupsd) found; install cups (scripts/install-deps.sh)" >&2
    exit 1
  fi
  stop
  configure
  if ! "$cupsd_bin" -t -c "$dir/conf/cupsd.conf" -s "$dir/conf/cups-files.conf" >"$dir/log/check" 2>&1; then
    echo "cupsd: the configuration in $dir/conf was refused:" >&2
    cat "$dir/log/check" >&2
    exit 1
  fi
  # -f: in the foreground of its own session, so $! is the scheduler itself.
  setsid "$cupsd_bin" -f -c "$dir/conf/cupsd.conf" -s "$dir/conf/cups-files.conf" \
    </dev/null >"$dir/log/cupsd.out" 2>&1 &
  pid=$!
  echo "$pid" >"$dir/cupsd.pid"
  up=
  for _ in $(seq 1 200); do
    if ! kill -0 "$pid" 2>/dev/null; then break; fi
    if [ -S "$dir/cups.sock" ] && CUPS_SERVER="$dir/cups.sock" lpstat -r 2>/dev/null | grep -q 'is running'; then
      up=1
      break
    fi
    sleep 0.1
  done
  if [ -z "$up" ]; then
    echo "cupsd: the scheduler in $dir did not start:" >&2
    tail -n 20 "$dir/log/cupsd.out" "$dir/log/error_log" 2>/dev/null >&2 || true
    stop
    exit 1
  fi
  watch_owner "$pid"
  ;;
stop)
  if [ -n "${3:-}" ] && [ "$(cat "$dir/cupsd.pid" 2>/dev/null || true)" != "$3" ]; then
    exit 0 # a newer scheduler took the directory over
  fi
  stop
  rm -rf "$dir"
  ;;
*)
  echo "usage: cupsd.sh start DIR [PID] | stop DIR [SERVERPID]" >&2
  exit 2
  ;;
esac
