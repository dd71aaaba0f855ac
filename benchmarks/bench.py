"""Times the programs on large generated inputs against `cat` of the same
input. Started by benchmarks/run.sh, which builds the release binaries
first; see there for the options.

For each case, at the full size and at a tenth: the inputs are generated (or
kept from an earlier run of the same generator), the program runs once as a
warm-up and its output is compared with the expected bytes, one more run
takes its peak resident set size, and then the program and its floor run
RUNS times each at both sizes, round by round, so that a change in the
machine's load falls on all four series alike. Medians are reported. Each
run is a fresh process in its own session, so no terminal is touched.
"""

import argparse
import json
import os
import platform
import resource
import shutil
import signal
import statistics
import subprocess
import sys
import threading
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import generate  # noqa: E402

# A case NAME-lf runs program NAME on the input of case NAME with LF line
# ends; tovriga-area runs tovriga on the drawing of one real area,
# tovriga-plots runs tovriga --plots on the drawing of case tovriga,
# area-image draws the image of an area of 1,000 graves, and
# gravesite-again runs gravesite over the site it made, nothing changed.
CASES = ("talven", "peldra2", "tovriga", "mapview", "talven-lf", "peldra2-lf",
         "tovriga-lf", "tovriga-area", "tovriga-plots", "gravesite",
         "gravesite-again", "area-image", "gravesite-memory",
         "gravesite-one-grave", "gravesite-pictures", "gravesite-pictures-again")


class RunFailed(Exception):
    pass


def run_once(argv, folder, stdin_path, stdout_path, timeout):
    """Runs `argv` in `folder`; gives (wall seconds, CPU seconds, status)."""
    with open(stdin_path, "rb") as stdin, open(stdout_path, "wb") as stdout:
        start = time.perf_counter()
        child = subprocess.Popen(argv, cwd=folder, stdin=stdin, stdout=stdout,
                                 stderr=subprocess.STDOUT,
                                 start_new_session=True)
        # The child leads its own process group; the timer ends that group.
        timer = threading.Timer(timeout, os.killpg,
                                (child.pid, signal.SIGKILL))
        timer.start()
        try:
            _, wait_status, usage = os.wait4(child.pid, 0)
        finally:
            timer.cancel()
        seconds = time.perf_counter() - start
    child.returncode = status = os.waitstatus_to_exitcode(wait_status)
    if status == -signal.SIGKILL and seconds >= timeout:
        raise RunFailed(f"no end after {timeout:.0f} s")
    return seconds, usage.ru_utime + usage.ru_stime, status


# A child of this Python process inherits its peak RSS (Linux keeps the
# high-water mark across fork and exec), so the program's own peak is taken
# from GNU time, whose fresh fork starts small. Without it, a small Python
# launcher stands in, and its own start-up size is a floor of what is shown.
TIME = "/usr/bin/time"
LAUNCHER = """import os, resource, sys
pid = os.fork()
if pid == 0:
    os.execv(sys.argv[1], sys.argv[1:])
_, status = os.waitpid(pid, 0)
with open("rss", "w") as rss:
    print(resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss, file=rss)
sys.exit(os.waitstatus_to_exitcode(status))
"""


def peak_rss(argv, folder, stdin_path, stdout_path, timeout):
    """The peak resident set size in bytes of one run of `argv`."""
    rss_path = os.path.join(folder, "rss")
    if os.access(TIME, os.X_OK):
        wrapped = [TIME, "-f", "%M", "-o", rss_path] + argv
    else:
        wrapped = [sys.executable, "-c", LAUNCHER] + argv
    _, _, status = run_once(wrapped, folder, stdin_path, stdout_path,
                            timeout)
    if status != 0:
        raise RunFailed(f"exit status {status} in the memory run")
    with open(rss_path) as rss:
        return int(rss.read().split()[-1]) * 1024


def remove_file(path):
    """Removes what an earlier run wrote at `path`, before a timed run: the
    program and `cat` each write a new file, and neither time holds the
    freeing of the old one's pages and blocks, nor the flush that the file
    system starts on closing a file that was emptied by opening it."""
    if os.path.isdir(path):
        shutil.rmtree(path)  # gravesite's site, or its copy
        return
    try:
        os.remove(path)
    except FileNotFoundError:
        pass


