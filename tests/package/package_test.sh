#!/usr/bin/env bash
# The Debian package as an administrator gets it: built from the build tree
# with CPack, its contents and control fields, lintian without errors, and the
# programs run from the tree dpkg-deb extracts into a temporary folder, with no
# library path: they must find their libraries and the module in that tree,
# never in the build tree.
#   package_test.sh BUILD_DIR SOURCE_DIR PROBE_MODULE
# PROBE_MODULE: the test stand-in for the module (tests/support/host_probe.cpp),
# put in the extracted tree in the module's place to see that orvex-host finds
# the module of the installed layout.
set -euo pipefail

build=$1
src=$2
probe=$3
tmp=$(mktemp -d "${TMPDIR:-/tmp}/orvex-package.XXXXXX")
trap 'rm -rf "$tmp"' EXIT
fail=0
check() { # check WHAT COMMAND...: runs the check, reports it, keeps going
  local what=$1
  shift
  if "$@"; then
    echo "ok: $what"
  else
    echo "FAILED: $what" >&2
    fail=1
  fi
}

# The package, into a folder of its own (cpack's staging goes there too).
if ! cpack -G DEB --config "$build/CPackConfig.cmake" -B "$tmp/pkg" >"$tmp/cpack.log" 2>&1; then
  cat "$tmp/cpack.log" >&2
  echo "FAILED: cpack could not build the package" >&2
  exit 1
