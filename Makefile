# Thin wrapper around CMake: `make run` builds and starts the calculator,
# `make test` installs what the tests need and runs the whole suite twice,
# once in a Release build and once under AddressSanitizer and UBSan.

JOBS ?= $(shell nproc)
RELEASE_DIR := build/release
SANITIZE_DIR := build/sanitize

.PHONY: run build test test-release test-sanitize deps clean

build:
	cmake -S . -B $(RELEASE_DIR) -DCMAKE_BUILD_TYPE=Release -DVELMORAX_TESTS=OFF -DVELMORAX_BENCHMARKS=OFF
	cmake --build $(RELEASE_DIR) -j $(JOBS) --target velmorax

run: build
	./$(RELEASE_DIR)/velmorax

deps:
	bash scripts/install-test-deps.sh

test: deps test-release test-sanitize

test-release:
	cmake -S . -B build/test -DCMAKE_BUILD_TYPE=Release
	cmake --build build/test -j $(JOBS)
	cd build/test && ctest --output-on-failure -j $(JOBS) -LE opt-in

test-sanitize:
	cmake -S . -B $(SANITIZE_DIR) -DCMAKE_BUILD_TYPE=Debug -DVELMORAX_SANITIZE=ON -DVELMORAX_BENCHMARKS=OFF
	cmake --build $(SANITIZE_DIR) -j $(JOBS)
	cd $(SANITIZE_DIR) && ctest --output-on-failure -j $(JOBS) -LE 'opt-in|no-sanitize'

clean:
	rm -rf build