class Case:
    def __init__(self, name, program, folder, scale):
        self.name = name
        self.program = program
        self.folder = folder
        self.scale = scale
        self.info = generate.generate(name, scale, folder)
        # What `cat` copies: the input as often as the program reads it,
        # or the several inputs of a program that takes file operands.
        self.inputs = self.info.get("inputs") or (
            [self.info["input"]] * self.info["reads"])
        self.argv = [program] + self.info.get("args", [])
        # A part of the program's work timed on its own beside it: a tool of
        # the benchmarks' build doing the same library call alone.
        apart = self.info.get("apart")
        self.apart = apart and [os.path.join(
            os.path.dirname(os.path.dirname(program)), "benchmarks",
            apart[0])] + apart[1:]
        self.stdin = os.path.join(folder, self.info.get("stdin", os.devnull))
        self.stdout = os.path.join(folder, "stdout.txt")

    def input_bytes(self):
        return sum(os.path.getsize(os.path.join(self.folder, name))
                   for name in dict.fromkeys(self.inputs))

    def run_program(self, timeout):
        """(wall seconds, CPU seconds) of one run."""
        if not self.info.get("keep_output"):
            remove_file(os.path.join(self.folder, self.info["output"]))
        seconds, cpu, status = run_once(self.argv, self.folder,
                                        self.stdin, self.stdout, timeout)
        if status != 0:
            raise RunFailed(f"exit status {status}; it wrote: "
                            + self.console_tail())
        return seconds, cpu

    def peak_rss(self, timeout):
        return peak_rss(self.argv, self.folder, self.stdin, self.stdout,
                        timeout)

    def run_floor(self, timeout):
        # gravesite's floor is copying the finished site with cp -r, which
        # writes no standard output.
        argv = self.info.get("floor") or ["cat"] + self.inputs
        copy = os.path.join(self.folder, "copy")
        remove_file(copy)
        seconds, _, status = run_once(
            argv, self.folder, os.devnull,
            os.devnull if "floor" in self.info else copy, timeout)
        if status != 0:
            raise RunFailed(f"{argv[0]} failed with status {status}")
        return seconds

    def console_tail(self):
        with open(self.stdout, "rb") as console:
            data = console.read()[-300:]
        return data.decode("latin-1").replace("\r", "").strip() or "(nothing)"

    def check_output(self):
        """None when the output file holds the expected bytes, else a short
        description of the first difference."""
        if "pages" in self.info:
            return self.check_site()
        if "png" in self.info:
            return self.check_png()
        if "expected_lines" in self.info:
            return self.check_line_count()
        if "expected" not in self.info:
            return self.check_page()
        try:
            with open(os.path.join(self.folder, self.info["output"]),
                      "rb") as out:
                got = out.read().split(b"\r\n")
        except OSError as error:
            return f"no output file: {error.strerror}"
        with open(os.path.join(self.folder, self.info["expected"]),
                  "rb") as want:
            expected = want.read().split(b"\r\n")
        if got == expected:
            return None
        for number, (a, b) in enumerate(zip(got, expected), 1):
            if a != b:
                return f"line {number}: got {a!r}, want {b!r}"
        return f"{len(got) - 1} lines, want {len(expected) - 1}"


    def check_line_count(self):
        """For tovriga --plots: as many map lines as grave labels."""
        try:
            with open(os.path.join(self.folder, self.info["output"]),
                      "rb") as out:
                lines = out.read().count(b"\r\n")
        except OSError as error:
            return f"no output file: {error.strerror}"
        want = self.info["expected_lines"]
        return None if lines == want else f"{lines} lines, want {want}"

    def check_png(self):
        """For area-image: a PNG image of the width asked for."""
        with open(os.path.join(self.folder, self.info["output"]), "rb") as f:
            head = f.read(24)
        width = int(self.info["args"][1])
        if head[:8] != b"\x89PNG\r\n\x1a\n" or \
                int.from_bytes(head[16:20], "big") != width:
            return f"no PNG image {width} pixels wide"
        return None

    def yardstick(self, runs, timeout):
        """The median wall time of the yardstick's command, when the case
        has one."""
        times = [run_once(self.info["yardstick"], self.folder, os.devnull,
                          os.devnull, timeout)[0] for _ in range(runs)]
        return statistics.median(times)

    def check_site(self):
        """For gravesite: every page and picture is in the site."""
        site = os.path.join(self.folder,
                            self.info.get("site", self.info["output"]))
        pages = pictures = 0
        for _, _, names in os.walk(site):
            pages += sum(n.endswith((".htm", ".html")) for n in names)
            pictures += sum(n.endswith(".jpg") for n in names)
        if (pages, pictures) != (self.info["pages"], self.info["pictures"]):
            return (f"{pages} pages and {pictures} pictures, want "
                    f"{self.info['pages']} and {self.info['pictures']}")
        return None

    def check_page(self):
        """For mapview: the page holds every area line of the map, in order,
        and ends as a page ends."""
        with open(os.path.join(self.folder, self.info["output"]), "rb") as f:
            page = f.read()
        with open(os.path.join(self.folder, self.inputs[0]), "rb") as f:
            lines = f.read().replace(b"\r\n", b"\n")
        start = page.find(b'<map name="areas" id="areas"')
        end = page.find(b"</map>", start)
        if start < 0 or end < 0 or not page.endswith(b"</html>\n"):
            return "no whole page"
        got = page[start:end].split(b"\n", 1)[1]
        if got != lines:
            return "the map lines in the page differ from the map"
        return None


