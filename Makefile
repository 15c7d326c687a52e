# The two commands of the README, and the steps behind them.
JOBS ?= $(shell nproc)

.PHONY: setup build run test test-asan bench fuzz deb clean

setup:
	@bash scripts/setup.sh

build: setup
	cmake --preset release >/dev/null
	cmake --build --preset release -j $(JOBS)

# The window program on the demo game directory. Without a display it runs on a virtual one (Xvfb).
run: build
	@if [ -n "$$DISPLAY$$WAYLAND_DISPLAY" ]; then ./build/release/bin/vekvoxa --game-dir samples/game; \
	else echo "run: no display; starting on a virtual one (xvfb-run)"; \
	xvfb-run -a -s "-screen 0 1280x1024x24" ./build/release/bin/vekvoxa --game-dir samples/game; fi

test: build
	ctest --preset release -j $(JOBS)

# The Qt-free core under AddressSanitizer and UBSan.
test-asan: setup
	cmake --preset core-asan >/dev/null
	cmake --build --preset core-asan -j $(JOBS)
	ctest --preset core-asan -j $(JOBS)

bench: build
	bash bench/run.sh

# FUZZ_SECONDS per target (default 60).
fuzz: setup
	cmake --preset fuzz >/dev/null
	cmake --build --preset fuzz -j $(JOBS)
	bash fuzz/run.sh $(or $(FUZZ_SECONDS),60)

# The Debian package build/release/vekvoxa_<version>_<arch>.deb, checked by scripts/check_deb.sh (lintian).
deb: build
	@bash scripts/setup.sh deb
	cd build/release && rm -f vekvoxa_*.deb && cpack -G DEB
	bash scripts/check_deb.sh build/release/vekvoxa_*.deb

clean:
	rm -rf build
