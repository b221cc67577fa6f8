#!/usr/bin/python3
"""End-to-end run of the real program on an X display, driven with xdotool as a user drives it.

The tree beside the copied program holds a one-item glasses package (left half magenta, right
half yellow, so a flip shows) and two flat-coloured album photos. The run: glasses category,
thumbnail, layer menu (glasses), drag onto the photo, quick zoom, flip, rotate by the angle
arrows, save at scale 2 and 0 answering No, Enter on a member name, save at scale 4, rename.
Then the saved JPEGs are decoded and checked: size, photo pixels, item pixels.

Usage: e2e_test.py --program BUILD/Tavix/tavix --pack BUILD/tools/tavix-pack/tavix-pack
The display comes from TAVIX_TEST_DISPLAY; without it the test is skipped when run by hand and
fails when TAVIX_REQUIRE_DISPLAY or CI is set (as the test command sets it).

Nothing waits a fixed time: each step waits for what it changes on the screen (or for a window or
a file), and the expectations are taken from what the screen then shows.
"""

import argparse
import glob
import math
import os
import sys
import tempfile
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


def unturned_size(box, degrees):
    """Length and height of a rectangle turned by `degrees` whose bounding box is `box`."""
    a = math.radians(abs(degrees))
    c, n, d = math.cos(a), math.sin(a), math.cos(2 * a)
    return ((box[2] * c - box[3] * n) / d, (box[3] * c - box[2] * n) / d)


def item_box(shot):
    """[left, top, width, height] of the glasses' colours on a stage capture, or None."""
    xs_, ys_ = [], []
    data = shot.data
    for y in range(shot.height):
        row = data[y * shot.width * 4 : (y + 1) * shot.width * 4]
        hits = [x for x in range(shot.width)
                if xs.near((row[4 * x + 2], row[4 * x + 1], row[4 * x]), MAGENTA, 40) or
                xs.near((row[4 * x + 2], row[4 * x + 1], row[4 * x]), YELLOW, 40)]
        if hits:
            xs_ += (hits[0], hits[-1])
            ys_.append(y)
    if not ys_:
        return None
    return [min(xs_), ys_[0], max(xs_) - min(xs_) + 1, ys_[-1] - ys_[0] + 1]


def expected_colour(dx, dy, half_w, half_h, degrees, photo, margin=4.5):
    """What lies at (dx, dy) from the centre of the flipped item turned counter-clockwise by
    `degrees`: the photo, yellow (left half), magenta (right half), or None too near an edge."""
    a = math.radians(degrees)
    u = dx * math.cos(a) - dy * math.sin(a)
    v = dx * math.sin(a) + dy * math.cos(a)
    if abs(u) > half_w + margin or abs(v) > half_h + margin:
        return photo
    if abs(u) < half_w - margin and abs(v) < half_h - margin and abs(u) > margin:
        return YELLOW if u < 0 else MAGENTA
    return None


def wait_for_file(session, path):
    try:
        return session.wait_until(lambda: os.path.exists(path), path)
    except RuntimeError:
        return False


def save_and_answer_no(session, checks, path):
    session.click_control("ImgBtSavePhoto")
    others = session.wait_for_other_window()
    checks.expect(bool(others), "the save asks its question")
    checks.expect(wait_for_file(session, path), "%s is written" % os.path.basename(path))
    checks.expect(session.dismiss_others(), "Escape answers the question")


def hold_angle_up(session, checks):
    """Holds the up arrow until the label shows two digits and returns the angle it then shows.
    Every step changes the label, so the labels seen in turn while holding (one digit: 1 to 9,
    then 10 and on) are this run's captures of each value; the one left after the release is read
    by its place among them."""
    session.changes(xs.ANGLE_LABEL, lambda: session.move(*xs.centre("ImgBtTurn", dx=40)))
    zero = session.capture(xs.ANGLE_LABEL)
    session.move(*xs.centre("ImgAngUp"))
    left_columns = zero.crop(0, 0, 362 - xs.ANGLE_LABEL[0], xs.ANGLE_LABEL[3])
    seen = [xs.angle_label_key(zero, "ImgAngUp")]
    two_digits = None
    screen = session.screen
    screen.button(True)
    deadline = time.monotonic() + xs.WAIT
    try:
        while two_digits is None:
            if time.monotonic() > deadline:
                raise RuntimeError("the angle label did not reach two digits; seen %d" % len(seen))
            shot = session.capture(xs.ANGLE_LABEL)
            key = xs.angle_label_key(shot, "ImgAngUp")
            if key != seen[-1]:
                seen.append(key)
                if shot.crop(0, 0, 362 - xs.ANGLE_LABEL[0], xs.ANGLE_LABEL[3]) != left_columns:
                    two_digits = len(seen) - 1
            time.sleep(0.002)
    finally:
        screen.button(False)
    # Steps the timer made before the release got through still count: watch until it is quiet.
    stable_since = time.monotonic()
    while time.monotonic() - stable_since < xs.QUIET:
        key = xs.angle_label_key(session.capture(xs.ANGLE_LABEL), "ImgAngUp")
        if key != seen[-1]:
            seen.append(key)
            stable_since = time.monotonic()
        time.sleep(0.002)
    angle = len(seen) - 1
    log("angle label: two digits after %d changes, %d when released" % (two_digits, angle))
    checks.expect(two_digits == 10, "the label's first two-digit value is the tenth step (%d)" %
                  two_digits)
    checks.expect(len(set(seen)) == len(seen), "every angle shows a label of its own")
    return angle


