#!/bin/bash
# Builds both Debian packages and checks each of them:
#   - the portable static one, with `make deb` (into build/release);
#   - the source package's, linked dynamically, with
#     `dpkg-buildpackage -us -uc -b` in a scratch copy of the tree, since it
#     writes into the folder above the tree; it runs the tests as it builds.
# For each: what it holds and says, lintian's errors and warnings against
# the ones the README names, the hardening, the packaged binary run from an
# unpacked root; then, as root, a real install: the screens at a terminal
# (tmux), the form, the manual page, the completion in bash, zsh and fish,
# and a removal that leaves nothing behind. Last, `make install` and
# `make uninstall` under a DESTDIR. Both debs are left in build/packages.
#   bash scripts/check-package.sh
set -euo pipefail
cd "$(dirname "$0")/.."
repo=$PWD

bash scripts/install-test-deps.sh lintian debhelper devscripts dpkg-dev fakeroot man-db tmux \
    bash-completion zsh fish

status=0
fail() {
    echo "package: $*" >&2
    status=1
}

scratch=$(mktemp -d)
cleanup() {
    if [ -n "${tmux_socket-}" ]; then
        tmux -S "$tmux_socket" kill-server 2>/dev/null || true
    fi
    rm -rf "$scratch"
}
trap cleanup EXIT

