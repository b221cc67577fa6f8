#!/usr/bin/python3
"""End-to-end run of the real program on an X display, driven with xdotool as a user drives it.

The tree beside the copied program holds a one-item glasses package (left half magenta, right
half yellow, so a flip shows) and two flat-coloured album photos. The run: glasses category,
thumbnail, layer menu (glasses), drag onto the photo, quick zoom, flip, rotate by the angle
arrows, save at scale 2 and 0 answering No, Enter on a member name, save at scale 4, rename.
Then the saved JPEGs are decoded and checked: size, photo pixels, item pixels.

Usage: e2e_test.py --program BUILD/Tavix/tavix --pack BUILD/tools/tavix-pack/tavix-pack
The display comes from TAVIX_TEST_DISPLAY; without it the test is skipped.
"""

import argparse
import glob
import math
import os
import sys
import tempfile
import threading
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import xsession as xs  # noqa: E402

TEAL = (0, 128, 128)
ORANGE = (250, 140, 0)
MAGENTA = (200, 0, 200)
YELLOW = (240, 220, 0)
PHOTO = (489, 506)
PHOTO_AT = (88, 7)  # the photo layer's place on the stage


RUNNING = []


def log(message):
    print("[e2e %s] %s" % (time.strftime("%H:%M:%S"), message), flush=True)


def lay_out_tree(tree, packer):
    source = os.path.join(tree, "..", "package-source")
    # The glasses: 120 x 40, left half magenta, right half yellow.
    xs.write(os.path.join(source, "GL1_1.bmp"),
             xs.bmp24(120, 40, lambda x, y: MAGENTA if x < 60 else YELLOW))
    xs.write(os.path.join(source, "GL1.bmp"), xs.flat_bmp(45, 55, MAGENTA))
    xs.write(os.path.join(source, "CR0.cur"), xs.tiny_cursor())
    xs.write(os.path.join(source, "goodsinfo.txt"), "GL1=试戴眼镜\r\n".encode("utf-8"))
    xs.pack(packer, source, os.path.join(tree, "dat", "pic.dat"))
    xs.write(os.path.join(tree, "photo", "amy.bmp"), xs.flat_bmp(*PHOTO, TEAL))
    xs.write(os.path.join(tree, "photo", "zed.bmp"), xs.flat_bmp(*PHOTO, ORANGE))
    os.makedirs(os.path.join(tree, "sys"), exist_ok=True)
    os.makedirs(os.path.join(tree, "Vorsel"), exist_ok=True)


def rounded(value):
    """Nearest whole number, halves away from zero."""
    return int(math.floor(abs(value) + 0.5)) * (1 if value >= 0 else -1)


def quick_zoom_in(geometry, limit):
    left, top, width, height = geometry
    if width > limit:
        return geometry
    width += rounded(width / 10)
    height += rounded(height / 10)
    return [left - rounded(width / 20), top - rounded(height / 20), width, height]


class Checks:
    def __init__(self):
        self.failures = []

    def expect(self, condition, what):
        log(("ok   " if condition else "FAIL ") + what)
        if not condition:
            self.failures.append(what)


def wait_for_file(path, timeout=60):
    deadline = time.time() + timeout
    while time.time() < deadline:
        if os.path.exists(path):
            return True
        time.sleep(0.2)
    return False


def save_and_answer_no(session, checks, path):
    session.click_control("ImgBtSavePhoto", pause=0.5)
    others = session.wait_for_other_window(30)
    checks.expect(bool(others), "the save asks its question")
    checks.expect(wait_for_file(path, 10), "%s is written" % os.path.basename(path))
    checks.expect(session.dismiss_others(), "Escape answers the question")
    time.sleep(0.5)


