#!/usr/bin/env python3
"""Runs CTest tests over and over to find the failures that come now and then.

    tests/harness/repeat_runs.py [--build DIR] [--logs DIR] CTEST_REGEX RUNS PARALLEL

Runs each test that CTEST_REGEX selects (as `ctest -R` selects) RUNS times, PARALLEL runs at
a time, on one virtual X display of its own; inside `./dev shell`, e.g.

    ./dev shell nice -n 19 tests/harness/repeat_runs.py '^gloam_froxels\\.' 100 4

Each run is the test's own command, environment, working directory and (scaled) time-out as
ctest reads them, started directly so that its exit status is exact: a run that ends by a
signal (or by a sanitizer's report) is a crash, one that exceeds its time-out a time-out, any
other non-zero status a failure. Runs go round the tests (run 1 of every test, then run 2, ...)
so that a run cut short has covered every test about as often. The output of every run that
did not pass is kept in the logs directory (default: repeat-runs/ in the build directory),
with results.tsv, one line per finished run; the table printed last gives per test the runs,
passes, failures, crashes, time-outs and the mean and longest duration of a run. Ctrl-C stops
starting runs, ends the ones under way (counted as nothing) and prints the table so far.

Exit status: 0 when every run passed, 1 when one did not, 2 for bad arguments.
"""

import argparse
import collections
import json
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import threading
import time

# A sanitizer that finds an error ends the program with status 1 by default (the sanitizer
# build makes undefined behaviour do the same): such a run is a crash, not a failed check.
SANITIZER_MARKS = ("ERROR: AddressSanitizer", "ERROR: LeakSanitizer", "runtime error:",
                   "ERROR: UndefinedBehaviorSanitizer")


def positive_int(text):
    try:
        value = int(text)
    except ValueError:
        raise argparse.ArgumentTypeError(f"expected a whole number, found '{text}'")
    if value < 1:
        raise argparse.ArgumentTypeError(f"expected a number of at least 1, found {value}")
    return value


def selected_tests(build, regex):
    """The tests ctest would run for `-R regex`, each as (name, command, env, cwd, timeout s)."""
    result = subprocess.run(["ctest", "--test-dir", build, "--show-only=json-v1", "-R", regex],
                            capture_output=True, text=True)
    if result.returncode != 0:
        sys.exit(f"repeat_runs: ctest could not list the tests of {build}:\n{result.stderr}")
    tests = []
    for test in json.loads(result.stdout)["tests"]:
        props = {p["name"]: p["value"] for p in test.get("properties", [])}
        if "command" not in test:
            sys.exit(f"repeat_runs: test {test['name']} has no executable; build {build} first")
        env = dict(item.split("=", 1) for item in props.get("ENVIRONMENT", []))
        tests.append((test["name"], test["command"], env, props.get("WORKING_DIRECTORY", build),
                      float(props.get("TIMEOUT", 1500))))
    return tests


def start_display():
    """Starts Xvfb as ./dev test does (see tools/devroot/inside for -noreset); returns its process
    and display name."""
    read_fd, write_fd = os.pipe()
    xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(write_fd), "-screen", "0", "1920x1080x24",
                             "-nolisten", "tcp", "-noreset", "+extension", "GLX"],
                            pass_fds=(write_fd,), stderr=subprocess.DEVNULL)
    os.close(write_fd)
    with os.fdopen(read_fd) as pipe:
        number = pipe.readline().strip()
    if not number:
        xvfb.kill()
        sys.exit("repeat_runs: Xvfb gave no display")
    return xvfb, ":" + number


class Runs:
    """The outcomes so far, shared by the worker threads."""

    def __init__(self, names, logs):
        self.lock = threading.Lock()
        self.counts = {n: collections.Counter() for n in names}
        self.seconds = {n: [] for n in names}
        self.logs = logs
        self.tsv = open(os.path.join(logs, "results.tsv"), "w", buffering=1)
        self.tsv.write("test\trun\toutcome\tstatus\tseconds\n")

    def record(self, name, run, outcome, status, seconds, output):
        with self.lock:
            self.counts[name][outcome] += 1
            self.seconds[name].append(seconds)
            self.tsv.write(f"{name}\t{run}\t{outcome}\t{status}\t{seconds:.1f}\n")
            if outcome != "passed":
                path = os.path.join(self.logs, f"{name}.{run}.{outcome}.log")
                with open(path, "w") as log:
                    log.write(f"# exit status {status}, {seconds:.1f} s\n")
                    log.write(output)
                print(f"repeat_runs: {name} run {run}: {outcome} ({status}), output in {path}",
                      file=sys.stderr, flush=True)

    def table(self):
        lines = ["| test | runs | passed | failed | crashed | timed out | mean s | max s |",
                 "|---|---|---|---|---|---|---|---|"]
        for name, c in self.counts.items():
            s = self.seconds[name]
            mean = f"{sum(s) / len(s):.1f}" if s else "-"
            longest = f"{max(s):.1f}" if s else "-"
            lines.append(f"| {name} | {sum(c.values())} | {c['passed']} | {c['failed']} "
                         f"| {c['crashed']} | {c['timed out']} | {mean} | {longest} |")
        return "\n".join(lines)

    def all_passed(self):
        return all(sum(c.values()) == c["passed"] for c in self.counts.values())


