#!/usr/bin/env bash
# The `./suite run` command against a small project of its own: it must never start a program
# older than the tree, whatever happened to the tree, the build folder or the installed files.
# Usage: suite_script_test.sh PATH_TO_SUITE_SCRIPT
set -euo pipefail

script="$1"
work="$(mktemp -d)"
proj="$work/project"
mkdir "$proj"
trap 'touch "$work/gate" "$work/test-gate" 2>/dev/null; wait 2>/dev/null; rm -rf "$work"' EXIT
failures=0

fail() { echo "FAILED: $*"; failures=$((failures + 1)); }

# Waits until a condition holds (no fixed delay: a busy machine only makes it slower).
wait_until() {  # description, command...
    local what="$1"; shift
    local tries=0
    until "$@"; do
        tries=$((tries + 1))
        if [ "$tries" -gt 6000 ]; then echo "gave up waiting for: $what"; exit 1; fi
        sleep 0.1
    done
}

cp "$script" "$proj/suite"
cat >"$proj/CMakeLists.txt" <<'CMAKE'
cmake_minimum_required(VERSION 3.25)
project(suite_script_check LANGUAGES CXX)
add_executable(hello hello.cpp)
set_target_properties(hello PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bin)
install(TARGETS hello DESTINATION bin)
# A step after the program that waits for the test's gate file, so that a build can be held
# while the program is already compiled.
add_custom_target(held ALL
  COMMAND ${CMAKE_COMMAND} -E touch ${CMAKE_SOURCE_DIR}/../held
  COMMAND sh ${CMAKE_SOURCE_DIR}/../wait-for-gate.sh)
add_dependencies(held hello)
# A folder of its own that the tree may gain or lose: it gives the program other words.
if(EXISTS ${CMAKE_SOURCE_DIR}/extra/CMakeLists.txt)
  add_subdirectory(extra)
endif()
file(WRITE ${CMAKE_BINARY_DIR}/suite-programs.txt "hello\n")
# A test that runs until the test's other gate file is there, so that `./suite test` can be held
# while its tests run.
enable_testing()
add_test(NAME held_test COMMAND sh ${CMAKE_SOURCE_DIR}/../wait-for-test-gate.sh)
CMAKE
printf 'while [ ! -f "%s/gate" ]; do sleep 0.05; done\n' "$work" >"$work/wait-for-gate.sh"
printf 'touch "%s/testing"\nwhile [ ! -f "%s/test-gate" ]; do sleep 0.05; done\n' "$work" "$work" \
    >"$work/wait-for-test-gate.sh"
program() {  # text it prints, unless the extra folder gives it another
    printf '#include <cstdio>\n#ifndef WORDS\n#define WORDS "%s"\n#endif\nint main() { std::puts(WORDS); }\n' "$1"
}
program one >"$proj/hello.cpp"
touch "$work/gate"

# Prints the last line a run wrote (the program's own line).
run_line() { (cd "$proj" && ./suite run hello 2>&1 | tail -n 1); }
expect() {  # case, expected line, actual line
    [ "$2" = "$3" ] && echo "ok: $1" || fail "$1: expected '$2', got '$3'"
}

expect "first run" one "$(run_line)"
program two >"$proj/hello.cpp"
expect "edited source" two "$(run_line)"
expect "nothing changed" two "$(run_line)"

# The python command builds and installs as the run does, then starts Debian's python3 with the
# install's python folder first on its module path.
program eight >"$proj/hello.cpp"
expect "python command" "/usr/bin/python3 $proj/build/install/python" \
    "$(cd "$proj" && ./suite python -c 'import sys; print(sys.executable, sys.path[1])' 2>&1 | tail -n 1)"
expect "python command after an edit" eight "$("$proj/build/install/bin/hello")"
expect "run after the python command" eight "$(run_line)"

# A file copied in place keeping an older time than the last build.
program three >"$work/saved-elsewhere.cpp"
touch -d '2 days ago' "$work/saved-elsewhere.cpp"
cp -p "$work/saved-elsewhere.cpp" "$proj/hello.cpp"
expect "file copied with an older time" three "$(run_line)"

# The build run by hand, then the suite.
program four >"$proj/hello.cpp"
cmake --build "$proj/build/release" >/dev/null
expect "built by hand" four "$(run_line)"

# An installed program replaced by hand.
printf '#!/bin/sh\necho stale\n' >"$proj/build/install/bin/hello"
expect "installed file replaced" four "$(run_line)"

# Both the built and the installed program deleted.
rm -f "$proj/build/release/bin/hello" "$proj/build/install/bin/hello"
expect "built and installed program deleted" four "$(run_line)"

