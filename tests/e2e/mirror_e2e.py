#!/usr/bin/python3
"""End-to-end run of the live mirror, on the real program with a video file as its camera.

The sample tree is copied beside a copy of the program; the face model is the installed one. The
video is made here: the album's photograph as every frame of a Motion-JPEG AVI. The run: the
photograph on the stage and a pair of glasses from the catalog; once the fit button shows the
model is read, the camera window on the video, a take of the frame the mirror drew, keep, and a
save at scale 2. Around the eyes the save must differ from the bare photograph (the glasses went
onto the kept frame's eyes) while the photo's corner stays the same.

Usage: mirror_e2e.py --program BUILD/Tavix/tavix --tree BUILD/Tavix [--keep]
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
CAMERA_BUTTON = (654, 647, 32, 32)
TEAL = (31, 95, 102)  # the ready fit button's tile
VIEW_GROUND = (0x15, 0x46, 0x4C)  # the camera view's backdrop
# Hand-marked in the 512 x 512 photograph (tests/face/astronaut-eyes.txt).
EYES = ((201.5, 101.6), (246.5, 103.1))
# The camera window's row of buttons: take, retake, keep (each at least 80 pixels wide at the
# window's left margin); their centres from the window's left and bottom edges.
TAKE = (50, 24)
KEEP = (222, 24)
RUNNING = []


def log(message):
    print("[mirror-e2e %s] %s" % (time.strftime("%H:%M:%S"), message), flush=True)


class Scaled:
    """A picture read at another size, nearest pixel."""

    def __init__(self, picture, width, height):
        self.picture, self.width, self.height = picture, width, height

    def at(self, x, y):
        return self.picture.at(min(x * self.picture.width // self.width, self.picture.width - 1),
                               min(y * self.picture.height // self.height,
                                   self.picture.height - 1))


def run(args):
    display = xs.display_or_exit("the mirror run", ("xdotool", "djpeg"))
    if not os.path.isfile(MODEL):
        print("FAIL: no face model at %s (Debian's libdlib-data)" % MODEL, flush=True)
        return 1
    work = tempfile.mkdtemp(prefix="tavix-mirror-")
    tree = os.path.join(work, "Tavix")
    shutil.copytree(args.tree, tree, ignore=shutil.ignore_patterns("tavix", "Vorsel", "sys"))
    os.makedirs(os.path.join(tree, "Vorsel"))
    os.makedirs(os.path.join(tree, "sys"))
    program = xs.copy_program(args.program, tree)
    vorsel = os.path.join(tree, "Vorsel")
    photo = os.path.join(tree, "photo", "astronaut.jpg")
    video = os.path.join(work, "customer.avi")
    with open(photo, "rb") as f:
        xs.write(video, xs.mjpeg_avi(f.read(), 512, 512, 30))
    session = xs.Session(display, log)
    RUNNING.append(session)
    stage = xs.STAGE
    failures = []

    def expect(condition, what):
        log(("ok   " if condition else "FAIL ") + what)
        if not condition:
            failures.append(what)

    def click_in(geometry, offset):
        x, y, _, height = geometry
        session.xdo("mousemove", x + offset[0], y + height - offset[1], "click", 1)

    with open(os.path.join(work, "stderr.txt"), "wb") as stderr:
        env = {"TAVIX_FACE_MODEL": MODEL}
        if "ASAN_OPTIONS" in os.environ:
            # On a display the video player loads libraries (OpenGL's among them) that are gone
            # by the leak check, which then reports their allocations with no name to suppress
            # them by. The player's own paths are leak-checked offscreen by the camera tests.
            env["ASAN_OPTIONS"] = os.environ["ASAN_OPTIONS"] + ":detect_leaks=0"
        session.start(program, extra_env=env, stderr=stderr,
                      args=("--camera-file", video))
    ended_early = False
    try:
        session.settled(stage)
        # The album lists BMP names before JPEG names: the photograph is the fourth.
        session.changes(stage, lambda: session.click(*xs.slot_centre(4)))
        session.changes(xs.STRIP, lambda: session.click_control("ImgBtGlas"))
        session.changes(stage, lambda: session.click(*xs.slot_centre(1)))
        # The model is read once the fit button can act.
        session.wait_until(lambda: xs.near(session.capture(FIT_BUTTON).at(5, 16), TEAL, 12),
                           "the fit button to show it can act", timeout=120)
        session.click(CAMERA_BUTTON[0] + 16, CAMERA_BUTTON[1] + 16)
        others = session.wait_for_other_window()
        expect(bool(others), "the camera window opens")
        wid = others[0]
        geometry = session.wait_until(lambda: session.geometry(wid), "the camera window's place")
        log("camera window at %s" % (geometry,))
        x, y, width, height = geometry

        def view_shows_frame():
            shot = session.screen.grab(x + width // 4, y + height // 3, width // 2, 8)
            return not xs.near(shot.at(width // 4, 4), VIEW_GROUND, 6)

        # In the mirror a frame is shown only once drawn with its items.
        # The first start of the player may scan its plug-ins on a busy machine.
        session.wait_until(view_shows_frame, "the mirror's first frame", timeout=240)

        def keep_button():
            return session.screen.grab(x + KEEP[0] - 30, y + height - KEEP[1] - 8, 60, 16)

        idle_keep = keep_button()
        click_in(geometry, TAKE)
        # Keep can act once the frame is taken; its label then turns from grey to black.
        session.wait_until(lambda: keep_button() != idle_keep, "the keep button to be enabled")
        before = session.capture(stage)
        click_in(geometry, KEEP)
        expect(session.no_other_windows(), "keep closes the camera window")
        session.settled(stage, since=before)
        session.click_control("ImgBtSavePhoto")
        expect(bool(session.wait_for_other_window()), "the save asks its question")
        path = os.path.join(vorsel, "Vorsel_1.jpg")
        expect(bool(session.wait_until(lambda: os.path.exists(path), path)), path + " is written")
        expect(session.dismiss_others(), "Escape answers the question")
    except Exception:
        ended_early = True
        raise
    finally:
        code = session.stop()
        if ended_early or code != 0:
            # The program's own report (a sanitizer's, a Qt warning) says why it went wrong.
            with open(os.path.join(work, "stderr.txt"), "rb") as report:
                tail = report.read().decode("utf-8", "replace").splitlines()[-80:]
            for line in tail:
                log("program: " + line)
    expect(code == 0, "the close button ends the program cleanly")
    saved = xs.Picture(os.path.join(vorsel, "Vorsel_1.jpg"))
    bare = Scaled(xs.Picture(photo), saved.width, saved.height)
    log("saved %d x %d" % (saved.width, saved.height))
    expect(saved.width == saved.height, "the kept photo is the square frame")
    k = saved.width / 512.0
    (lx, ly), (rx, ry) = EYES
    d = (rx - lx) * k

    def box(cx, cy, half_w, half_h):
        return (cx * k - half_w, cy * k - half_h, cx * k + half_w, cy * k + half_h)

    expect(xs.changed_share(bare, saved, box(lx, ly, d / 2, d / 3)) > 0.1,
           "glasses around the left eye")
    expect(xs.changed_share(bare, saved, box(rx, ry, d / 2, d / 3)) > 0.1,
           "glasses around the right eye")
    expect(xs.changed_share(bare, saved, box(224, 40, d / 2, d / 4)) < 0.1,
           "the forehead above them is the photo's")
    # (The lower left corner carries the shop's logo.)
    expect(xs.changed_share(bare, saved, (saved.width - 40, 0, saved.width, 40)) < 0.02,
           "the photo's upper right corner is the photo's")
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
    parser.add_argument("--timeout", type=float, default=500)
    args = parser.parse_args()

    xs.watchdog(args.timeout, RUNNING, log)
    sys.exit(run(args))


if __name__ == "__main__":
    main()
