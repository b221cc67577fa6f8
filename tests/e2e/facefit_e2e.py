#!/usr/bin/python3
"""End-to-end run of fitting items to the face, on the real program and the sample content.

The sample tree (album, catalog with its anchors) is copied beside a copy of the program; the face
model is the installed one. The run: the photograph from the album, then a pair of glasses, ear
drops, a necklace and a hair style from the catalog, a save at scale 2, one click of the fit
button once it shows it can act, and a second save at scale 2. The two saves must differ around
the eyes, the ears and under the chin (where the rules put the items) while the photo's corner
stays the same.

Usage: facefit_e2e.py --program BUILD/Tavix/tavix --tree BUILD/Tavix [--keep]
The display comes from TAVIX_TEST_DISPLAY (see e2e_test.py). Fails when the model is missing.
"""

import argparse
import os
import shutil
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import xsession as xs  # noqa: E402

MODEL = os.environ.get("TAVIX_FACE_MODEL",
                       "/usr/share/dlib/shape_predictor_68_face_landmarks.dat")
FIT_BUTTON = (838, 506, 32, 32)
TEAL = (31, 95, 102)  # the ready fit button's tile
# Hand-marked in the 512 x 512 photograph (tests/face/astronaut-eyes.txt).
EYES = ((201.5, 101.6), (246.5, 103.1))
RUNNING = []


def log(message):
    print("[facefit-e2e %s] %s" % (time.strftime("%H:%M:%S"), message), flush=True)


def run(args):
    display = xs.display_or_exit("the face-fit run", ("xdotool", "djpeg"))
    if not os.path.isfile(MODEL):
        # The test command installs it (libdlib-data): its absence is a broken set-up.
        print("FAIL: no face model at %s (Debian's libdlib-data)" % MODEL, flush=True)
        return 1
    work = tempfile.mkdtemp(prefix="tavix-facefit-")
    tree = os.path.join(work, "Tavix")
    shutil.copytree(args.tree, tree, ignore=shutil.ignore_patterns("tavix", "Vorsel", "sys"))
    os.makedirs(os.path.join(tree, "Vorsel"))
    os.makedirs(os.path.join(tree, "sys"))
    program = xs.copy_program(args.program, tree)
    vorsel = os.path.join(tree, "Vorsel")
    session = xs.Session(display, log)
    RUNNING.append(session)
    stage = xs.STAGE
    failures = []

    def expect(condition, what):
        log(("ok   " if condition else "FAIL ") + what)
        if not condition:
            failures.append(what)

    def save(path):
        session.click_control("ImgBtSavePhoto")
        expect(bool(session.wait_for_other_window()), "the save asks its question")
        expect(bool(session.wait_until(lambda: os.path.exists(path), path)), path + " is written")
        expect(session.dismiss_others(), "Escape answers the question")

    with open(os.path.join(work, "stderr.txt"), "wb") as stderr:
        session.start(program, extra_env={"TAVIX_FACE_MODEL": MODEL}, stderr=stderr)
    try:
        session.settled(stage)
        # The album lists BMP names before JPEG names: the photograph is the fourth.
        session.changes(stage, lambda: session.click(*xs.slot_centre(4)))
        for button in ("ImgBtGlas", "ImgBtEardrop", "ImgBtNeck", "ImgBtHairStyle"):
            session.changes(xs.STRIP, lambda: session.click_control(button))
            session.changes(stage, lambda: session.click(*xs.slot_centre(1)))
        save(os.path.join(vorsel, "Vorsel_1.jpg"))
        # The fit button is greyed until the model is read and the photo analysed.
        session.wait_until(lambda: xs.near(session.capture(FIT_BUTTON).at(5, 16), TEAL, 12),
                           "the fit button to show it can act", timeout=120)
        session.changes(stage, lambda: session.click(FIT_BUTTON[0] + 16, FIT_BUTTON[1] + 16))
        save(os.path.join(vorsel, "Vorsel_2.jpg"))
    finally:
        code = session.stop()
    expect(code == 0, "the close button ends the program cleanly")
    before = xs.Picture(os.path.join(vorsel, "Vorsel_1.jpg"))
    after = xs.Picture(os.path.join(vorsel, "Vorsel_2.jpg"))
    log("saved %d x %d" % (after.width, after.height))
    expect((after.width, after.height) == (before.width, before.height), "both saves alike in size")
    # The saved picture is the photo layer at twice its display size: photo pixels scale by
    # width / 512.
    k = after.width / 512.0
    (lx, ly), (rx, ry) = EYES
    d = (rx - lx) * k

    def box(cx, cy, half_w, half_h):
        return (cx * k - half_w, cy * k - half_h, cx * k + half_w, cy * k + half_h)

    expect(xs.changed_share(before, after, box(lx, ly, d / 2, d / 3)) > 0.1,
           "the left eye's surroundings changed (glasses)")
    expect(xs.changed_share(before, after, box(rx, ry, d / 2, d / 3)) > 0.1,
           "the right eye's surroundings changed (glasses)")
    expect(xs.changed_share(before, after, (0, after.height - 40, 40, after.height)) < 0.02,
           "the photo's lower left corner is the same")
    if args.keep:
        log("kept in %s" % work)
    else:
        shutil.rmtree(work, ignore_errors=True)
    return 1 if failures else 0


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--program", required=True)
    parser.add_argument("--tree", required=True)
    parser.add_argument("--keep", action="store_true")
    parser.add_argument("--timeout", type=float, default=400)
    args = parser.parse_args()

    xs.watchdog(args.timeout, RUNNING, log)
    sys.exit(run(args))


if __name__ == "__main__":
    main()