def run_once(test, display, stopping):
    """One run of `test`: (outcome, status, seconds, output), or None when stopped."""
    name, command, extra_env, cwd, timeout = test
    env = dict(os.environ, DISPLAY=display, QT_QPA_PLATFORM="xcb",
               LIBGL_ALWAYS_SOFTWARE=os.environ.get("LIBGL_ALWAYS_SOFTWARE", "1"), **extra_env)
    started = time.monotonic()
    with tempfile.TemporaryFile(mode="w+") as out:
        # A session of its own, so that a time-out ends the test's children as well.
        proc = subprocess.Popen(command, cwd=cwd, env=env, stdout=out, stderr=subprocess.STDOUT,
                                stdin=subprocess.DEVNULL, start_new_session=True)
        timed_out = False
        while proc.poll() is None:
            if stopping.is_set() or time.monotonic() - started > timeout:
                timed_out = not stopping.is_set()
                os.killpg(proc.pid, signal.SIGKILL)
                proc.wait()
                break
            time.sleep(0.2)
        seconds = time.monotonic() - started
        if stopping.is_set() and not timed_out and proc.returncode != 0:
            return None
        out.seek(0)
        output = out.read()
    status = proc.returncode
    if timed_out:
        return "timed out", f"killed after {timeout:.0f} s", seconds, output
    if status < 0:
        return "crashed", signal.Signals(-status).name, seconds, output
    if status == 0:
        return "passed", 0, seconds, output
    if any(mark in output for mark in SANITIZER_MARKS):
        return "crashed", f"{status}, sanitizer report", seconds, output
    return "failed", status, seconds, output


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("regex", metavar="CTEST_REGEX")
    parser.add_argument("runs", metavar="RUNS", type=positive_int)
    parser.add_argument("parallel", metavar="PARALLEL", type=positive_int)
    parser.add_argument("--build", default=os.environ.get("DEV_BUILD", "build"),
                        help="the build directory (default: the one ./dev shell names, else build)")
    parser.add_argument("--logs", help="where the outputs of runs that did not pass go")
    args = parser.parse_args()

    build = os.path.abspath(args.build)
    tests = selected_tests(build, args.regex)
    if not tests:
        sys.exit(f"repeat_runs: no test of {build} matches '{args.regex}'")
    logs = os.path.abspath(args.logs or os.path.join(build, "repeat-runs"))
    shutil.rmtree(logs, ignore_errors=True)
    os.makedirs(logs)

    runs = Runs([t[0] for t in tests], logs)
    queue = collections.deque((run, test) for run in range(1, args.runs + 1) for test in tests)
    queue_lock = threading.Lock()
    stopping = threading.Event()
    xvfb, display = start_display()
    print(f"repeat_runs: {len(tests)} tests, {args.runs} runs each, {args.parallel} at a time, "
          f"on {display}; load average {os.getloadavg()[0]:.1f}", file=sys.stderr, flush=True)

    def worker():
        while not stopping.is_set():
            with queue_lock:
                if not queue:
                    return
                run, test = queue.popleft()
            result = run_once(test, display, stopping)
            if result is not None:
                runs.record(test[0], run, *result)

    workers = [threading.Thread(target=worker) for _ in range(args.parallel)]
    for w in workers:
        w.start()
    try:
        while any(w.is_alive() for w in workers):
            time.sleep(0.5)
    except KeyboardInterrupt:
        stopping.set()
        print("repeat_runs: stopped; the runs under way are not counted", file=sys.stderr)
        for w in workers:
            w.join()
    finally:
        xvfb.terminate()
        xvfb.wait()
    print(runs.table())
    print(f"\nload average at the end {os.getloadavg()[0]:.1f}; logs in {logs}")
    return 0 if runs.all_passed() else 1


if __name__ == "__main__":
    sys.exit(main())
