# make test   install what is missing, build under the sanitizers and optimised
#             (RelWithDebInfo), run every test in each
# make demo   open a file (FILE=path) or a generated sample through the engine
# make demo-framework  a skinned main window of the framework; its screenshot goes into the build folder
# make bench  release build, run every benchmark
# make fuzz   clang build of the fuzz targets, each run for FUZZ_SECONDS (default 60)
# make demo-player  preview a file (FILE=path) or a generated clip in a window with sound;
#             SHOT=out.png saves the window AFTER seconds (1) in and ends; without a display
#             it runs under xvfb-run and saves build/release/player_demo.png
# The demos show the engine's warnings and errors; MP_DEMO_VERBOSE=1 adds its information lines.
JOBS  ?= $(shell nproc)
BUILD ?= build
FILE  ?=
FUZZ_SECONDS ?= 60
CMAKE_GEN = -G Ninja -DCMAKE_EXPORT_COMPILE_COMMANDS=ON

.PHONY: all deps test test-tsan test-asan test-optimised demo demo-framework demo-player bench fuzz clean

all: test

deps:
	@scripts/install-deps

# The threaded suites run under ThreadSanitizer first, then the full run under
# AddressSanitizer and UndefinedBehaviorSanitizer; last the full run again in an optimised
# build as packagers make it, where a fault that Debug's layout and timing hide shows.
test: deps
	$(MAKE) --no-print-directory test-tsan
	$(MAKE) --no-print-directory test-asan
	$(MAKE) --no-print-directory test-optimised

test-tsan:
	cmake -S . -B $(BUILD)/tsan $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=Debug -DMP_SANITIZE=thread
	cmake --build $(BUILD)/tsan --target tsan_suites -j $(JOBS)
	@if [ -s $(BUILD)/tsan/tsan_suites.txt ]; then \
	    cd $(BUILD)/tsan && ctest -L threads --output-on-failure --timeout 600 -j $(JOBS); \
	else echo "no threaded suites"; fi

test-asan:
	cmake -S . -B $(BUILD)/asan $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=Debug -DMP_SANITIZE=address,undefined
	cmake --build $(BUILD)/asan -j $(JOBS)
	cd $(BUILD)/asan && ctest --output-on-failure --timeout 600 -j $(JOBS)

test-optimised:
	cmake -S . -B $(BUILD)/relwithdebinfo $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=RelWithDebInfo
	cmake --build $(BUILD)/relwithdebinfo -j $(JOBS)
	cd $(BUILD)/relwithdebinfo && ctest --output-on-failure --timeout 600 -j $(JOBS)

$(BUILD)/release/build.ninja:
	cmake -S . -B $(BUILD)/release $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=Release

release: deps $(BUILD)/release/build.ninja
	cmake --build $(BUILD)/release -j $(JOBS)

demo: release
	@if [ -n "$(FILE)" ]; then \
	    $(BUILD)/release/examples/mediainput_demo "$(FILE)"; \
	else \
	    sh tests/support/make-media.sh $(BUILD)/release/media && \
	    $(BUILD)/release/examples/mediainput_demo $(BUILD)/release/media/h264_aac.mp4; \
	fi

# Without a display the window is drawn by a virtual X server and the demo ends once
# the screenshot is written; with one it stays open until it is closed.
demo-framework: release
	@out="$(CURDIR)/$(BUILD)/release/framework_demo.png"; \
	demo="$(BUILD)/release/examples/framework_demo/framework_demo"; \
	if [ -n "$$DISPLAY" ]; then \
	    "$$demo" --screenshot "$$out" || exit 1; \
	else \
	    xvfb-run -a -s "-screen 0 1280x1024x24" "$$demo" --screenshot "$$out" --quit || exit 1; \
	fi; \
	echo "screenshot: $$out"

demo-player: release
	@clip="$(FILE)"; shot="$(SHOT)"; \
	if [ -z "$$clip" ]; then \
	    sh tests/support/make-media.sh $(BUILD)/release/media && \
	    clip=$(BUILD)/release/media/h264_aac.mp4; \
	fi; \
	if [ -z "$$DISPLAY" ] && [ -z "$$shot" ]; then shot=$(BUILD)/release/player_demo.png; fi; \
	set -- "$$clip"; \
	if [ -n "$$shot" ]; then set -- "$$@" --screenshot "$$shot" --after "$(or $(AFTER),1)"; fi; \
	if [ -n "$$DISPLAY" ]; then $(BUILD)/release/examples/player_demo "$$@"; \
	else xvfb-run -a -s "-screen 0 1280x1024x24" $(BUILD)/release/examples/player_demo "$$@"; fi

bench: release
	sh tests/support/make-media.sh $(BUILD)/release/media
	@for b in $(BUILD)/release/bench/bench_*; do \
	    [ -x "$$b" ] || continue; \
	    echo "== $$(basename $$b)"; \
	    MP_TEST_MEDIA_DIR=$(CURDIR)/$(BUILD)/release/media "$$b" || exit 1; \
	done

fuzz: deps
	cmake -S . -B $(BUILD)/fuzz $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=Debug -DMP_FUZZ=ON \
	    -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++
	cmake --build $(BUILD)/fuzz --target fuzz_all -j $(JOBS)
	sh tests/support/make-media.sh $(BUILD)/fuzz/media
	sh tests/fuzz/run-fuzz.sh $(BUILD)/fuzz $(FUZZ_SECONDS)

clean:
	rm -rf $(BUILD)
