#!/usr/bin/python3
"""A long run of random user actions on the real program, built with AddressSanitizer.

Seeded random clicks (mostly on the controls), drags (on the stage and the title band) and keys.
Message boxes, menus, dialogs and the secondary windows are dismissed as they appear. The close
and tray buttons are never pressed; links and "open with the shell" reach a stand-in opener.
Every few actions the program's resident memory is sampled.

Fails on: the program ending by itself, a sanitizer report, or resident memory still climbing
over the second half of the run by more than the allowed growth.

Usage: random_run.py --program BUILD/Tavix/tavix [--content BUILD/Tavix] [--actions N]
                     [--seed S] [--report FILE]
The display comes from TAVIX_TEST_DISPLAY; without it the run is skipped when run by hand and
fails when TAVIX_REQUIRE_DISPLAY or CI is set (as the test command sets it). The test run
registers it only in the sanitizer build, where its reports mean something.
"""

import argparse
import glob
import os
import random
import shutil
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import xsession as xs  # noqa: E402

RUNNING = []

# Far more than one step of the angle timer (100 ms) takes even on a loaded sanitizer build; a
# label that does not step for this long is at its limit.
STEP_WAIT = 5.0

# Controls a random click may hit. Left out: the close button and the tray button (they end or
# hide the program), the link and the banner (they only hand an address to the shell).
CLICKABLE = [name for name in xs.CONTROLS
             if name not in ("ImgBtClose", "ImgSysCls", "ImgURL", "ImgAD", "ScoBxShow",
                             "ScoBxImgList")]
KEYS = ["Return", "Escape", "Tab", "Up", "Down", "Left", "Right", "Home", "End", "Prior", "Next",
        "BackSpace", "Delete", "space", "ctrl+a", "a", "b", "z", "1", "period", "shift+Tab"]
# Never a click here: the close button and the tray button, with a margin.
FORBIDDEN = [(812 - 3, 674 - 3, 40 + 6, 23 + 6), (839 - 3, 6 - 3, 21 + 6, 21 + 6)]


def log(message):
    print("[random %s] %s" % (time.strftime("%H:%M:%S"), message), flush=True)


def forbidden(x, y):
    return any(l <= x < l + w and t <= y < t + h for l, t, w, h in FORBIDDEN)


def resident_kb(pid):
    try:
        with open("/proc/%d/status" % pid) as f:
            for line in f:
                if line.startswith("VmRSS:"):
                    return int(line.split()[1])
    except OSError:
        pass
    return None


def lay_out_tree(tree, content, program):
    """The sample content beside a copy of the program under test."""
    for entry in ("dat", "pic", "photo", "sys"):
        source = os.path.join(content, entry)
        if os.path.isdir(source):
            shutil.copytree(source, os.path.join(tree, entry))
    os.makedirs(os.path.join(tree, "Vorsel"), exist_ok=True)
    return xs.copy_program(program, tree)


def stand_in_opener(folder):
    """An xdg-open that opens nothing, so links and saved photos reach no real program."""
    os.makedirs(folder, exist_ok=True)
    path = os.path.join(folder, "xdg-open")
    with open(path, "w") as f:
        f.write("#!/bin/sh\necho \"$@\" >> \"%s/opened.txt\"\nexit 0\n" % folder)
    os.chmod(path, 0o755)


def linear_slope(points):
    """Least-squares slope of (x, y) points."""
    n = len(points)
    if n < 2:
        return 0.0
    mx = sum(p[0] for p in points) / n
    my = sum(p[1] for p in points) / n
    sxx = sum((p[0] - mx) ** 2 for p in points)
    if sxx == 0:
        return 0.0
    return sum((p[0] - mx) * (p[1] - my) for p in points) / sxx


