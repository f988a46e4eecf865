# The two set-up commands: `make play` and `make test`.
.PHONY: play test bench fuzz deps asan clean
JOBS ?= $(shell nproc)
FUZZ_SECONDS ?= 60
# `make play PLAY_ARGS=--debug` adds the developer buttons that settle a level.
PLAY_ARGS ?=

deps:
	@./scripts/deps.sh

play: deps
	cmake --preset release >/dev/null
	cmake --build --preset release -j $(JOBS) --target troopline
	./build/release/troopline $(PLAY_ARGS) $(ARGS)

test: deps
	cmake --preset debug >/dev/null
	cmake --build --preset debug -j $(JOBS)
	ctest --test-dir build/debug --output-on-failure -j $(JOBS)

asan: deps
	cmake --preset asan >/dev/null
	cmake --build --preset asan -j $(JOBS)
	ctest --test-dir build/asan --output-on-failure -j $(JOBS) -E '^App'
	# The GL drivers loaded by the window tests leak at unload; those run without leak checks.
	ASAN_OPTIONS=detect_leaks=0 ctest --test-dir build/asan --output-on-failure -j $(JOBS) -R '^App'

bench: deps
	cmake --preset release >/dev/null
	cmake --build --preset release -j $(JOBS) --target troopline_bench
	./build/release/troopline_bench $(ARGS)

fuzz: deps
	cmake --preset fuzz >/dev/null
	cmake --build --preset fuzz -j $(JOBS)
	@for f in build/fuzz/fuzz_*; do \
	  n=$$(basename $$f); c=fuzz/corpus/$${n#fuzz_}; mkdir -p build/fuzz/found/$$n; \
	  echo "== $$n ($(FUZZ_SECONDS) s)"; \
	  $$f -max_total_time=$(FUZZ_SECONDS) -max_len=4096 build/fuzz/found/$$n $$c || exit 1; \
	done

clean:
	rm -rf build
