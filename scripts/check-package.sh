#!/bin/bash
# Builds the Debian package with `make deb`, checks what it holds, runs
# lintian over it, unpacks it into a temporary root and runs the packaged
# binary from there, the screens in batch and the form for scripts.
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
for path in ./usr/bin/velmorax ./usr/share/man/man1/velmorax.1.gz ./usr/share/doc/velmorax/copyright \
    ./usr/share/doc/velmorax/changelog.gz; do
    grep -qx -- "$path" <<<"$contents" || fail "missing $path"
done
for field in Maintainer Description Section; do
    [ -n "$(dpkg-deb -f "$deb" "$field")" ] || fail "no $field"
done
# The binary is static: nothing to depend on.
depends=$(dpkg-deb -f "$deb" Depends)
[ -z "$depends" ] || fail "depends on: $depends"

# A static link embeds libraries, which lintian reports as errors of its
# own; any other error fails the check.
command -v lintian >/dev/null || bash scripts/install-test-deps.sh lintian
lintian_errors=$(lintian "$deb" 2>/dev/null | grep '^E: ' |
    grep -v -E '^E: velmorax: (embedded-library|statically-linked-binary) ' || true)
[ -z "$lintian_errors" ] || fail "lintian: $lintian_errors"

root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
dpkg-deb -x "$deb" "$root"
answer=$("$root/usr/bin/velmorax" --version)
[ "$answer" = "velmorax $version" ] || fail "--version says '$answer', the package is $version"
gzip -t "$root/usr/share/man/man1/velmorax.1.gz" || fail "the manual page is not gzipped"
zcat "$root/usr/share/doc/velmorax/changelog.gz" | head -1 | grep -q "^velmorax ($version) " ||
    fail "the changelog's last entry is not for $version"
cmp -s "$root/usr/share/doc/velmorax/copyright" LICENSE || fail "the copyright file is not the licence"
answer=$(printf '\n2\n159\n1000\n\n5\n' | "$root/usr/bin/velmorax" | tr -d '\r' | grep -c -x ' 1 uf ' || true)
[ "$answer" = 1 ] || fail "a batch run of the packaged binary does not show 1 uf"
answer=$(LC_ALL=C.UTF-8 "$root/usr/bin/velmorax" xc 100p 1MHz)
[ "$answer" = "1.59 KΩ" ] || fail "velmorax xc 100p 1MHz says '$answer'"
answer=$(printf '159 1000\n1 1\n' | "$root/usr/bin/velmorax" --value c | tr '\n' ' ')
[ "$answer" = "1e-06 0.159 " ] || fail "pairs to --value c give '$answer'"
zcat "$root/usr/share/man/man1/velmorax.1.gz" | grep -q "^\.TH .*\"velmorax $version\"" ||
    fail "the manual page's title line does not say velmorax $version"

if [ "$status" -eq 0 ]; then
    echo "package: velmorax $version for $arch, runs from an unpacked root"
fi
exit "$status"
