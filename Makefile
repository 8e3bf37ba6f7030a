# Thin wrapper around CMake: `make run` builds and starts the calculator,
# `make test` (or `make check`) installs what the tests need, runs the whole
# suite twice, once in a Release build and once under AddressSanitizer and
# UBSan, and runs clang-tidy and cppcheck. `make deb` builds the Debian
# package; `make install` installs into PREFIX (default /usr/local), under
# DESTDIR when that is set, as `make install DESTDIR=/tmp/root PREFIX=/usr`,
# and `make uninstall` with the same PREFIX and DESTDIR removes it again.

JOBS ?= $(shell nproc)
PREFIX ?= /usr/local
DESTDIR ?=
RELEASE_DIR := build/release
SANITIZE_DIR := build/sanitize

.PHONY: run build install uninstall deb test check test-release test-sanitize static-analysis fuzz deps clean

build:
	cmake -S . -B $(RELEASE_DIR) -DCMAKE_BUILD_TYPE=Release -DVELMORAX_TESTS=OFF -DVELMORAX_BENCHMARKS=OFF
	cmake --build $(RELEASE_DIR) -j $(JOBS) --target velmorax

run: build
	./$(RELEASE_DIR)/velmorax

# The program, its manual page, the shell completion, the copyright file
# and the changelog.
install: build
	DESTDIR="$(DESTDIR)" cmake --install $(RELEASE_DIR) --prefix "$(PREFIX)"

uninstall: build
	bash scripts/uninstall.sh $(RELEASE_DIR) "$(PREFIX)" "$(DESTDIR)"

# velmorax_<version>_<arch>.deb in $(RELEASE_DIR)
deb: build
	cd $(RELEASE_DIR) && cpack -G DEB

deps:
	bash scripts/install-test-deps.sh

test: deps test-release test-sanitize static-analysis

check: test

static-analysis:
	bash scripts/static-analysis.sh

# Each fuzzer for FUZZ_SECONDS; CI runs them briefly, a longer run is by hand.
FUZZ_SECONDS ?= 30
fuzz:
	bash tests/fuzz/run.sh $(FUZZ_SECONDS)

test-release:
	cmake -S . -B build/test -DCMAKE_BUILD_TYPE=Release -DVELMORAX_TESTS=ON -DVELMORAX_BENCHMARKS=ON
	cmake --build build/test -j $(JOBS)
	cd build/test && ctest --output-on-failure -j $(JOBS) -LE opt-in

test-sanitize:
	cmake -S . -B $(SANITIZE_DIR) -DCMAKE_BUILD_TYPE=Debug -DVELMORAX_SANITIZE=ON -DVELMORAX_TESTS=ON -DVELMORAX_BENCHMARKS=OFF
	cmake --build $(SANITIZE_DIR) -j $(JOBS)
	cd $(SANITIZE_DIR) && ctest --output-on-failure -j $(JOBS) -LE 'opt-in|no-sanitize'

clean:
	rm -rf build
