# Set-up, build, run and test. Everything builds into build/.
JOBS ?= $(shell nproc)
BUILD := build
# Builds are quiet: progress in one line, compiler messages whole (scripts/quiet-build);
# `make V=1 ...` shows everything. No sub-make prints its directory.
MAKEFLAGS += --no-print-directory
QUIET = $(if $(filter 1,$(V)),,scripts/quiet-build $(1))
VERBOSE = $(if $(filter 1,$(V)),--verbose)
# A ctest run, then the tests it skipped with their reasons (scripts/test-summary).
CTEST = ctest --test-dir $(1) --output-junit $(CURDIR)/$(1)/junit.xml
SKIPPED = scripts/test-summary $(1)/junit.xml

.PHONY: all deps configure build run test small content capture capture-video bench asan tsan xm fuzz-build fuzz fuzz-ci web web-if-present windows windows-if-present small-windows serve-web clean

all: build

deps:
	@scripts/install-deps

configure: deps
	@cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release >/dev/null

build: configure
	@$(call QUIET,build) cmake --build $(BUILD) -j $(JOBS) $(VERBOSE)

run: build
	./$(BUILD)/bin/demo

test: build web-if-present windows-if-present
	@$(call CTEST,$(BUILD)) -j $(JOBS) --output-on-failure --timeout 600; rc=$$?; $(call SKIPPED,$(BUILD)); exit $$rc

# The show packed into one executable of at most 64 KiB (also built by `make build`).
small: configure
	@$(call QUIET,small) cmake --build $(BUILD) -j $(JOBS) --target demo-small $(VERBOSE)
	@echo "$(BUILD)/bin/demo-small: $$(stat -c %s $(BUILD)/bin/demo-small) bytes (at most 65536)"

# The browser build (Emscripten) into $(BUILD)/web: index.html, hollowtide.js, hollowtide.wasm.
# Debian's emcc runs its JavaScript optimiser on the system's node, which finds Debian's
# JavaScript modules only through NODE_PATH.
WEB_ENV = NODE_PATH=/usr/share/nodejs$${NODE_PATH:+:$$NODE_PATH}
web: deps
	@command -v emcmake >/dev/null || { echo "make web: emscripten is not installed (scripts/install-deps)" >&2; exit 2; }
	@mkdir -p $(BUILD)/web-build; $(WEB_ENV) emcmake cmake -S . -B $(BUILD)/web-build -DCMAKE_BUILD_TYPE=Release \
	  -DDEMO_WEB_DIR=$(CURDIR)/$(BUILD)/web >$(BUILD)/web-build/configure.log 2>&1 || { cat $(BUILD)/web-build/configure.log; exit 2; }
	@$(WEB_ENV) $(call QUIET,web) cmake --build $(BUILD)/web-build -j $(JOBS) $(VERBOSE)

# `make test` builds the page too where emscripten is installed; the browser tests skip otherwise.
web-if-present:
	@if command -v emcmake >/dev/null; then $(MAKE) --no-print-directory web; \
	else echo "emscripten is not installed: the web page is not built, its tests skip"; fi

# The Windows build (MinGW-w64) into $(BUILD)/windows: static programs that import only
# system DLLs.
windows: deps
	@command -v x86_64-w64-mingw32-g++-posix >/dev/null || { echo "make windows: MinGW-w64 is not installed (scripts/install-deps)" >&2; exit 2; }
	@cmake -S . -B $(BUILD)/windows-build -DCMAKE_TOOLCHAIN_FILE=$(CURDIR)/cmake/mingw-w64.cmake \
	  -DCMAKE_BUILD_TYPE=Release -DDEMO_WINDOWS_DIR=$(CURDIR)/$(BUILD)/windows >/dev/null
	@$(call QUIET,windows) cmake --build $(BUILD)/windows-build -j $(JOBS) $(VERBOSE)

# The Windows show packed into one executable of at most 64 KiB (also built by `make windows`).
small-windows: windows
	@f=$(BUILD)/windows/hollowtide-64k.exe; [ -f $$f ] || { echo "make small-windows: $$f was not built" >&2; exit 2; }; \
	echo "$$f: $$(stat -c %s $$f) bytes (at most 65536)"

# `make test` builds the Windows programs too where MinGW-w64 is installed; their tests
# under Wine skip otherwise.
windows-if-present:
	@if command -v x86_64-w64-mingw32-g++-posix >/dev/null; then $(MAKE) --no-print-directory windows; \
	else echo "MinGW-w64 is not installed: the Windows programs are not built, their tests skip"; fi