# A file replaced by another of the same size and time (a copy from a backup that keeps its
# time): only its status-change time tells.
program nine >"$proj/hello.cpp"
expect "edited again" nine "$(run_line)"
program mine >"$work/same-size.cpp"
touch -r "$proj/hello.cpp" "$work/same-size.cpp"
cp -p "$work/same-size.cpp" "$proj/hello.cpp"
expect "file replaced keeping its size and time" mine "$(run_line)"

# A folder with a CMake file added, then removed: the build is configured again each time.
mkdir "$proj/extra"
printf 'target_compile_definitions(hello PRIVATE WORDS="extra")\n' >"$proj/extra/CMakeLists.txt"
expect "CMake file added in a new folder" extra "$(run_line)"
rm -r "$proj/extra"
expect "CMake file removed with its folder" mine "$(run_line)"

# A file copied in place with an older time while a build runs: the next run builds it.
rm -f "$work/gate" "$work/held"
program ten >"$proj/hello.cpp"
(cd "$proj" && ./suite run hello >"$work/d.out" 2>&1) &
d=$!
wait_until "the run to hold its build" test -f "$work/held"
program old >"$work/older.cpp"
touch -d '2 days ago' "$work/older.cpp"
cp -p "$work/older.cpp" "$proj/hello.cpp"
touch "$work/gate"
wait "$d" || fail "run held while a file was copied failed: $(cat "$work/d.out")"
expect "run held while a file was copied" ten "$(tail -n 1 "$work/d.out")"
expect "file copied with an older time during a build" old "$(run_line)"

# A build folder left by an earlier version of this script, which kept the path, size and time
# of every file in .suite-tree: a file copied with an older time since is built too.
(cd "$proj" && find . \( -path ./build -o -path ./.git \) -prune -o -type f -printf '%p\t%s\t%T@\n' |
    LC_ALL=C sort) >"$proj/build/release/.suite-tree"
rm -f "$proj/build/release/.suite-scan"
program elder >"$work/elder.cpp"
touch -d '3 days ago' "$work/elder.cpp"
cp -p "$work/elder.cpp" "$proj/hello.cpp"
expect "file copied with an older time after an earlier version's build" elder "$(run_line)"

# Two runs at once with an edit between them: the second waits for the first, builds the edit
# and starts it; every later run starts it too.
rm -f "$work/gate" "$work/held"
program five >"$proj/hello.cpp"
(cd "$proj" && ./suite run hello >"$work/a.out" 2>&1) &
a=$!
wait_until "the first run to hold its build" test -f "$work/held"
program six >"$proj/hello.cpp"
(cd "$proj" && ./suite run hello >"$work/b.out" 2>&1) &
b=$!
second_run_waits_or_builds() {
    grep -q -e "waiting for it to end" -e "Building" "$work/b.out" || ! kill -0 "$b" 2>/dev/null
}
wait_until "the second run to wait for the first" second_run_waits_or_builds
grep -q "waiting for it to end" "$work/b.out" || fail "the second run did not wait for the first"
touch "$work/gate"
wait "$a" || fail "first of two runs failed: $(cat "$work/a.out")"
wait "$b" || fail "second of two runs failed: $(cat "$work/b.out")"
expect "first of two runs" five "$(tail -n 1 "$work/a.out")"
expect "second of two runs" six "$(tail -n 1 "$work/b.out")"
expect "run after two runs" six "$(run_line)"

# A run while the tests run: the two build in folders of their own, so the run neither waits
# for the tests nor is held by them.
rm -f "$work/test-gate" "$work/testing"
(cd "$proj" && ./suite test >"$work/t.out" 2>&1) &
t=$!
tests_run_or_end() { test -f "$work/testing" || ! kill -0 "$t" 2>/dev/null; }
wait_until "the tests to run" tests_run_or_end
[ -f "$work/testing" ] || fail "the tests did not run: $(cat "$work/t.out")"
program seven >"$proj/hello.cpp"
(cd "$proj" && ./suite run hello >"$work/c.out" 2>&1) &
c=$!
run_waits_or_ends() { grep -q "waiting for it to end" "$work/c.out" || ! kill -0 "$c" 2>/dev/null; }
wait_until "the run to end or wait" run_waits_or_ends
grep -q "waiting for it to end" "$work/c.out" && fail "the run waited for the tests"
touch "$work/test-gate"
wait "$c" || fail "run while tests run failed: $(cat "$work/c.out")"
wait "$t" || fail "tests held by the test's gate failed: $(cat "$work/t.out")"
expect "run while tests run" seven "$(tail -n 1 "$work/c.out")"

[ "$failures" -eq 0 ] || { echo "$failures case(s) failed"; exit 1; }
echo "all cases passed"
