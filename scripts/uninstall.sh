#!/bin/bash
# Removes what `make install` put in place under the same PREFIX and
# DESTDIR: every file that an install of this build lists, found by
# installing it into a scratch folder, then the folders that only this
# program's files need, once they are empty.
#   bash scripts/uninstall.sh BUILD_DIR PREFIX [DESTDIR]
set -euo pipefail

build=$1
prefix=$2
destdir=${3-}

stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT
DESTDIR="$stage" cmake --install "$build" --prefix "$prefix" >/dev/null
(cd "$stage" && find . \( -type f -o -type l \) -print | sed 's|^\.||' | sort) |
    while IFS= read -r path; do
        if [ -e "$destdir$path" ] || [ -L "$destdir$path" ]; then
            rm -f -- "$destdir$path"
            echo "-- Removed: $destdir$path"
        fi
    done
for dir in share/doc/velmorax share/bash-completion/completions share/bash-completion \
    share/zsh/vendor-completions share/zsh share/fish/vendor_completions.d share/fish; do
    if [ -d "$destdir$prefix/$dir" ]; then
        rmdir --ignore-fail-on-non-empty -- "$destdir$prefix/$dir"
    fi
done