arch=$(dpkg --print-architecture)
version=$(dpkg-parsechangelog -l debian/changelog -S Version)
mkdir -p build/packages
rm -f build/packages/*.deb

# ---- Building ---------------------------------------------------------------

started=$SECONDS
make deb >/dev/null
cp "build/release/velmorax_${version}_${arch}.deb" "build/packages/velmorax_${version}_${arch}.static.deb"
echo "package: make deb took $((SECONDS - started)) s"

# The tree as it stands, tracked files and new ones, without what git ignores.
source_tree="$scratch/source/velmorax"
mkdir -p "$source_tree"
git ls-files -z --cached --others --exclude-standard |
    tar --null --files-from=- --ignore-failed-read -cf - 2>/dev/null | tar -xf - -C "$source_tree"
if ! unmet=$(cd "$source_tree" && dpkg-checkbuilddeps 2>&1); then
    # "dpkg-checkbuilddeps: error: Unmet build dependencies: a (>= 1) b"
    mapfile -t needed < <(sed -n 's/.*Unmet build dependencies: //p' <<<"$unmet" |
        sed 's/([^)]*)//g; s/<[^>]*>//g; s/:native//g' | tr ' ' '\n' | sed '/^$/d')
    bash scripts/install-test-deps.sh "${needed[@]}"
fi
started=$SECONDS
if ! (cd "$source_tree" && DEB_BUILD_OPTIONS="parallel=$(nproc)" dpkg-buildpackage -us -uc -b) \
    >"$scratch/dpkg-buildpackage.log" 2>&1; then
    tail -n 60 "$scratch/dpkg-buildpackage.log" >&2
    echo "package: dpkg-buildpackage -us -uc -b failed" >&2
    exit 1
fi
grep -E '^[0-9]+% tests passed' "$scratch/dpkg-buildpackage.log" || fail "the source package's build ran no test"
cp "$scratch/source/velmorax_${version}_${arch}.deb" "build/packages/velmorax_${version}_${arch}.dynamic.deb"
echo "package: dpkg-buildpackage -us -uc -b took $((SECONDS - started)) s"

# ---- Checking one package ---------------------------------------------------

# lintian's errors and warnings, one a line, sorted.
lintian_complaints() {
    lintian "$@" 2>/dev/null | grep -E '^[EW]: ' | sort -u || true
}

wait_for_pane() {
    local text=$1
    for _ in $(seq 100); do
        if tmux -S "$tmux_socket" capture-pane -p -t check 2>/dev/null | grep -qF -- "$text"; then
            return 0
        fi
        sleep 0.1
    done
    tmux -S "$tmux_socket" capture-pane -p -t check >&2 || true
    return 1
}

# The files every package holds.
expected_paths=(./usr/bin/velmorax ./usr/share/man/man1/velmorax.1.gz ./usr/share/doc/velmorax/copyright
    ./usr/share/doc/velmorax/changelog.gz ./usr/share/bash-completion/completions/velmorax
    ./usr/share/zsh/vendor-completions/_velmorax ./usr/share/fish/vendor_completions.d/velmorax.fish)

check_contents() {
    local kind=$1 deb=$2
    local contents
    contents=$(dpkg-deb -c "$deb" | awk '{ print $6 }')
    for path in "${expected_paths[@]}"; do
        grep -qx -- "$path" <<<"$contents" || fail "$kind: missing $path"
    done
    for field in Maintainer Description Section Priority; do
        [ -n "$(dpkg-deb -f "$deb" "$field")" ] || fail "$kind: no $field"
    done
    dpkg-deb -f "$deb" Description | grep -q 'from the command line' ||
        fail "$kind: the description does not mention the command-line form"
    local depends built_using
    depends=$(dpkg-deb -f "$deb" Depends)
    built_using=$(dpkg-deb -f "$deb" Built-Using)
    if [ "$kind" = static ]; then
        [ -z "$depends" ] || fail "static: depends on: $depends"
        for source in glibc gcc-[0-9]* ncurses; do
            grep -Eq "(^|, )$source \(= [^)]+\)" <<<"$built_using" ||
                fail "static: Built-Using '$built_using' does not name $source"
        done
    else
        for package in libc6 libstdc++6 libtinfo6; do
            grep -q "$package" <<<"$depends" || fail "dynamic: Depends '$depends' lacks $package"
        done
        [ -z "$built_using" ] || fail "dynamic: Built-Using: $built_using"
    fi
}

# From an unpacked root, without installing.
check_unpacked() {
    local kind=$1 deb=$2
    local root="$scratch/root-$kind"
    mkdir -p "$root"
    dpkg-deb -x "$deb" "$root"
    local answer
    answer=$("$root/usr/bin/velmorax" --version | head -n 1)
    [ "$answer" = "velmorax $version" ] || fail "$kind: --version says '$answer', the package is $version"
    "$root/usr/bin/velmorax" --version | grep -q '^License MIT' || fail "$kind: --version names no licence"
    gzip -t "$root/usr/share/man/man1/velmorax.1.gz" || fail "$kind: the manual page is not gzipped"
    zcat "$root/usr/share/man/man1/velmorax.1.gz" | grep -q "^\.TH .*\"velmorax $version\"" ||
        fail "$kind: the manual page's title line does not say velmorax $version"
    zcat "$root/usr/share/doc/velmorax/changelog.gz" | head -1 | grep -q "^velmorax ($version) " ||
        fail "$kind: the changelog's last entry is not for $version"
    local copyright="$root/usr/share/doc/velmorax/copyright"
    head -n 1 "$copyright" | grep -q '^Format: .*copyright-format/1.0/' ||
        fail "$kind: the copyright file is not in the machine-readable form"
    if [ "$kind" = static ]; then
        for name in 'GNU C Library' libstdc++ libgcc libtinfo 'License: LGPL-2.1+' \
            'License: GPL-3+ with GCC-Runtime-Library-3.1 exception' 'License: MIT/X11' 'License: Expat'; do
            grep -qF -- "$name" "$copyright" || fail "static: the copyright file does not name $name"
        done
    else
        cmp -s "$copyright" debian/copyright || fail "dynamic: the copyright file is not debian/copyright"
    fi
    answer=$(printf '\n2\n159\n1000\n\n5\n' | "$root/usr/bin/velmorax" | tr -d '\r' | grep -c -x ' 1 uf ' || true)
    [ "$answer" = 1 ] || fail "$kind: a batch run does not show 1 uf"
    answer=$(LC_ALL=C.UTF-8 "$root/usr/bin/velmorax" xc 100p 1MHz)
    [ "$answer" = "1.59 KΩ" ] || fail "$kind: velmorax xc 100p 1MHz says '$answer'"
    answer=$(printf '159 1000\n1 1\n' | "$root/usr/bin/velmorax" --value c | tr '\n' ' ')
    [ "$answer" = "1e-06 0.159 " ] || fail "$kind: pairs to --value c give '$answer'"
}

# Installed for real, used as a person would, and removed.
check_installed() {
    local kind=$1 deb=$2
    if dpkg-query -W -f='${Status}' velmorax 2>/dev/null | grep -q 'install ok installed'; then
        fail "$kind: velmorax is already installed on this machine; not replacing it"
        return
    fi
    local apt=(apt-get -qq -y -o DPkg::Lock::Timeout=300)
    DEBIAN_FRONTEND=noninteractive "${apt[@]}" install "$(realpath "$deb")" >"$scratch/apt.log" 2>&1 ||
        { cat "$scratch/apt.log" >&2; fail "$kind: it does not install"; return; }
    local files
    files=$(dpkg -L velmorax)
    [ "$(command -v velmorax)" = /usr/bin/velmorax ] || fail "$kind: velmorax is not /usr/bin/velmorax"
    [ "$(velmorax --version | head -n 1)" = "velmorax $version" ] || fail "$kind: the installed --version"
    [ "$(velmorax c 159 1000)" = "1 uf" ] || fail "$kind: velmorax c 159 1000 is not 1 uf"
    MANWIDTH=80 man -P cat velmorax 2>/dev/null | grep -q 'VELMORAX' || fail "$kind: man velmorax shows nothing"

    # The screens at a terminal: the title, the menu, choice 5.
    tmux_socket="$scratch/tmux-$kind"
    tmux -S "$tmux_socket" -f /dev/null new-session -d -s check -x 80 -y 25 \
        "env LANG=C.UTF-8 velmorax; echo \$? > '$scratch/status-$kind'; sleep 60"
    if wait_for_pane 'Press <ENTER> to continue.'; then
        tmux -S "$tmux_socket" send-keys -t check Enter
        if wait_for_pane 'MAIN MENU'; then
            tmux -S "$tmux_socket" send-keys -t check 5 Enter
            for _ in $(seq 100); do
                [ -s "$scratch/status-$kind" ] && break
                sleep 0.1
            done
            [ "$(cat "$scratch/status-$kind" 2>/dev/null)" = 0 ] || fail "$kind: choice 5 did not end it with 0"
        else
            fail "$kind: no main menu at the terminal"
        fi
    else
        fail "$kind: no title screen at the terminal"
    fi
    tmux -S "$tmux_socket" kill-server 2>/dev/null || true
    unset tmux_socket

    # The completion, found where each shell looks by default.
    local offered
    offered=$(bash --norc -c 'source /usr/share/bash-completion/bash_completion
        __load_completion velmorax || exit 1
        COMP_LINE="velmorax --digits " COMP_POINT=18 COMP_WORDS=(velmorax --digits "") COMP_CWORD=2
        _velmorax velmorax "" --digits
        echo "${COMPREPLY[*]}"') || true
    [ "$offered" = "1 2 3 4 5 6 7 8 9" ] || fail "$kind: bash completes --digits with '$offered'"
    offered=$(zsh -fc 'print -l $fpath' | grep -cx /usr/share/zsh/vendor-completions || true)
    [ "$offered" = 1 ] || fail "$kind: zsh does not look in /usr/share/zsh/vendor-completions"
    offered=$(zsh -fc 'autoload -U compinit; compinit -u -D; print -r -- $_comps[velmorax]')
    [ "$offered" = _velmorax ] || fail "$kind: zsh's compinit does not find _velmorax"
    offered=$(HOME="$scratch" XDG_CONFIG_HOME="$scratch/config" fish -c 'complete -C"velmorax --dig"' | cut -f1)
    [ "$offered" = --digits ] || fail "$kind: fish completes --dig with '$offered'"

    DEBIAN_FRONTEND=noninteractive "${apt[@]}" purge velmorax >"$scratch/apt.log" 2>&1 ||
        { cat "$scratch/apt.log" >&2; fail "$kind: it does not remove"; }
    if dpkg-query -W -f='${Status}' velmorax 2>/dev/null | grep -q 'installed'; then
        fail "$kind: still installed after its removal"
    fi
    local left
    left=$(while IFS= read -r path; do
        [ ! -f "$path" ] || echo "$path"
    done <<<"$files")
    [ -z "$left" ] || fail "$kind: left behind after its removal: $left"
}

# What lintian reports, exactly: for the static package the two tags that
# its static link brings (the README names them), for the other none.
expected_static='E: velmorax: embedded-library ncurses [usr/bin/velmorax]
W: velmorax: shared-library-lacks-prerequisites [usr/bin/velmorax]'
complaints=$(lintian_complaints "build/packages/velmorax_${version}_${arch}.static.deb")
[ "$complaints" = "$expected_static" ] ||
    fail "static: lintian reports, beside or instead of the two the README names:
$complaints"
complaints=$(lintian_complaints "$scratch/source/velmorax_${version}_${arch}.changes")
[ -z "$complaints" ] || fail "dynamic: lintian reports:
$complaints"

for kind in static dynamic; do
    deb="build/packages/velmorax_${version}_${arch}.$kind.deb"
    check_contents "$kind" "$deb"
    check_unpacked "$kind" "$deb"
done
# Hardening: the dynamic binary as hardening-check reads it. Debian 12's
# start files carry no control-flow marks, so that check is left out.
hardening-check --nocfprotection "$scratch/root-dynamic/usr/bin/velmorax" ||
    fail "dynamic: hardening-check fails"
# A static-pie has no dynamic symbols for hardening-check to read: its
# segments, and the flags every object of it was compiled with.
static_binary="$scratch/root-static/usr/bin/velmorax"
file "$static_binary" | grep -q 'static-pie linked' || fail "static: not a static-pie"
readelf -lW "$static_binary" | grep -q GNU_RELRO || fail "static: no RELRO segment"
readelf -dW "$static_binary" | grep -q 'FLAGS.*BIND_NOW' || fail "static: not bound at start"
for flag in -fstack-protector-strong -D_FORTIFY_SOURCE=2; do
    unhardened=$(grep '"command"' build/release/compile_commands.json | grep -vc -- "$flag" || true)
    [ "$unhardened" = 0 ] || fail "static: $unhardened objects compiled without $flag"
done

if [ "$(id -u)" -eq 0 ]; then
    for kind in static dynamic; do
        check_installed "$kind" "build/packages/velmorax_${version}_${arch}.$kind.deb"
    done
else
    echo "package: not root, so neither package is installed and removed"
fi

# make install and make uninstall under a DESTDIR.
staged="$scratch/staged"
make install DESTDIR="$staged" PREFIX=/usr/local >/dev/null
installed=$(cd "$staged" && find . -type f | sort | paste -sd ' ')
[ "$installed" = "$(printf '%s\n' "${expected_paths[@]}" | sed 's|^\./usr/|./usr/local/|' | sort | paste -sd ' ')" ] ||
    fail "make install put in place: $installed"
make uninstall DESTDIR="$staged" PREFIX=/usr/local >/dev/null
left=$(cd "$staged" && find . -type f)
[ -z "$left" ] || fail "make uninstall left: $left"
for dir in share/doc/velmorax share/bash-completion share/zsh share/fish; do
    [ ! -e "$staged/usr/local/$dir" ] || fail "make uninstall left the folder $dir"
done

if [ "$status" -eq 0 ]; then
    echo "package: velmorax $version for $arch, static and dynamic, built, checked, installed and removed" \
        "in $SECONDS s"
fi
exit "$status"