def check_composite(checks, picture, name, origin, scale, photo_colour, item_centre):
    """origin: where the photo's (0, 0) lies in the picture (stage copy) or None (composite);
    item_centre: the glasses' centre in stage coordinates."""

    def to_picture(sx, sy):
        if origin is None:
            return (round((sx - PHOTO_AT[0]) * scale), round((sy - PHOTO_AT[1]) * scale))
        return (round(sx), round(sy))

    cx, cy = item_centre
    photo_points = [(PHOTO_AT[0] + 30, PHOTO_AT[1] + 30), (PHOTO_AT[0] + 450, PHOTO_AT[1] + 250),
                    (cx, cy + 70), (cx - 100, cy)]
    for sx, sy in photo_points:
        px, py = to_picture(sx, sy)
        got = picture.mean(px, py)
        checks.expect(xs.near(got, photo_colour),
                      "%s: photo at (%d, %d) is %s, found %s" % (name, px, py, photo_colour, got))
    # Flipped: yellow left of the centre, magenta right; +-45 lies beyond the unzoomed half
    # width (36.5), so these points also show the zoom.
    for dx, colour in ((-45, YELLOW), (-20, YELLOW), (20, MAGENTA), (45, MAGENTA)):
        px, py = to_picture(cx + dx, cy)
        got = picture.mean(px, py, 1)
        checks.expect(xs.near(got, colour),
                      "%s: item at (%d, %d) is %s, found %s" % (name, px, py, colour, got))
    # Turned: of two corners of the unturned item, one now lies outside it.
    corners = []
    for dy in (-19, 19):
        px, py = to_picture(cx + 55, cy + dy)
        corners.append(xs.near(picture.mean(px, py, 1), photo_colour))
    checks.expect(corners.count(True) == 1,
                  "%s: exactly one corner of the unturned item shows the photo %s" % (name, corners))


