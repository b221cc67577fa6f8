#!/usr/bin/python3
"""Takes the guide's screenshots from the real program on an X display (see screenshots.sh).

The sample tree is copied beside a copy of the program and the program started in English with
the installed face model. Each step waits for what it changes on the screen (a window, a file,
the fit button's colour), never a fixed time, and then the main window is written as a PNG.

Usage: screenshots.py --program BUILD/Tavix/tavix --tree BUILD/Tavix --out DIR
The display comes from TAVIX_TEST_DISPLAY. Exits 77 when there is no face model to fit with.
"""

import argparse
import os
import shutil
import struct
import sys
import tempfile
import time
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "tests", "e2e"))
import xsession as xs  # noqa: E402

MODEL = os.environ.get("TAVIX_FACE_MODEL",
                       "/usr/share/dlib/shape_predictor_68_face_landmarks.dat")
WINDOW = (0, 0, 877, 711)
FIT_BUTTON = (838, 506, 32, 32)
TEAL = (31, 95, 102)  # the ready fit button's tile
# The shots in the order the guide shows them; the fitted look is also the README's picture.
SHOTS = ("01-start", "02-photo", "03-catalog", "04-item", "05-fitted", "06-adjusted", "07-saved",
         "08-album", "09-history", "10-compare", "11-mirror")
# Shots of a window of the program's own lying over the main window's title band (without a
# window manager it opens at the screen's corner).
OVER_THE_BAND = ("10-compare",)
CAMERA_BUTTON = (654, 647, 32, 32)
KEEP_BUTTON = (838, 628, 32, 32)
COMPARE_BUTTON = (112, 647, 32, 32)
VIEW_GROUND = (0x15, 0x46, 0x4C)  # the camera view's backdrop


def log(message):
    print("[screenshots %s] %s" % (time.strftime("%H:%M:%S"), message), flush=True)


def _raise(what):
    raise RuntimeError(what)


def png(capture):
    """A capture as an RGB PNG, each row with the Up filter (the smallest of the simple ones on
    these pictures)."""
    width, height, data = capture.width, capture.height, capture.data
    rows, above = [], bytes(width * 3)
    for y in range(height):
        line = data[y * width * 4:(y + 1) * width * 4]
        rgb = bytearray(width * 3)
        rgb[0::3], rgb[1::3], rgb[2::3] = line[2::4], line[1::4], line[0::4]
        rows.append(b"\2" + bytes((a - b) & 0xFF for a, b in zip(rgb, above)))
        above = bytes(rgb)

    def chunk(kind, body):
        return (struct.pack(">I", len(body)) + kind + body +
                struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF))

    return (b"\x89PNG\r\n\x1a\n" +
            chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(b"".join(rows), 9)) + chunk(b"IEND", b""))


