#!/usr/bin/env python3
"""Whole processes side by side: bounzer-xm render against xmp -o and openmpt123 --render.

Each tool renders each module to a 16-bit stereo WAV at 44100 Hz, one pass of the song as the tool sees it
(openmpt123: subsong 0), into a folder in memory (/dev/shm where there is one) so that the disk does not
set the pace. The runs are interleaved (round after round of every tool on every file) so that a machine
whose load changes treats them alike. For each run: the time from spawning the process to its exit (wall),
the CPU time it used (user + system, from the kernel's account of the child) and its peak resident memory.
The table shows the medians of wall and CPU and the largest peak; the ratios are xmp's median over
bounzer-xm's.

Then the memory of bounzer-xm render alone for 10 seconds and for 10 minutes of the same song.

usage: compare.py BOUNZER_XM EMBEDDED.xm FILE.xm... [--rounds N] [--before OLD_BOUNZER_XM]
  EMBEDDED.xm is the game's module as a file (src/data/module.xm) for the other tools; bounzer-xm renders
  it as --embedded. --before adds an older bounzer-xm to the table, for before-and-after figures.
"""
import argparse
import os
import shutil
import statistics
import subprocess
import tempfile
import time

RATE = 44100


def run(argv, cwd):
    """Runs argv to its end; returns (wall seconds, CPU seconds, peak resident KiB).

    The kernel counts a process's peak memory from the fork, when it is still a copy of its parent, so the
    tool is started through GNU time, a small program, rather than straight from this script; time's own
    few hundred KiB are in every figure alike. The CPU time comes from the kernel's account of time and its
    child together, to the microsecond."""
    peak_file = os.path.join(cwd, "peak.txt")
    start = time.perf_counter()
    process = subprocess.Popen(["/usr/bin/time", "-f", "%M", "-o", peak_file] + argv, cwd=cwd,
                               stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    _, status, usage = os.wait4(process.pid, 0)
    wall = time.perf_counter() - start
    process.returncode = os.waitstatus_to_exitcode(status)
    error = process.stderr.read().decode(errors="replace").strip()
    process.stderr.close()
    if process.returncode != 0:
        raise SystemExit(f"{' '.join(argv)}: exit status {process.returncode}: {error}")
    with open(peak_file) as f:
        peak = int(f.read().split()[-1])
    os.remove(peak_file)
    return wall, usage.ru_utime + usage.ru_stime, peak


def wav_seconds(path):
    return max(0, os.path.getsize(path) - 44) / 4 / RATE


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("tool")
    parser.add_argument("embedded")
    parser.add_argument("files", nargs="+")
    parser.add_argument("--rounds", type=int, default=7)
    parser.add_argument("--before")
    args = parser.parse_args()

    shm = "/dev/shm" if os.path.isdir("/dev/shm") and os.access("/dev/shm", os.W_OK) else None
    work = tempfile.mkdtemp(prefix="bounzer-xm-bench-", dir=shm)
    try:
        modules = [("embedded", args.embedded)] + [(os.path.basename(f)[:-3], f) for f in args.files]
        for name, path in modules:
            shutil.copy(path, os.path.join(work, name + ".xm"))

        def ours(binary):
            return lambda name: [binary, "render", "--embedded" if name == "embedded" else name + ".xm",
                                 name + ".ours.wav"], lambda name: name + ".ours.wav"

        tools = [("bounzer-xm render", *ours(os.path.abspath(args.tool)))]
        if args.before:
            tools.append(("bounzer-xm before", *ours(os.path.abspath(args.before))))
        tools += [
            ("xmp -o", lambda name: ["xmp", "--norc", "-q", "-o", name + ".xmp.wav", name + ".xm"],
             lambda name: name + ".xmp.wav"),
            ("openmpt123 --render", lambda name: ["openmpt123", "-q", "--render", "--samplerate", str(RATE),
                                                 "--no-float", "--subsong", "0", "--force", name + ".xm"],
             lambda name: name + ".xm.wav"),
        ]

        results = {(name, tool[0]): [] for name, _ in modules for tool in tools}
        seconds = {}
        for round_index in range(args.rounds):
            for name, _ in modules:
                # Each round starts with another tool, so none always runs right after another's file writes.
                order = tools[round_index % len(tools):] + tools[:round_index % len(tools)]
                for label, command, output in order:
                    results[(name, label)].append(run(command(name), work))
                    seconds[(name, label)] = wav_seconds(os.path.join(work, output(name)))
                    os.remove(os.path.join(work, output(name)))

        load = os.getloadavg()
        print(f"Whole processes, {args.rounds} interleaved rounds, medians; load average "
              f"{load[0]:.1f} {load[1]:.1f} {load[2]:.1f} on {os.cpu_count()} cores; output to {work}")
        header = f"{'module':<10} {'tool':<20} {'music s':>8} {'wall s':>8} {'CPU s':>8} {'peak MiB':>9}" \
                 f" {'xmp/it wall':>12} {'xmp/it CPU':>11}"
        print(header)
        print("-" * len(header))
        verdicts = []
        for name, _ in modules:
            medians = {}
            for label, _, _ in tools:
                runs = results[(name, label)]
                medians[label] = (statistics.median(r[0] for r in runs), statistics.median(r[1] for r in runs),
                                  max(r[2] for r in runs))
            xmp_wall, xmp_cpu, _ = medians["xmp -o"]
            for label, _, _ in tools:
                wall, cpu, peak = medians[label]
                print(f"{name:<10} {label:<20} {seconds[(name, label)]:8.1f} {wall:8.3f} {cpu:8.3f} {peak / 1024:9.1f}"
                      f" {xmp_wall / wall:12.2f} {xmp_cpu / cpu:11.2f}")
            wall, cpu, _ = medians["bounzer-xm render"]
            verdicts.append((name, xmp_wall / wall, xmp_cpu / cpu))
        print()
        for name, wall_ratio, cpu_ratio in verdicts:
            met = "met" if wall_ratio >= 2 and cpu_ratio >= 2 else "NOT MET"
            print(f"goal, at least 2x as fast as xmp -o: {name}: wall {wall_ratio:.2f}x, CPU {cpu_ratio:.2f}x: {met}")

        # Peak memory against the song's length: 10 s and 10 min of the same songs.
        tool = os.path.abspath(args.tool)
        for name, _ in modules:
            source = "--embedded" if name == "embedded" else name + ".xm"
            peaks = []
            for length in ("10", "600"):
                peak = max(run([tool, "render", source, "long.wav", "--seconds", length], work)[2] for _ in range(3))
                os.remove(os.path.join(work, "long.wav"))
                peaks.append(peak / 1024)
            flat = "met" if peaks[1] - peaks[0] < 2 else "NOT MET"
            print(f"goal, peak memory independent of length: {name}: 10 s {peaks[0]:.1f} MiB, 10 min {peaks[1]:.1f} "
                  f"MiB: {flat}")
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