def measure(cases, runs, timeout, log):
    """Warm-up, check and peak RSS of each case, then `runs` rounds in which
    each case and its floor run once; gives one result per case."""
    results = []
    for case in cases:
        log(f"  {case.name} at {case.scale:g}: warm-up and check")
        case.run_program(timeout)
        case.run_floor(timeout)
        results.append({"wrong": case.check_output(),
                        "rss": case.peak_rss(timeout),
                        "times": [], "cpus": [], "floors": [], "aparts": []})
    for number in range(runs):
        log(f"  {cases[0].name}: round {number + 1} of {runs}")
        for case, result in zip(cases, results):
            seconds, cpu = case.run_program(timeout)
            result["times"].append(seconds)
            result["cpus"].append(cpu)
            result["floors"].append(case.run_floor(timeout))
            if case.apart:
                result["aparts"].append(run_once(
                    case.apart, case.folder, os.devnull, os.devnull,
                    timeout)[:2])
    for result in results:
        result["time"] = statistics.median(result["times"])
        result["cpu"] = statistics.median(result["cpus"])
        result["floor"] = statistics.median(result["floors"])
        if result["aparts"]:
            # The program less the part, run by run, beside each other in
            # time, in wall and in CPU time.
            result["apart"] = statistics.median(a for a, _ in result["aparts"])
            result["rest"] = statistics.median(
                t - a for t, (a, _) in zip(result["times"], result["aparts"]))
            result["cpu rest"] = statistics.median(
                c - a for c, (_, a) in zip(result["cpus"], result["aparts"]))
    return results


def mib(size):
    return f"{size / (1 << 20):.1f} MiB"


def ms(seconds):
    if seconds < 0.1:
        return f"{seconds * 1000:.1f} ms"
    return f"{seconds * 1000:.0f} ms" if seconds < 10 else f"{seconds:.1f} s"


def table(rows):
    widths = [max(len(row[i]) for row in rows) for i in range(len(rows[0]))]
    lines = []
    for number, row in enumerate(rows):
        lines.append("| " + " | ".join(
            cell.ljust(width) if i == 0 else cell.rjust(width)
            for i, (cell, width) in enumerate(zip(row, widths))) + " |")
        if number == 0:
            lines.append("|" + "|".join(
                "-" * (width + 1) + (":" if i else "-")
                for i, width in enumerate(widths)) + "|")
    return "\n".join(lines)