def run(args):
    display = xs.display_or_exit("the screenshots", ("xdotool",))
    if not os.path.isfile(MODEL):
        print("no face model at %s (Debian's libdlib-data)" % MODEL, flush=True)
        return 1
    os.makedirs(args.out, exist_ok=True)
    work = tempfile.mkdtemp(prefix="tavix-shots-")
    tree = os.path.join(work, "Tavix")
    shutil.copytree(args.tree, tree, ignore=shutil.ignore_patterns("tavix", "Vorsel", "sys"))
    os.makedirs(os.path.join(tree, "Vorsel"))
    os.makedirs(os.path.join(tree, "sys"))
    program = xs.copy_program(args.program, tree)
    # The customer at the camera: the astronaut's photograph as every frame of a video.
    video = os.path.join(work, "customer.avi")
    with open(os.path.join(tree, "photo", "astronaut.jpg"), "rb") as f:
        xs.write(video, xs.mjpeg_avi(f.read(), 512, 512, 30))
    session = xs.Session(display, log)
    xs.watchdog(args.timeout, [session], log)
    stage, strip = xs.STAGE, xs.STRIP
    both = (stage[0], strip[1], strip[0] + strip[2] - stage[0], strip[3])

    def shot(name):
        path = os.path.join(args.out, name + ".png")
        with open(path, "wb") as out:
            out.write(png(session.capture(WINDOW)))
        log("wrote %s" % path)

    def choose(category, slot):
        session.changes(strip, lambda: session.click_control(category))
        session.changes(stage, lambda: session.click(*xs.slot_centre(slot)))

    try:
        session.start(program, extra_env={"TAVIX_FACE_MODEL": MODEL}, args=("--lang=en", "--camera-file", video))
        session.settled(both)
        shot("01-start")
        # The album lists BMP names before JPEG names: the astronaut is the fourth.
        session.changes(stage, lambda: session.click(*xs.slot_centre(4)))
        shot("02-photo")
        choose("ImgBtHairStyle", 2)
        session.changes(strip, lambda: session.click_control("ImgBtGlas"))
        shot("03-catalog")
        session.changes(stage, lambda: session.click(*xs.slot_centre(2)))
        shot("04-item")
        # The fit button is greyed until the model is read and the photo analysed.
        session.wait_until(lambda: xs.near(session.capture(FIT_BUTTON).at(5, 16), TEAL, 12),
                           "the fit button to show it can act", timeout=120)
        session.changes(stage, lambda: session.click(FIT_BUTTON[0] + 16, FIT_BUTTON[1] + 16))
        shot("05-fitted")
        # The layer menu (below its button) puts the glasses in hand, its third entry; then a
        # touch larger and a step up.
        session.changes((11, 38, 64, 33), lambda: (
            session.click_control("ImgBtSelLayer"),
            session.wait_for_other_window() or _raise("the layer menu did not open"),
            session.key("Down", "Down", "Down", "Return")))
        if not session.no_other_windows():
            raise RuntimeError("the layer menu did not close")
        session.changes(stage, lambda: session.click_control("ImgBtZoomIn"))
        session.changes(stage, lambda: session.click_control("ImgBtNarrowU"))
        shot("06-adjusted")
        saved = os.path.join(tree, "Vorsel", "Vorsel_1.jpg")
        before = session.capture(WINDOW)
        session.click_control("ImgBtSavePhoto")
        session.wait_until(lambda: os.path.exists(saved), saved)
        if not session.wait_for_other_window():
            raise RuntimeError("the save did not ask its question")
        session.settled(WINDOW, since=before)
        shot("07-saved")
        if not session.dismiss_others():
            raise RuntimeError("the question did not close")
        session.settled(both)
        session.changes(strip, lambda: session.click_control("ImgBtAlmb"))
        shot("08-album")
        # The customer's history: the look just saved, listed in the strip.
        session.changes(strip, lambda: session.click_control("ImgBtHistory"))
        shot("09-history")
        # Two looks kept to compare: the saved one, and the same with a necklace.
        session.click(KEEP_BUTTON[0] + 16, KEEP_BUTTON[1] + 16)
        choose("ImgBtNeck", 1)
        session.changes(stage, lambda: session.click(FIT_BUTTON[0] + 16, FIT_BUTTON[1] + 16))
        session.click(KEEP_BUTTON[0] + 16, KEEP_BUTTON[1] + 16)
        before = session.capture(WINDOW)
        session.click(COMPARE_BUTTON[0] + 16, COMPARE_BUTTON[1] + 16)
        session.wait_for_other_window() or _raise("the compare window did not open")
        session.settled(WINDOW, since=before)
        shot("10-compare")
        if not session.dismiss_others():
            raise RuntimeError("the compare window did not close")
        session.settled(both)
        # The mirror: the camera window over the main window, the look on the live face.
        session.click(CAMERA_BUTTON[0] + 16, CAMERA_BUTTON[1] + 16)
        camera = session.wait_for_other_window() or _raise("the camera window did not open")
        x, y, width, height = session.wait_until(lambda: session.geometry(camera[0]),
                                                 "the camera window's place")
        session.wait_until(
            lambda: not xs.near(session.screen.grab(x + width // 2, y + height // 3, 1, 1).at(0, 0),
                                VIEW_GROUND, 6),
            "the mirror's first frame", timeout=240)
        session.settled(WINDOW)
        shot("11-mirror")
    finally:
        code = session.stop()
    shutil.rmtree(work, ignore_errors=True)
    if code != 0:
        log("the program did not end cleanly (%s)" % code)
        return 1
    return 0


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--program", required=True)
    parser.add_argument("--tree", required=True)
    parser.add_argument("--out", required=True)
    parser.add_argument("--timeout", type=float, default=500)
    sys.exit(run(parser.parse_args()))


if __name__ == "__main__":
    main()