fi
deb=$(ls "$tmp"/pkg/*.deb)
multiarch=$(dpkg-architecture -qDEB_HOST_MULTIARCH 2>/dev/null || gcc -print-multiarch)
libdir=usr/lib/$multiarch/orvex

# Contents: the programs, the module and its libraries in the private folder,
# a compressed manual page for every man/*.1 of the sources, the documents.
dpkg-deb -c "$deb" | awk '{print $1, $NF}' | sed 's|\./||' >"$tmp/contents"
expected=(
  "-rwxr-xr-x usr/bin/orvex-host" "-rwxr-xr-x usr/bin/orvex-estoque" "-rwxr-xr-x usr/bin/orvex-hostdb"
  "-rw-r--r-- $libdir/libRProdutoEstoque.so" "-rw-r--r-- $libdir/liborvex_platform.so"
  "-rw-r--r-- $libdir/liborvex_db.so"
  "-rw-r--r-- usr/share/doc/orvex/copyright" "-rw-r--r-- usr/share/doc/orvex/changelog.gz"
  "-rw-r--r-- usr/share/doc/orvex/README.md.gz"
)
for page in "$src"/man/*.1; do
  [ -e "$page" ] || continue
  expected+=("-rw-r--r-- usr/share/man/man1/$(basename "$page").gz")
done
for entry in "${expected[@]}"; do
  check "the package holds $entry" grep -qxF -- "$entry" "$tmp/contents"
done
# Nothing else of the build: no test programs, no static libraries.
check "the package holds nothing else" \
  test "$(grep -v '^d' "$tmp/contents" | grep -cvE ' (usr/bin/orvex-(host|estoque|hostdb)|'"$libdir"'/lib[A-Za-z_]+\.so|usr/share/doc/orvex/.*|usr/share/man/man1/.*\.1\.gz)$')" = 0

# Control fields: the libraries the binaries need come from dpkg-shlibdeps,
# the font from the package itself.
depends=$(dpkg-deb -f "$deb" Depends)
for dep in libqt6widgets6 libqt6printsupport6 libpq5 libsqlite3-0 libxlsxwriter fonts-liberation2; do
  check "Depends names $dep" grep -q "\b$dep" <<<"$depends"
done
check "Package is orvex" test "$(dpkg-deb -f "$deb" Package)" = orvex

# lintian: no errors (warnings are listed in the log).
if command -v lintian >/dev/null 2>&1; then
  lintian --fail-on error "$deb" >"$tmp/lintian.log" 2>&1 && lint=0 || lint=$?
  grep -v 'root privileges' "$tmp/lintian.log" || true
  check "lintian finds no errors" test "$lint" = 0
else
  echo "FAILED: lintian is not installed (scripts/install-deps.sh)" >&2
  fail=1
fi

# The extracted tree, run from there with no library path.
root=$tmp/root
dpkg-deb -x "$deb" "$root"
for elf in "$root"/usr/bin/* "$root/$libdir"/*.so; do
  runpath=$(readelf -d "$elf" | sed -n 's/.*(RUNPATH).*\[\(.*\)\]/\1/p')
  check "$(basename "$elf") finds its libraries from its own place (RUNPATH $runpath)" \
    test "${runpath#\$ORIGIN}" != "$runpath" -a "${runpath#*"$build"}" = "$runpath"
done
# A program that waits for ever (a window up) fails instead of hanging the test.
run() { env -u LD_LIBRARY_PATH -u ORVEX_MODULE_LIBRARY QT_QPA_PLATFORM=offscreen timeout 120 env "$@"; }
password=$(head -c 12 /dev/urandom | base64 | tr -d '/+=')
for prog in orvex-estoque orvex-host orvex-hostdb; do
  check "$prog --help prints its usage" grep -q '^usage:' <(run "$root/usr/bin/$prog" --help 2>/dev/null)
  check "its man page is installed" test -s "$root/usr/share/man/man1/$prog.1.gz"
done
check "orvex-hostdb creates a host database" \
  run ORVEX_ROLE_PASSWORD="$password" "$root/usr/bin/orvex-hostdb" create "$tmp/db" --labels 200 >"$tmp/create.log" 2>&1
# Which shared objects of ours the loader took, and from where.
loaded() {
  grep -oE 'calling init: [^ ]*(liborvex_[a-z]+|libRProdutoEstoque|orvex_host_probe)[^ ]*\.so' "$1" | sed 's/calling init: //' |
    xargs -r realpath -m | sort -u
}
from_tree() { # every shared object of ours came from the extracted tree
  local objs
  objs=$(loaded "$1")
  [ -n "$objs" ] && ! grep -qv "^$root/" <<<"$objs" && grep -q liborvex_db <<<"$objs" && grep -q liborvex_platform <<<"$objs"
}
check "orvex-estoque writes the report" \
  run LD_DEBUG=libs ORVEX_ROLE_PASSWORD="$password" "$root/usr/bin/orvex-estoque" --db "$tmp/db" --empresa 1 \
  --de 01/01/2000 --ate 31/12/2099 --pdf "$tmp/report.pdf" 2>"$tmp/estoque.log"
check "orvex-estoque used the extracted libraries" from_tree "$tmp/estoque.log"
check "the report is there" grep -q 'Total Geral' <(pdftotext "$tmp/report.pdf" - 2>/dev/null)
# orvex-host loads the module of the installed layout: the stand-in in its place.
cp "$probe" "$root/$libdir/libRProdutoEstoque.so"
check "orvex-host runs the module" \
  run LD_DEBUG=libs ORVEX_ROLE_PASSWORD="$password" ORVEX_PROBE_OUT="$tmp/probe.txt" "$root/usr/bin/orvex-host" \
  --db "$tmp/db" 2>"$tmp/host.log"
check "orvex-host loaded the module of the extracted tree" grep -qxF "$root/$libdir/libRProdutoEstoque.so" <(loaded "$tmp/host.log")
check "orvex-host used the extracted libraries" from_tree "$tmp/host.log"
check "the module was called" grep -q '^Ex_F_RProdutoEstoque: ' "$tmp/probe.txt"

if [ "$fail" != 0 ]; then
  for f in create estoque host; do
    [ -f "$tmp/$f.log" ] && { echo "--- $f.log" >&2; grep -v '^ *[0-9]*:' "$tmp/$f.log" | tail -n 20 >&2; }
  done
  exit 1
fi
