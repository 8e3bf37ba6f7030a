#!/bin/bash
# Builds the Debian package with `make deb`, checks what it holds, unpacks
# it into a temporary root and runs the packaged binary from there.
#   bash scripts/check-package.sh
set -euo pipefail
cd "$(dirname "$0")/.."

make deb >/dev/null
arch=$(dpkg --print-architecture)
mapfile -t debs < <(find build/release -maxdepth 1 -name "velmorax_*_${arch}.deb")
if [ ${#debs[@]} -ne 1 ]; then
    echo "package: expected one velmorax_<version>_${arch}.deb in build/release, found ${#debs[@]}" >&2
    exit 1
fi
deb=${debs[0]}
version=${deb##*/velmorax_}
version=${version%_"$arch".deb}
echo "package: $deb"
dpkg-deb -c "$deb"

status=0
fail() {
    echo "package: $*" >&2
    status=1
}

contents=$(dpkg-deb -c "$deb" | awk '{ print $6 }')
for path in ./usr/bin/velmorax ./usr/share/man/man1/velmorax.1.gz; do
    grep -qx -- "$path" <<<"$contents" || fail "missing $path"
done
for field in Maintainer Description Section; do
    [ -n "$(dpkg-deb -f "$deb" "$field")" ] || fail "no $field"
done
# The binary is static: nothing to depend on.
depends=$(dpkg-deb -f "$deb" Depends)
[ -z "$depends" ] || fail "depends on: $depends"

root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
dpkg-deb -x "$deb" "$root"
answer=$("$root/usr/bin/velmorax" --version)
[ "$answer" = "velmorax $version" ] || fail "--version says '$answer', the package is $version"
gzip -t "$root/usr/share/man/man1/velmorax.1.gz" || fail "the manual page is not gzipped"
zcat "$root/usr/share/man/man1/velmorax.1.gz" | grep -q "^\.TH .*\"velmorax $version\"" ||
    fail "the manual page's title line does not say velmorax $version"

if [ "$status" -eq 0 ]; then
    echo "package: velmorax $version for $arch, runs from an unpacked root"
fi
exit "$status"
