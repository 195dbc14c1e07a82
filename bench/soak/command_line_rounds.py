#!/usr/bin/env python3
"""Rounds of the command line: `glanzer --screen -o x.png`, one process after the other, on the
soak's X server. Prints every 100 rounds the mean peak resident memory of those processes and
the X server's open descriptors; at the end, the growth of both after round 100 (goal: under
5 %, and as many descriptors), and what is left: files in the output and temporary folders
besides x.png, glanzer processes still alive (goal: none).
Usage: command_line_rounds.py GLANZER FOLDER X_SERVER_PID [ROUNDS]"""
import os
import shutil
import subprocess
import sys
import time


def descriptors(pid):
    return len(os.listdir(f"/proc/{pid}/fd"))


def alive(marker, program):
    """PIDs of processes running `program` whose environment holds `marker`, zombies aside."""
    found = []
    for pid in filter(str.isdigit, os.listdir("/proc")):
        try:
            if os.readlink(f"/proc/{pid}/exe") != program:
                continue
            with open(f"/proc/{pid}/environ", "rb") as f:
                if marker not in f.read().split(b"\0"):
                    continue
            with open(f"/proc/{pid}/stat") as f:
                if f.read().rsplit(")", 1)[1].split()[0] != "Z":
                    found.append(int(pid))
        except OSError:
            continue
    return found


def main():
    glanzer, folder, server = os.path.abspath(sys.argv[1]), sys.argv[2], int(sys.argv[3])
    rounds = int(sys.argv[4]) if len(sys.argv) > 4 else 1000
    out, tmp, config = (os.path.join(folder, name) for name in ("out", "tmp", "config"))
    for path in (out, tmp, config):
        os.makedirs(path, exist_ok=True)
    env = dict(os.environ, TMPDIR=tmp, XDG_CONFIG_HOME=config)
    marker = f"XDG_CONFIG_HOME={config}".encode()
    program = os.path.realpath(glanzer)

    peaks, window = [], []
    server_after_first = server_at_100 = 0
    started = time.monotonic()
    for round_ in range(1, rounds + 1):
        with open(os.path.join(folder, "stderr"), "w+b") as err:
            proc = subprocess.Popen([glanzer, "--screen", "-o", "x.png"], cwd=out, env=env,
                                    stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=err)
            _, status, usage = os.wait4(proc.pid, 0)
            proc.returncode = os.waitstatus_to_exitcode(status)
            if proc.returncode != 0:
                err.seek(0)
                print(f"round {round_}: exit {proc.returncode}: {err.read().decode(errors='replace')}")
                return 1
        window.append(usage.ru_maxrss / 1024)
        if round_ == 1:
            server_after_first = descriptors(server)
        if round_ % 100 == 0:
            peaks.append(sum(window) / len(window))
            window = []
            now = descriptors(server)
            if round_ == 100:
                server_at_100 = now
            print(f"round {round_:4d}: peak resident {peaks[-1]:6.1f} MB a process, X server descriptors {now},"
                  f" {(time.monotonic() - started) * 10:.0f} ms a round")
            started = time.monotonic()
            sys.stdout.flush()

    left = [name for name in os.listdir(out) if name != "x.png"] + os.listdir(tmp)
    processes = alive(marker, program)
    if len(peaks) >= 2:
        print(f"peak resident memory a process, rounds 1-100: {peaks[0]:.1f} MB, last 100: {peaks[-1]:.1f} MB,"
              f" growth after round 100 {(peaks[-1] / peaks[1] - 1) * 100:+.1f} % (goal < 5 %)")
    print(f"X server descriptors after round 1: {server_after_first}, round 100: {server_at_100},"
          f" at the end: {descriptors(server)} (goal: as many)")
    print(f"files left: {len(left)} {' '.join(left)}; glanzer processes alive: {len(processes)} (goal: none)")
    shutil.rmtree(folder, ignore_errors=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