def check_composite(checks, picture, name, scale, photo_colour, item):
    """scale: the saved picture's scale over the photo (0: the stage as shown); item: the turned
    glasses as seen on the stage: centre, length, height and the counter-clockwise angle."""

    def to_picture(sx, sy):
        if scale == 0:
            return (round(sx), round(sy))
        return (round((sx - PHOTO_AT[0]) * scale), round((sy - PHOTO_AT[1]) * scale))

    (cx, cy), length, height, angle = item
    photo_points = [(PHOTO_AT[0] + 30, PHOTO_AT[1] + 30), (PHOTO_AT[0] + 450, PHOTO_AT[1] + 250),
                    (cx, cy + 70), (cx - 100, cy)]
    for sx, sy in photo_points:
        px, py = to_picture(sx, sy)
        got = picture.mean(px, py)
        checks.expect(xs.near(got, photo_colour),
                      "%s: photo at (%d, %d) is %s, found %s" % (name, px, py, photo_colour, got))
    # Flipped: yellow left of the centre, magenta right; +-45 lies beyond the unzoomed half
    # width (36.5). Of the two right-hand corners of the unturned item, the turn takes one
    # outside it; the left-hand ones likewise.
    half_w, half_h = length / 2, height / 2
    probes = [(-45, 0), (-20, 0), (20, 0), (45, 0)]
    probes += [(sx * 0.84 * half_w, sy * 0.9 * half_h) for sx in (-1, 1) for sy in (-1, 1)]
    for dx, dy in probes:
        colour = expected_colour(dx, dy, half_w, half_h, angle, photo_colour)
        if colour is None:
            continue
        px, py = to_picture(cx + dx, cy + dy)
        got = picture.mean(px, py, 1)
        checks.expect(xs.near(got, colour), "%s: at (%d, %d) the turned item shows %s, found %s" %
                      (name, px, py, colour, got))


