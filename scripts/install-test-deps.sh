#!/bin/bash
# Installs the Debian packages the tests and checks need beyond what a
# fresh machine has: all of them, or only the ones named, as the fuzz and
# static-analysis scripts ask for theirs:
#   bash scripts/install-test-deps.sh [PACKAGE...]
# As root it installs them; otherwise it prints the line to run and fails.
set -euo pipefail

packages=(libvterm-dev libgmp-dev libncurses-dev pkg-config libgtest-dev libbenchmark-dev clang-14 libclang-rt-14-dev clang-tidy-14 cppcheck groff-base tmux screen ncurses-bin ncurses-base bash-completion zsh fish)
if [ $# -gt 0 ]; then
    packages=("$@")
fi

missing=()
for package in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed'; then
        missing+=("$package")
    fi
done

if [ ${#missing[@]} -eq 0 ]; then
    exit 0
fi

if [ "$(id -u)" -eq 0 ]; then
    export DEBIAN_FRONTEND=noninteractive
    apt-get update -qq
    apt-get install -y -qq "${missing[@]}"
else
    echo "The tests need: ${missing[*]}" >&2
    echo "Run: sudo apt-get install -y ${missing[*]}" >&2
    exit 1
fi
