# Entry points: make play, make test, make bench.
# make test SANITIZE=1 runs the suite in an address + undefined sanitizer build.
JOBS    ?= $(shell nproc)
ARGS    ?=
CMAKE   ?= cmake
WERROR  ?= OFF

ifeq ($(SANITIZE),1)
TEST_DIR  := build/asan
TEST_OPTS := -DCMAKE_BUILD_TYPE=Debug -DKORVANE_SANITIZE=ON -DKORVANE_WERROR=$(WERROR) -DKORVANE_DEV_TOOLS=ON
else
TEST_DIR  := build/test
TEST_OPTS := -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKORVANE_WERROR=$(WERROR) -DKORVANE_DEV_TOOLS=ON
endif

.PHONY: play test bench

play:
	@scripts/setup
	@$(CMAKE) -S . -B build/release -DCMAKE_BUILD_TYPE=Release >/dev/null
	@$(CMAKE) --build build/release -j $(JOBS) --target korvane
	./build/release/bin/korvane $(ARGS)

test:
	@scripts/setup
	@$(CMAKE) -S . -B $(TEST_DIR) $(TEST_OPTS) >/dev/null
	@$(CMAKE) --build $(TEST_DIR) -j $(JOBS)
	cd $(TEST_DIR) && ctest --output-on-failure -j $(JOBS) --timeout 600

bench:
	@scripts/setup
	@$(CMAKE) -S . -B build/release -DCMAKE_BUILD_TYPE=Release >/dev/null
	@$(CMAKE) --build build/release -j $(JOBS)
	@for b in build/release/bench/bench_*; do echo "== $$b"; $$b || exit 1; done