def machine():
    model = "unknown CPU"
    try:
        with open("/proc/cpuinfo") as cpuinfo:
            for line in cpuinfo:
                if line.startswith("model name"):
                    model = line.split(":", 1)[1].strip()
                    break
    except OSError:
        pass
    return f"{os.cpu_count()} CPUs ({model}), {platform.platform()}"


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--bin", required=True, help="the release build")
    parser.add_argument("--scratch", required=True)
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--quick", action="store_true",
                        help="a tenth of the sizes: full is 1/10, tenth 1/100")
    parser.add_argument("--timeout", type=float, default=300,
                        help="seconds one program run may take")
    parser.add_argument("--micro", help="the micro-benchmark binary to run")
    parser.add_argument("--micro-time", default="0.1",
                        help="--benchmark_min_time of each micro-benchmark")
    parser.add_argument("--cases", default=",".join(CASES))
    args = parser.parse_args()
    if args.runs < 1:
        parser.error("--runs must be at least 1")

    def log(text):
        print(text, file=sys.stderr, flush=True)

    full_scale = 0.1 if args.quick else 1.0
    rows = [["case", "input", "time", "floor", "ratio", "tenth",
             "full/tenth", "cpu", "cpu full/tenth", "peak RSS", "RSS 1/10"]]
    notes = []
    record = {"machine": machine(), "runs": args.runs, "quick": args.quick,
              "cases": {}}
    for name in args.cases.split(","):
        program_name = ("area-image" if name == "area-image"
                        else name.split("-")[0])
        program = os.path.join(os.path.abspath(args.bin), program_name,
                               program_name)
        try:
            cases = [Case(name, program,
                          os.path.join(args.scratch, f"{name}-{scale:g}"),
                          scale)
                     for scale in (full_scale, full_scale / 10)]
            full, tenth = measure(cases, args.runs, args.timeout, log)
        except (RunFailed, OSError) as error:
            rows.append([name, "", "failed"] + [""] * (len(rows[0]) - 3))
            notes.append(f"{name}: {error}")
            continue
        record["cases"][name] = {"full": full, "tenth": tenth,
                                 "input_bytes": cases[0].input_bytes()}
        rows.append([
            name, mib(cases[0].input_bytes()), ms(full["time"]),
            ms(full["floor"]), f"{full['time'] / full['floor']:.1f}",
            ms(tenth["time"]), f"{full['time'] / tenth['time']:.1f}",
            ms(full["cpu"]), f"{full['cpu'] / max(tenth['cpu'], 1e-3):.1f}",
            mib(full["rss"]), mib(tenth["rss"])])
        for label, result in (("full", full), ("tenth", tenth)):
            if "apart" in result:
                notes.append(
                    f"{name} ({label}): {' '.join(cases[0].info['apart'])} "
                    f"alone {ms(result['apart'])}; {name} less that "
                    f"{ms(result['rest'])}, {result['rest'] / result['floor']:.1f} "
                    f"times the floor (in CPU time "
                    f"{ms(result['cpu rest'])}, "
                    f"{result['cpu rest'] / result['floor']:.1f} times)")
            if result["wrong"]:
                notes.append(f"{name} ({label}): OUTPUT DIFFERS: "
                             f"{result['wrong']}")
        if "yardstick" in cases[0].info:
            try:
                slow = cases[0].yardstick(args.runs, args.timeout)
            except OSError as error:
                notes.append(f"{name}: the yardstick did not run: {error}")
            else:
                entities = [case.info["entities"] for case in cases]
                per = ((full["time"] - tenth["time"])
                       / (entities[0] - entities[1]))
                notes.append(
                    f"{name}: ezdxf's drawing add-on with matplotlib draws "
                    f"the same drawing at the same size in {ms(slow)}, "
                    f"{slow / full['time']:.0f} times area-image's "
                    f"{ms(full['time'])}; area-image takes "
                    f"{per * 1e6:.1f} us more for each of the "
                    f"{entities[0] - entities[1]} entities of the full "
                    f"drawing beyond the tenth's {entities[1]}")
        crlf = record["cases"].get(name.removesuffix("-lf"))
        if name.endswith("-lf") and crlf:
            notes.append(
                f"{name}: {full['time'] / crlf['full']['time']:.2f} times the "
                f"time of {program_name} on the same input with CR LF "
                f"(cpu {full['cpu'] / crlf['full']['cpu']:.2f})")
        if name == "talven":
            bases = [case.info["bases_with_views"] for case in cases]
            grown = full["rss"] - tenth["rss"]
            notes.append(
                f"talven: {bases[0]} distinct base names with extra views "
                f"({bases[1]} at a tenth); peak RSS grows "
                f"{grown / (bases[0] - bases[1]):.0f} bytes per base name")
    with open(os.path.join(args.scratch, "results.json"), "w") as out:
        json.dump(record, out, indent=1)

    print()
    print(f"Machine: {machine()}")
    print(f"Runs: median of {args.runs} after one warm-up"
          + (" (quick mode: sizes / 10)" if args.quick else ""))
    print()
    print(table(rows))
    if notes:
        print()
        for note in notes:
            print(f"- {note}")

    if args.micro:
        print()
        print("Micro-benchmarks:")
        sys.stdout.flush()
        status = subprocess.run(
            [args.micro, f"--benchmark_min_time={args.micro_time}",
             "--benchmark_color=false",
             f"--benchmark_out={os.path.join(args.scratch, 'micro.json')}",
             "--benchmark_out_format=json"],
            stderr=subprocess.DEVNULL).returncode
        if status != 0:
            print(f"(the micro-benchmarks ended with status {status})")
    return 1 if any(n for n in notes if "DIFFERS" in n) or any(
        r[2] == "failed" for r in rows[1:]) else 0


if __name__ == "__main__":
    resource.setrlimit(resource.RLIMIT_CORE, (0, 0))
    sys.exit(main())