def run(args):
    display = os.environ.get("TAVIX_TEST_DISPLAY", "")
    if not display:
        print("SKIP: TAVIX_TEST_DISPLAY is not set (no X display for the end-to-end test)")
        return xs.SKIP
    for tool in ("xdotool", "djpeg"):
        if not any(os.access(os.path.join(p, tool), os.X_OK)
                   for p in os.environ.get("PATH", "/usr/bin").split(":")):
            print("SKIP: %s is not installed" % tool)
            return xs.SKIP

    work = tempfile.mkdtemp(prefix="tavix-e2e-")
    tree = os.path.join(work, "Tavix")
    lay_out_tree(tree, args.pack)
    program = xs.copy_program(args.program, tree)
    vorsel = os.path.join(tree, "Vorsel")
    checks = Checks()
    session = xs.Session(display, log)
    RUNNING.append(session)
    stderr_path = os.path.join(work, "stderr.txt")
    with open(stderr_path, "wb") as stderr:
        session.start(program, stderr=stderr)
    try:
        # A category, then its first thumbnail onto the glasses layer.
        session.click_control("ImgBtGlas", pause=1.0)
        session.click(*xs.slot_centre(1), pause=1.0)
        # The layer menu pops below its button; the third item is the glasses.
        session.click_control("ImgBtSelLayer", pause=1.0)
        checks.expect(bool(session.wait_for_other_window(15)), "the layer menu opens")
        session.key("Down", "Down", "Down", "Return", pause=0.8)
        checks.expect(not session.other_windows(), "the layer menu closes")
        # A drag that starts on the stage moves the edit layer (glasses at 0, 73, 73 x 24).
        travel = (250, 150)
        start = (xs.STAGE[0] + 300, xs.STAGE[1] + 300)
        session.drag(*start, start[0] + travel[0], start[1] + travel[1])
        # Quick zoom up to the picture's width: 73 x 24 grows to 130 x 43 in six steps.
        for _ in range(7):
            session.click_control("ImgBtZoomInQ")
        session.click_control("ImgBtOver")
        # The angle: hover the rotate button's right part, hold the up arrow, then rotate.
        session.move(*xs.centre("ImgBtTurn", dx=40))
        time.sleep(0.5)
        session.move(*xs.centre("ImgAngUp"))
        session.xdo("mousedown", 1)
        time.sleep(1.2)
        session.xdo("mouseup", 1)
        time.sleep(0.3)
        session.click_control("ImgBtTurn", dx=12, pause=1.0)
        # Glasses 73 x 24 at (0, 73), dragged by the travel, zoomed about the centre; the
        # rotation keeps the centre too.
        geometry = [0 + travel[0], 73 + travel[1], 73, 24]
        for _ in range(7):
            geometry = quick_zoom_in(geometry, 120)
        item_centre = (geometry[0] + geometry[2] / 2, geometry[1] + geometry[3] / 2)
        log("glasses before the turn: %s" % geometry)

        # Save at the starting scale 2, then at scale 0 (the track bar's end).
        save_and_answer_no(session, checks, os.path.join(vorsel, "Vorsel_1.jpg"))
        session.click_control("TrackSizeN", pause=0.3)
        session.key("End", pause=0.5)
        save_and_answer_no(session, checks, os.path.join(vorsel, "Vorsel_2.jpg"))

        # Enter on a member name loads that album photo; then save at scale 4 (the bar's top).
        session.click_control("EdMembName", pause=0.3)
        session.key("ctrl+a", "BackSpace")
        session.type("zed")
        session.key("Return", pause=1.0)
        checks.expect(not session.other_windows(), "Enter on zed shows no message")
        session.click_control("TrackSizeN", pause=0.3)
        session.key("Home", pause=0.5)
        save_and_answer_no(session, checks, os.path.join(vorsel, "Vorsel_3.jpg"))

        # A rename of the album photo last applied (amy.bmp).
        session.click_control("EdMembName", pause=0.3)
        session.key("ctrl+a", "BackSpace")
        session.type("Bea")
        time.sleep(0.5)
        session.click(818 + 13, 49 + 13, pause=1.0)
        photos = sorted(os.listdir(os.path.join(tree, "photo")))
        checks.expect(photos == ["Bea.bmp", "zed.bmp"], "the rename gives %s" % photos)
        checks.expect(session.alive(), "the program still runs")
    finally:
        code = session.stop()
        log("program ended with %s" % code)
    checks.expect(code == 0, "the close button ends the program cleanly")
    with open(stderr_path, "rb") as f:
        err = f.read().decode("utf-8", "replace")
    checks.expect("ERROR: AddressSanitizer" not in err and "runtime error:" not in err,
                  "no sanitizer report")
    if "Sanitizer" in err or "runtime error" in err:
        print(err[-8000:])

    saved = sorted(os.path.basename(p) for p in glob.glob(os.path.join(vorsel, "*")))
    checks.expect(saved == ["Vorsel_1.jpg", "Vorsel_2.jpg", "Vorsel_3.jpg"],
                  "the save folder holds exactly the three saves: %s" % saved)
    expected = {"Vorsel_1.jpg": (2, None, TEAL), "Vorsel_2.jpg": (0, (0, 0), TEAL),
                "Vorsel_3.jpg": (4, None, ORANGE)}
    for name, (scale, origin, photo_colour) in expected.items():
        path = os.path.join(vorsel, name)
        if not os.path.exists(path):
            continue
        picture = xs.Picture(path)
        size = (623, 525) if scale == 0 else (PHOTO[0] * scale, PHOTO[1] * scale)
        checks.expect((picture.width, picture.height) == size,
                      "%s is %dx%d, expected %dx%d" % (name, picture.width, picture.height, *size))
        if (picture.width, picture.height) == size:
            check_composite(checks, picture, name, origin, scale if scale else 1, photo_colour,
                            item_centre)

    if checks.failures:
        log("%d check(s) failed; the tree is kept in %s" % (len(checks.failures), work))
        return 1
    log("all checks passed")
    if not args.keep:
        import shutil

        shutil.rmtree(work, ignore_errors=True)
    return 0


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--program", required=True)
    parser.add_argument("--pack", required=True)
    parser.add_argument("--keep", action="store_true")
    parser.add_argument("--timeout", type=float, default=420)
    args = parser.parse_args()
    # Never hang: a watchdog ends the whole test.
    def give_up():
        log("overall timeout after %d s" % args.timeout)
        for session in RUNNING:
            session.kill()
        os._exit(1)

    timer = threading.Timer(args.timeout, give_up)
    timer.daemon = True
    timer.start()
    sys.exit(run(args))


if __name__ == "__main__":
    main()
