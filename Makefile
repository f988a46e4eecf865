# The two set-up commands: `make play` and `make test`.
.PHONY: play test bench fuzz deps asan clean web web-deps web-test serve-web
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

# The web build (WebAssembly): the site in build/web/site/. web-deps.sh installs emscripten and
# chromium and builds SDL2, Bullet and PCRE2 from Debian's sources once (build/web-deps/).
web-deps:
	@./scripts/web-deps.sh

web: deps web-deps
	cmake --preset web >/dev/null
	cmake --build --preset web -j $(JOBS) --target troopline_site

# The suite, the checker and the fuzz corpora under node, the same seeded run as the desktop's,
# and the browser smoke test; uses build/debug's game for the comparison (make test builds it).
web-test: web
	cmake --build --preset web -j $(JOBS)
	ctest --test-dir build/web --output-on-failure -j $(JOBS) -L web

# http://127.0.0.1:$(WEB_PORT)/ and https://$(WEB_HOST):$(WEB_HTTPS_PORT)/; WEB_HOST=0.0.0.0 lets
# a phone on the same network in (see the README).
WEB_PORT ?= 8080
WEB_HTTPS_PORT ?= 8443
WEB_HOST ?= 127.0.0.1
serve-web: web
	python3 scripts/serve_web.py --port $(WEB_PORT) --https-port $(WEB_HTTPS_PORT) --host $(WEB_HOST)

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
