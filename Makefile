# Set-up, build, run and test. Everything builds into build/.
JOBS ?= $(shell nproc)
BUILD := build

.PHONY: all deps configure build run test content capture bench asan tsan xm fuzz clean

all: build

deps:
	@scripts/install-deps

configure: deps
	@cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release >/dev/null

build: configure
	@cmake --build $(BUILD) -j $(JOBS)

run: build
	./$(BUILD)/bin/demo

test: build
	ctest --test-dir $(BUILD) -j $(JOBS) --output-on-failure --timeout 600

content: build
	@scripts/make-content

capture: build
	mkdir -p $(BUILD)/capture
	./$(BUILD)/bin/demo-capture --video $(BUILD)/capture/show.mkv --audio $(BUILD)/capture/show.wav

bench: build
	@for b in $(BUILD)/bin/bench_*; do echo "== $$b"; $$b; done
	./$(BUILD)/bin/demo-bench

asan: deps
	@cmake -S . -B $(BUILD)/asan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DDEMO_SANITIZE=ON >/dev/null
	@cmake --build $(BUILD)/asan -j $(JOBS)
	ctest --test-dir $(BUILD)/asan -j $(JOBS) --output-on-failure --timeout 1200

tsan: deps
	@cmake -S . -B $(BUILD)/tsan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DDEMO_TSAN=ON >/dev/null
	@cmake --build $(BUILD)/tsan -j $(JOBS)
	ctest --test-dir $(BUILD)/tsan -j $(JOBS) --output-on-failure --timeout 1200 -L player

xm: build
	./$(BUILD)/bin/demo-xm $(BUILD)/music.xm

# Fuzz targets (clang): each runs FUZZ_SECONDS on its corpus in $(BUILD)/fuzz/corpus/<name>,
# seeded from fuzz/corpus/<name> and from seeds-<name> where those exist.
FUZZ_SECONDS ?= 60
fuzz: deps
	@CC=clang CXX=clang++ cmake -S . -B $(BUILD)/fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DDEMO_FUZZ=ON >/dev/null
	@cmake --build $(BUILD)/fuzz -j $(JOBS) --target fuzz-targets
	@for f in $(BUILD)/fuzz/bin/fuzz_*; do n=$${f##*/fuzz_}; mkdir -p $(BUILD)/fuzz/corpus/$$n; \
	  if [ -x $(BUILD)/fuzz/bin/seeds-$$n ]; then $(BUILD)/fuzz/bin/seeds-$$n $(BUILD)/fuzz/corpus/$$n; fi; \
	  seeds=; [ -d fuzz/corpus/$$n ] && seeds=fuzz/corpus/$$n; \
	  echo "== $$f"; $$f -max_total_time=$(FUZZ_SECONDS) -print_final_stats=1 $(BUILD)/fuzz/corpus/$$n $$seeds || exit 1; done

clean:
	rm -rf $(BUILD)
