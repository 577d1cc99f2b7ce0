.PHONY: run test bench build setup clean

run:
	@scripts/run

test:
	@scripts/test

bench:
	@scripts/bench

build:
	@scripts/setup && mkdir -p build && scripts/build

setup:
	@scripts/setup

clean:
	rm -rf build web/dist test-artifacts
