#!/usr/bin/python3
"""The real program in English (Language=en in sys/config.ini), driven with xdotool: apply an
item, choose its layer, nudge it with the arrow keys, zoom it with "+", flip it with the button,
then Ctrl+Z once for each step until the stage is, pixel for pixel, the stage at the start; Ctrl+Y
brings the last state back. Screenshots of the window go to --shots (PNG).

Usage: e2e_english.py --program BUILD/Tavix/tavix --pack BUILD/tools/tavix-pack/tavix-pack
The display comes from TAVIX_TEST_DISPLAY, as for the other end-to-end test.
"""

import argparse
import os
import struct
import sys
import tempfile
import time
import zlib

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import e2e_test  # noqa: E402
import xsession as xs  # noqa: E402


def log(message):
    print("[e2e-en %s] %s" % (time.strftime("%H:%M:%S"), message), flush=True)


def write_png(path, capture):
    rows = []
    for y in range(capture.height):
        row = bytearray(b"\0")
        for x in range(capture.width):
            row += bytes(capture.at(x, y))
        rows.append(bytes(row))

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))

    header = struct.pack(">IIBBBBB", capture.width, capture.height, 8, 2, 0, 0, 0)
    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) +
                chunk(b"IDAT", zlib.compress(b"".join(rows), 6)) + chunk(b"IEND", b""))


def run(args):
    display = xs.display_or_exit("the English end-to-end test", ("xdotool",))
    work = tempfile.mkdtemp(prefix="tavix-e2e-en-")
    shots = args.shots or work
    os.makedirs(shots, exist_ok=True)
    tree = os.path.join(work, "Tavix")
    e2e_test.lay_out_tree(tree, args.pack)
    xs.write(os.path.join(tree, "sys", "config.ini"), b"[sys]\r\nLanguage=en\r\n")
    program = xs.copy_program(args.program, tree)
    session = xs.Session(display, log)
    e2e_test.RUNNING.append(session)
    stage = xs.STAGE
    failures = []

    def expect(ok, what):
        log(("ok: " if ok else "FAILED: ") + what)
        if not ok:
            failures.append(what)

    with open(os.path.join(work, "stderr.txt"), "wb") as stderr:
        session.start(program, stderr=stderr)
    try:
        session.wait_until(lambda: xs.near(session.capture(stage).at(
            e2e_test.PHOTO_AT[0] + 30, e2e_test.PHOTO_AT[1] + 30), e2e_test.TEAL),
            "the album photo")
        start = session.capture(stage)
        write_png(os.path.join(shots, "english-start.png"), session.capture((0, 0, 877, 711)))

        steps = 0
        session.changes(xs.STRIP, lambda: session.click_control("ImgBtGlas"))
        session.changes(stage, lambda: session.click(*xs.slot_centre(1)))
        steps += 1
        # The glasses become the edit layer through the layer menu (third item).
        session.click_control("ImgBtSelLayer")
        expect(bool(session.wait_for_other_window()), "the layer menu opens")
        session.key("Down", "Down", "Down", "Return")
        expect(session.no_other_windows(), "the layer menu closes")
        # The scale bar has the focus: the arrows are the nudge's now, not the bar's.
        for _ in range(3):
            session.changes(stage, lambda: session.key("Right"))
            steps += 1
        session.changes(stage, lambda: session.key("Down"))
        steps += 1
        for _ in range(3):
            session.changes(stage, lambda: session.key("ctrl+plus"))
            steps += 1
        session.changes(stage, lambda: session.click_control("ImgBtOver"))
        steps += 1
        edited = session.capture(stage)
        write_png(os.path.join(shots, "english-edited.png"), session.capture((0, 0, 877, 711)))
        expect(edited != start, "the actions changed the stage")

        for i in range(steps):
            session.changes(stage, lambda: session.key("ctrl+z"))
        back = session.capture(stage)
        write_png(os.path.join(shots, "english-undone.png"), session.capture((0, 0, 877, 711)))
        expect(back == start, "%d undos bring back the stage of the start, pixel for pixel" %
               steps)
        # One more undo has nothing to undo; the stage stays.
        session.key("ctrl+z")
        expect(session.settled(stage) == start, "an undo past the first step changes nothing")
        for i in range(steps):
            session.changes(stage, lambda: session.key("ctrl+y"))
        expect(session.settled(stage) == edited, "as many redos bring the edited stage back")
        session.stop()
    except Exception as e:  # noqa: BLE001 - any failure ends the run with its reason
        expect(False, "the run: %s" % e)
        session.kill()
    log("screenshots in %s" % shots)
    return 1 if failures else 0


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--program", required=True)
    parser.add_argument("--pack", required=True)
    parser.add_argument("--shots", default="")
    parser.add_argument("--timeout", type=float, default=300)
    args = parser.parse_args()
    xs.watchdog(args.timeout, e2e_test.RUNNING, log)
    sys.exit(run(args))


if __name__ == "__main__":
    main()