class Runner:
    def __init__(self, session, rng, tree):
        self.s = session
        self.rng = rng
        self.tree = tree
        self.counts = {}

    def count(self, kind):
        self.counts[kind] = self.counts.get(kind, 0) + 1

    def random_point_in(self, rect):
        left, top, width, height = rect
        return left + self.rng.randrange(max(width, 1)), top + self.rng.randrange(max(height, 1))

    def click(self, x, y):
        if forbidden(x, y):
            return []
        return self.s.at(x, y) + ["click", 1]

    def drag(self, x0, y0, x1, y1):
        commands = self.s.at(x0, y0) + ["mousedown", 1]
        for i in range(1, 5):
            commands += self.s.at(x0 + (x1 - x0) * i // 4, y0 + (y1 - y0) * i // 4)
        return commands + ["mouseup", 1]

    def hold_angle(self, arrow, steps):
        """Holds the pointer's button on an angle arrow until the label has stepped `steps`
        times, as seen on the screen. At the angle's limit the label stays as it is: a label
        that shows no step for STEP_WAIT seconds ends the hold there."""
        last = xs.angle_label_key(self.s.capture(xs.ANGLE_LABEL), arrow)
        self.s.screen.button(True)
        try:
            for _ in range(steps):
                deadline = time.monotonic() + STEP_WAIT
                while True:
                    now = xs.angle_label_key(self.s.capture(xs.ANGLE_LABEL), arrow)
                    if now != last:
                        last = now
                        break
                    if time.monotonic() > deadline:
                        return
                    time.sleep(0.01)
        finally:
            self.s.screen.button(False)

    def action(self):
        """One random action as a list of xdotool commands; returns the other windows open
        after it."""
        r = self.rng.random()
        band_drag = False
        if r < 0.45:
            name = self.rng.choice(CLICKABLE)
            self.count("control " + name)
            commands = self.click(*self.random_point_in(xs.CONTROLS[name]))
        elif r < 0.60:
            self.count("slot")
            commands = self.click(*xs.slot_centre(self.rng.randrange(1, 6)))
        elif r < 0.68:
            self.count("anywhere")
            commands = self.click(self.rng.randrange(877), self.rng.randrange(711))
        elif r < 0.78:
            self.count("stage drag")
            x0, y0 = self.random_point_in(xs.STAGE)
            commands = self.drag(x0, y0, x0 + self.rng.randint(-200, 200),
                                 y0 + self.rng.randint(-200, 200))
        elif r < 0.80:
            self.count("band drag")
            x0, y0 = self.rng.randrange(150, 800), self.rng.randrange(2, 30)
            commands = self.drag(x0, y0, x0 + self.rng.randint(-60, 60),
                                 y0 + self.rng.randint(-40, 40))
            band_drag = True
        elif r < 0.84:
            self.count("angle hold")
            # From a tap to a long press: the hold lasts a random number of the label's steps.
            arrow = self.rng.choice(("ImgAngUp", "ImgAngDown"))
            self.s.chain(self.s.at(*xs.centre("ImgBtTurn", dx=40)) + self.s.at(*xs.centre(arrow)))
            self.hold_angle(arrow, self.rng.randint(0, 10))
            commands = []
        elif r < 0.86:
            self.count("layer menu")
            self.s.chain(self.click(*xs.centre("ImgBtSelLayer")))
            # The keys go to the menu once it is open.
            if not self.s.wait_for_other_window():
                return []
            commands = ["key", "--delay", 30] + ["Down"] * self.rng.randint(1, 9) + ["Return"]
        elif r < 0.89:
            self.count("member name")
            commands = self.click(*xs.centre("EdMembName")) + ["key", "ctrl+a"]
            text = self.rng.choice(["amy", "Bea", "zed", "x", "", " ", "astronaut", "a.b"])
            if text:
                commands += ["type", "--delay", 30, text]
            if self.rng.random() < 0.5:
                commands += ["key", "Return"]
        else:
            self.count("key")
            commands = ["key", self.rng.choice(KEYS)]
        others = self.s.chain(commands)
        if band_drag:
            self.recentre()
        return others

    def recentre(self):
        geometry = self.s.geometry(self.s.wid)
        if geometry is None:
            return
        x, y = geometry[:2]
        if not (0 <= x <= 1280 - 877 and 0 <= y <= 1024 - 711):
            self.s.xdo("windowmove", "--sync", self.s.wid, 100, 100, check=False)
            geometry = self.s.geometry(self.s.wid) or geometry
        self.s.origin = geometry[:2]

    def dismiss(self, others):
        """Closes whatever opened besides the main window: Escape first, then a click inside
        (the about and detail windows close on a click on their picture)."""
        for attempt in range(6):
            if attempt:
                # Give the program the time it takes to close what it was told to close.
                try:
                    self.s.wait_until(lambda: set(self.s.other_windows()).isdisjoint(others),
                                      "the windows to close", timeout=xs.WAIT / 6, poll=0.1)
                except RuntimeError:
                    pass
                others = self.s.other_windows()
            if not others:
                if attempt:
                    self.s.focus_main()
                return
            self.count("dismissed")
            for wid in others:
                if attempt < 3:
                    self.s.xdo("windowfocus", "--sync", wid, check=False, timeout=10)
                    self.s.xdo("key", "Escape", check=False)
                else:
                    g = self.s.geometry(wid)
                    if g:
                        x, y = g[0] + g[2] // 2, g[1] + min(g[3] // 2, 150)
                        self.s.xdo("mousemove", x, y, check=False)
                        self.s.xdo("click", 1, check=False)
        raise RuntimeError("windows that do not close: %s" % self.s.other_windows())


def run(args):
    display = xs.display_or_exit("the random run", ("xdotool",))
    content = args.content or os.path.dirname(os.path.abspath(args.program))

    work = tempfile.mkdtemp(prefix="tavix-random-")
    tree = os.path.join(work, "Tavix")
    program = lay_out_tree(tree, content, args.program)
    opener = os.path.join(work, "opener")
    stand_in_opener(opener)
    asan_log = os.path.join(work, "sanitizer")
    supp = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scripts",
                        "lsan.supp")
    env = {
        "PATH": opener + ":" + os.environ.get("PATH", "/usr/bin:/bin"),
        "ASAN_OPTIONS": "log_path=%s:detect_leaks=1:quarantine_size_mb=32:"
                        "allocator_release_to_os_interval_ms=500" % asan_log,
        "UBSAN_OPTIONS": "log_path=%s:print_stacktrace=1:halt_on_error=1" % asan_log,
        "LSAN_OPTIONS": "suppressions=%s" % os.path.abspath(supp),
    }
    rng = random.Random(args.seed)
    session = xs.Session(display, log)
    RUNNING.append(session)
    stderr_path = os.path.join(work, "stderr.txt")
    with open(stderr_path, "wb") as stderr:
        session.start(program, extra_env=env, stderr=stderr)
    runner = Runner(session, rng, tree)
    samples = []  # (action number, RSS in MB)
    failures = []
    began = time.time()
    done = 0
    try:
        for i in range(1, args.actions + 1):
            if args.max_seconds and time.time() - began > args.max_seconds:
                log("time is up after %d actions" % done)
                break
            done = i
            runner.dismiss(runner.action())
            if not session.alive():
                failures.append("the program ended by itself after action %d (code %s)" %
                                (i, session.process.returncode))
                break
            if i % args.sample_every == 0 or i == args.actions:
                kb = resident_kb(session.process.pid)
                if kb is not None:
                    samples.append((i, kb / 1024.0))
            if i % 50 == 0:
                # Saves pile up: keep the folder small, the names are taken again.
                for f in glob.glob(os.path.join(tree, "Vorsel", "*")):
                    os.remove(f)
            if i % 250 == 0:
                log("%d actions, %.0f s, RSS %.0f MB" % (i, time.time() - began,
                                                       samples[-1][1] if samples else -1))
    except Exception as e:  # noqa: BLE001
        failures.append("the run stopped: %s" % e)
    finally:
        code = session.stop()
    log("program ended with %s after %.0f s" % (code, time.time() - began))

    def is_report(path):
        # A file with only the list of suppressions used is not a finding.
        with open(path, errors="replace") as f:
            text = f.read()
        return "ERROR:" in text or "runtime error" in text or "leak of" in text

    reports = [p for p in glob.glob(asan_log + "*") if is_report(p)]
    for p in reports:
        failures.append("sanitizer report %s" % p)
        with open(p, errors="replace") as f:
            print(f.read()[:20000])
    with open(stderr_path, "rb") as f:
        err = f.read().decode("utf-8", "replace")
    if "runtime error:" in err or "Sanitizer" in err:
        failures.append("sanitizer output on stderr")
        print(err[-8000:])

    # Memory: the second half must not keep climbing.
    half = [p for p in samples if p[0] > done / 2]
    slope = linear_slope(half)
    growth = slope * (half[-1][0] - half[0][0]) if len(half) > 1 else 0.0
    curve = " ".join("%d:%.0f" % p for p in samples)
    lines = [
        "actions: %d of %d (seed %d), %.0f s" % (done, args.actions, args.seed,
                                                  time.time() - began),
        "RSS MB by action: %s" % curve,
        "RSS min %.0f max %.0f MB; trend over the second half %+.1f MB" % (
            min((p[1] for p in samples), default=0), max((p[1] for p in samples), default=0),
            growth),
        "actions by kind: %s" % ", ".join("%s %d" % kv for kv in sorted(runner.counts.items())),
    ]
    if growth > args.max_growth_mb:
        failures.append("RSS grows by %.0f MB over the second half (limit %d)" %
                        (growth, args.max_growth_mb))
    lines += ["FAIL: " + f for f in failures] or ["no findings"]
    report = "\n".join(lines)
    print(report, flush=True)
    if args.report:
        with open(args.report, "w") as f:
            f.write(report + "\n")
    if failures:
        log("kept the tree in %s" % work)
        return 1
    shutil.rmtree(work, ignore_errors=True)
    return 0


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--program", required=True)
    parser.add_argument("--content")
    parser.add_argument("--actions", type=int, default=5000)
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("--sample-every", type=int, default=25)
    parser.add_argument("--max-growth-mb", type=int, default=150)
    parser.add_argument("--report")
    parser.add_argument("--max-seconds", type=float, default=0,
                        help="stop starting actions after this many seconds; 0: no limit")
    parser.add_argument("--timeout", type=float, default=0, help="seconds; 0: 2 s an action")
    args = parser.parse_args()
    limit = args.timeout or 120 + 2.0 * args.actions
    xs.watchdog(limit, RUNNING, log)
    sys.exit(run(args))


if __name__ == "__main__":
    main()