serve-web: web
	@scripts/serve-web $(BUILD)/web

content: build
	@scripts/make-content

capture: build
	mkdir -p $(BUILD)/capture
	./$(BUILD)/bin/demo-capture --video $(BUILD)/capture/show.mkv --audio $(BUILD)/capture/show.wav

# The whole show for video sites: 3840 x 2160 at 60 fps, each pixel 4 x 4, H.264 and AAC in MP4.
capture-video: build
	mkdir -p $(BUILD)/capture
	./$(BUILD)/bin/demo-capture --video-site $(BUILD)/capture/show-2160p60.mp4

bench: build
	@for b in $(BUILD)/bin/bench_*; do echo "== $$b"; $$b; done
	./$(BUILD)/bin/demo-bench

# Sanitizer reports go to files in the build's reports/ folder, so that a report from any
# process (a tool a test starts included) fails the run, not only one that changes an exit code.
SAN_REPORTS = rm -rf $(1)/reports && mkdir -p $(1)/reports
SAN_CHECK = if ls $(1)/reports/* >/dev/null 2>&1; then cat $(1)/reports/*; \
	echo "sanitizer reports in $(1)/reports" >&2; exit 1; fi

asan: deps
	@cmake -S . -B $(BUILD)/asan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DDEMO_SANITIZE=ON \
	  -DCMAKE_DISABLE_FIND_PACKAGE_benchmark=ON >/dev/null
	@$(call QUIET,asan) cmake --build $(BUILD)/asan -j $(JOBS) $(VERBOSE)
	@$(call SAN_REPORTS,$(BUILD)/asan)
	@ASAN_OPTIONS=halt_on_error=1:exitcode=1:detect_leaks=1:log_path=$(CURDIR)/$(BUILD)/asan/reports/asan \
	UBSAN_OPTIONS=halt_on_error=1:exitcode=1:print_stacktrace=1:log_path=$(CURDIR)/$(BUILD)/asan/reports/ubsan \
	LSAN_OPTIONS=print_suppressions=0 \
	$(call CTEST,$(BUILD)/asan) -j $(JOBS) --output-on-failure --timeout 1200; rc=$$?; \
	$(call SKIPPED,$(BUILD)/asan); [ $$rc -eq 0 ] || { $(call SAN_CHECK,$(BUILD)/asan); exit 1; }
	@$(call SAN_CHECK,$(BUILD)/asan)

# Only the player's test programs are built for the thread-sanitizer pass.
TSAN_TARGETS = $(foreach t,$(basename $(notdir $(wildcard tests/player/*_test.cpp))),--target test_player_$(t))
tsan: deps
	@cmake -S . -B $(BUILD)/tsan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DDEMO_TSAN=ON >/dev/null
	@$(call QUIET,tsan) cmake --build $(BUILD)/tsan -j $(JOBS) $(TSAN_TARGETS) $(VERBOSE)
	@$(call SAN_REPORTS,$(BUILD)/tsan)
	@TSAN_OPTIONS=halt_on_error=1:exitcode=66:second_deadlock_stack=1:log_path=$(CURDIR)/$(BUILD)/tsan/reports/tsan \
	$(call CTEST,$(BUILD)/tsan) -j $(JOBS) --output-on-failure --timeout 1200 -L '^player$$'; rc=$$?; \
	$(call SKIPPED,$(BUILD)/tsan); [ $$rc -eq 0 ] || { $(call SAN_CHECK,$(BUILD)/tsan); exit 1; }
	@$(call SAN_CHECK,$(BUILD)/tsan)

# libFuzzer targets (clang): `make fuzz` runs each for FUZZ_SECONDS on all cores but one,
# its corpus in $(BUILD)/fuzz/corpus/<name>; `make fuzz-ci` a short fixed run over the seeds.
FUZZ_SECONDS ?= 3600
fuzz-build: deps
	@CC=clang CXX=clang++ cmake -S . -B $(BUILD)/fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DDEMO_FUZZ=ON >/dev/null
	@$(call QUIET,fuzz) cmake --build $(BUILD)/fuzz -j $(JOBS) --target fuzz-targets $(VERBOSE)

fuzz: fuzz-build
	scripts/fuzz $(FUZZ_SECONDS)

fuzz-ci: fuzz-build
	scripts/fuzz ci

# The stored module with its synthesised samples, as the show plays it (demo-xm with only an
# output writes the same song, but never over a file that is already there).
xm: build
	./$(BUILD)/bin/demo-xm data/music.mxm $(BUILD)/music.xm

clean:
	rm -rf $(BUILD)