def right_half(geometry):
    left, top, width, height = geometry
    return [left + width // 2, top, width - width // 2, height]


def expect_box(checks, shot, geometry, what):
    """On the stage the glasses show their right half only: the colour of the picture's
    bottom-left pixel (the left half's) is the layer's transparent one."""
    found = item_box(shot)
    expected = right_half(geometry)
    checks.expect(found is not None and all(abs(a - b) <= 1 for a, b in zip(found, expected)),
                  "%s: the glasses' right half is at %s, expected %s" % (what, found, expected))


def run(args):
    display = xs.display_or_exit("the end-to-end test", ("xdotool", "djpeg"))
    work = tempfile.mkdtemp(prefix="tavix-e2e-")
    tree = os.path.join(work, "Tavix")
    lay_out_tree(tree, args.pack)
    program = xs.copy_program(args.program, tree)
    vorsel = os.path.join(tree, "Vorsel")
    checks = xs.Checks(log)
    session = xs.Session(display, log)
    RUNNING.append(session)
    stderr_path = os.path.join(work, "stderr.txt")
    stage_rect = xs.STAGE
    with open(stderr_path, "wb") as stderr:
        session.start(program, stderr=stderr)
    try:
        # The album photo amy fills the stage at start-up.
        session.wait_until(lambda: xs.near(session.capture(stage_rect).at(
            PHOTO_AT[0] + 30, PHOTO_AT[1] + 30), TEAL), "the album photo")
        # A category, then its first thumbnail onto the glasses layer at (0, 73), 73 x 24 (its
        # magenta half does not show off the photo).
        session.changes(xs.STRIP, lambda: session.click_control("ImgBtGlas"))
        session.changes(stage_rect, lambda: session.click(*xs.slot_centre(1)))
        geometry = [0, 73, 73, 24]
        # The layer menu pops below its button; the third item is the glasses.
        session.click_control("ImgBtSelLayer")
        checks.expect(bool(session.wait_for_other_window()), "the layer menu opens")
        session.key("Down", "Down", "Down", "Return")
        checks.expect(session.no_other_windows(), "the layer menu closes")
        # A drag that starts on the stage moves the edit layer by the pointer's travel between
        # the press and the release. The program reads where the pointer is when it handles each
        # of them, so the pointer stays put until the press is handled: a key typed into the
        # member-name box after it (events are handled in turn) shows when, as the rename button
        # appears. The box is cleared before its next use.
        session.click_control("EdMembName")
        session.key("End")
        travel = (250, 150)
        start = (stage_rect[0] + 300, stage_rect[1] + 300)

        def press_handled():
            session.changes(xs.CONTROLS["ImgRename"], lambda: session.type("x"))

        shot = session.changes(stage_rect, lambda: session.drag(
            *start, start[0] + travel[0], start[1] + travel[1], after_press=press_handled))
        geometry = [geometry[0] + travel[0], geometry[1] + travel[1]] + geometry[2:]
        expect_box(checks, shot, geometry, "after the drag")
        # Quick zoom grows the layer about its centre until it is wider than the picture (120):
        # one step for each click, each seen on the stage.
        for _ in range(10):
            if geometry[2] > 120:
                break
            shot = session.changes(stage_rect, lambda: session.click_control("ImgBtZoomInQ"))
            geometry = quick_zoom_in(geometry, 120)
            expect_box(checks, shot, geometry, "after a quick zoom")
        checks.expect(geometry[2:] == [130, 43], "six quick zooms make it 130 x 43: %s" % geometry)
        # One more click does nothing at the limit; the flip that follows shows it. The flip
        # turns the right half from yellow to magenta.
        mid = (geometry[0] + geometry[2] // 2 + 20, geometry[1] + geometry[3] // 2)
        checks.expect(xs.near(shot.at(*mid), YELLOW), "before the flip the right half is yellow")
        session.click_control("ImgBtZoomInQ")
        shot = session.changes(stage_rect, lambda: session.click_control("ImgBtOver"))
        expect_box(checks, shot, geometry, "a quick zoom at the limit, then the flip")
        checks.expect(xs.near(shot.at(*mid), MAGENTA), "after the flip the right half is magenta")
        log("glasses before the turn: %s" % geometry)
        # The angle: hold the up arrow (counter-clockwise), read the label, then turn.
        angle = hold_angle_up(session, checks)
        shot = session.changes(stage_rect, lambda: session.click_control("ImgBtTurn", dx=12))
        # The turn keeps the centre; the item's size after it is read off the stage.
        box = item_box(shot)
        centre = (box[0] + box[2] / 2, box[1] + box[3] / 2)
        before = (geometry[0] + geometry[2] / 2, geometry[1] + geometry[3] / 2)
        checks.expect(all(abs(a - b) <= 2 for a, b in zip(centre, before)),
                      "the turn keeps the centre %s: %s" % (before, centre))
        length, height = unturned_size(box, angle)
        log("turned glasses: box %s, %.1f x %.1f" % (box, length, height))
        checks.expect(length > 100 and height > 20, "the turned item is %.0f x %.0f" %
                      (length, height))
        item = (before, length, height, angle)

        # Save at the starting scale 2, then at scale 0 (the track bar's end).
        save_and_answer_no(session, checks, os.path.join(vorsel, "Vorsel_1.jpg"))
        session.click_control("TrackSizeN")
        session.key("End")
        save_and_answer_no(session, checks, os.path.join(vorsel, "Vorsel_2.jpg"))

        # Enter on a member name loads that album photo; then save at scale 4 (the bar's top).
        session.click_control("EdMembName")
        session.key("ctrl+a", "BackSpace")
        session.type("zed")
        shot = session.changes(stage_rect, lambda: session.key("Return"))
        checks.expect(xs.near(shot.at(PHOTO_AT[0] + 30, PHOTO_AT[1] + 30), ORANGE),
                      "Enter on zed shows that photo")
        checks.expect(not session.other_windows(), "Enter on zed shows no message")
        session.click_control("TrackSizeN")
        session.key("Home")
        save_and_answer_no(session, checks, os.path.join(vorsel, "Vorsel_3.jpg"))

        # A rename of the album photo last applied (amy.bmp).
        session.click_control("EdMembName")
        session.key("ctrl+a", "BackSpace")
        session.type("Bea")
        session.click_control("ImgRename")
        want = ["Bea.bmp", "zed.bmp"]
        listing = lambda: sorted(os.listdir(os.path.join(tree, "photo")))  # noqa: E731
        try:
            session.wait_until(lambda: listing() == want, "the rename")
        except RuntimeError:
            pass
        checks.expect(listing() == want, "the rename gives %s" % listing())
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
    checks.expect(saved == ["Vorsel_1.jpg", "Vorsel_1.look", "Vorsel_2.jpg", "Vorsel_2.look",
                            "Vorsel_3.jpg", "Vorsel_3.look"],
                  "the save folder holds exactly the three saves and their looks: %s" % saved)
    expected = {"Vorsel_1.jpg": (2, TEAL), "Vorsel_2.jpg": (0, TEAL), "Vorsel_3.jpg": (4, ORANGE)}
    for name, (scale, photo_colour) in expected.items():
        path = os.path.join(vorsel, name)
        if not os.path.exists(path):
            continue
        picture = xs.Picture(path)
        size = (623, 525) if scale == 0 else (PHOTO[0] * scale, PHOTO[1] * scale)
        checks.expect((picture.width, picture.height) == size,
                      "%s is %dx%d, expected %dx%d" % (name, picture.width, picture.height, *size))
        if (picture.width, picture.height) == size:
            check_composite(checks, picture, name, scale, photo_colour, item)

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
    parser.add_argument("--timeout", type=float, default=560)
    args = parser.parse_args()
    xs.watchdog(args.timeout, RUNNING, log)
    sys.exit(run(args))


if __name__ == "__main__":
    main()
