"""The installed program, run from a staged install (DESTDIR) with a fresh home.

The first start copies the sample album into the home's data folder; a hair style is applied and
the composition saved, and the save must turn up below that home, with the staged data untouched.
A second start with a photo on the command line shows that photo on the stage and copies nothing
again.

Usage: installed_run.py --stage STAGE   (STAGE holds usr/bin/tavix and usr/share/tavix)
"""

import argparse
import os
import shutil
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "e2e"))
import xsession as xs  # noqa: E402

PHOTO_AT = (88, 7)  # the photo layer's place on the stage
VIOLET = (120, 40, 200)
RUNNING = []


def log(message):
    print(message, flush=True)


def snapshot(root):
    """Every file below root with its size and time, to show that nothing was written there."""
    entries = []
    for folder, dirs, files in os.walk(root):
        for name in sorted(dirs + files):
            path = os.path.join(folder, name)
            info = os.lstat(path)
            entries.append((os.path.relpath(path, root), info.st_size, info.st_mtime_ns))
    return sorted(entries)


def start(display, program, home, stderr, args=()):
    session = xs.Session(display, log)
    # A fresh user: only HOME tells where the user's folders are.
    session.env["HOME"] = home
    for name in ("XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME"):
        session.env.pop(name, None)
    RUNNING.append(session)
    session.start(program, stderr=stderr, args=args)
    return session


def run(args):
    display = xs.display_or_exit("the installed-program test", ("xdotool",))
    stage = os.path.abspath(args.stage)
    program = os.path.join(stage, "usr", "bin", "tavix")
    data = os.path.join(stage, "usr", "share", "tavix")
    checks = xs.Checks(log)
    if not os.path.isfile(program) or not os.path.isfile(os.path.join(data, "dat", "pic.dat")):
        log("FAIL the staged install lacks the program or its package below %s" % stage)
        return 1
    work = tempfile.mkdtemp(prefix="tavix-installed-")
    home = os.path.join(work, "home")
    os.makedirs(home)
    user = os.path.join(home, ".local", "share", "tavix")
    shipped = snapshot(data)
    samples = sorted(os.listdir(os.path.join(data, "photo")))
    stderr_path = os.path.join(work, "stderr.txt")

    with open(stderr_path, "wb") as stderr:
        session = start(display, program, home, stderr)
    try:
        album = os.path.join(user, "photo")
        checks.expect(os.path.isdir(album) and sorted(os.listdir(album)) == samples,
                      "the first start copies the sample album into %s" % album)
        # A hair style from the shipped package onto the stage, then a save answered No.
        session.changes(xs.STRIP, lambda: session.click_control("ImgBtHairStyle"))
        session.changes(xs.STAGE, lambda: session.click(*xs.slot_centre(1)))
        session.click_control("ImgBtSavePhoto")
        checks.expect(bool(session.wait_for_other_window()), "the save asks its question")
        saved = os.path.join(user, "Vorsel", "Vorsel_1.jpg")
        try:
            session.wait_until(lambda: os.path.exists(saved), saved)
        except RuntimeError:
            pass
        checks.expect(os.path.isfile(saved), "the save is %s" % saved)
        if os.path.isfile(saved):
            with open(saved, "rb") as f:
                checks.expect(f.read(2) == b"\xff\xd8", "the save is a JPEG file")
        checks.expect(session.dismiss_others(), "Escape answers the question")
        checks.expect(session.stop() == 0, "the program closes with its close button")
    finally:
        session.kill()
    checks.expect(os.path.isfile(os.path.join(user, "sys", "config.ini")),
                  "the settings are in the user's folder")
    checks.expect(snapshot(data) == shipped, "nothing below the staged data changed")

    # Second start: a photo on the command line; the album the user thinned stays thinned.
    os.remove(os.path.join(album, samples[0]))
    photo = os.path.join(home, "customer.bmp")
    xs.write(photo, xs.flat_bmp(300, 240, VIOLET))
    with open(stderr_path, "ab") as stderr:
        session = start(display, program, home, stderr, args=(photo,))
    try:
        try:
            session.wait_until(lambda: xs.near(session.capture(xs.STAGE).at(
                PHOTO_AT[0] + 30, PHOTO_AT[1] + 30), VIOLET), "the photo of the command line")
            shown = True
        except RuntimeError:
            shown = False
        checks.expect(shown, "the photo named on the command line is on the stage")
        checks.expect(sorted(os.listdir(album)) == samples[1:],
                      "a later start copies no sample again")
        checks.expect(session.stop() == 0, "the program closes again")
    finally:
        session.kill()

    if checks.failures:
        with open(stderr_path, "rb") as f:
            log("program stderr:\n" + f.read().decode("utf-8", "replace")[-4000:])
        log("%d check(s) failed" % len(checks.failures))
        return 1
    shutil.rmtree(work, ignore_errors=True)
    log("all checks passed")
    return 0


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--stage", required=True)
    parser.add_argument("--timeout", type=float, default=500)
    args = parser.parse_args()
    xs.watchdog(args.timeout, RUNNING, log)
    sys.exit(run(args))


if __name__ == "__main__":
    main()
