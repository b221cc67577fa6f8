#!/usr/bin/python3
"""Looks end to end: the real program on an X display, driven with xdotool as a user drives it.

The tree beside the copied program holds a package of two items (glasses and a necklace, each
with its description) and one album photo. The run keeps two looks (the glasses; the glasses and
the necklace), opens the compare window, brings the first look back with a click on its picture,
prints the sheet of both as a PDF and reads the PDF's text. Then it saves the first look, puts the
necklace on again, and opens the saved look from the customer's history in the strip.

Usage: looks_e2e.py --program BUILD/Tavix/tavix --pack BUILD/tools/tavix-pack/tavix-pack
The display comes from TAVIX_TEST_DISPLAY, as for the other end-to-end tests.

Nothing waits a fixed time: each step waits for what it changes on the screen, a window or a file.
"""

import argparse
import os
import shutil
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import xsession as xs  # noqa: E402

TEAL = (0, 128, 128)
MAGENTA = (200, 0, 200)
GOLD = (230, 180, 20)
PHOTO = (489, 506)
PHOTO_AT = (88, 7)
GLASSES_TEXT = "试戴眼镜"
NECKLACE_TEXT = "珍珠项链"
# Controls beyond the shared table: the keep, compare and print buttons.
KEEP = (838 + 16, 628 + 16)
COMPARE = (112 + 16, 647 + 16)
PRINT = (433 + 13, 41 + 13)

RUNNING = []


def log(message):
    print("[e2e-looks %s] %s" % (time.strftime("%H:%M:%S"), message), flush=True)


def framed(width, height, colour):
    return xs.bmp24(width, height, lambda x, y: colour if 2 <= x < width - 2 and
                    2 <= y < height - 2 else (255, 255, 255))


def lay_out_tree(tree, packer):
    source = os.path.join(tree, "..", "package-source")
    # A white border: white (and the bottom-left pixel's colour) is the empty part of an item.
    xs.write(os.path.join(source, "GL1_1.bmp"), framed(120, 40, MAGENTA))
    xs.write(os.path.join(source, "GL1.bmp"), xs.flat_bmp(45, 55, MAGENTA))
    xs.write(os.path.join(source, "NL1_1.bmp"), framed(150, 60, GOLD))
    xs.write(os.path.join(source, "NL1.bmp"), xs.flat_bmp(45, 55, GOLD))
    xs.write(os.path.join(source, "CR0.cur"), xs.tiny_cursor())
    xs.write(os.path.join(source, "goodsinfo.txt"),
             ("GL1=%s\r\nNL1=%s\r\n" % (GLASSES_TEXT, NECKLACE_TEXT)).encode("utf-8"))
    xs.pack(packer, source, os.path.join(tree, "dat", "pic.dat"))
    xs.write(os.path.join(tree, "photo", "amy.bmp"), xs.flat_bmp(*PHOTO, TEAL))
    os.makedirs(os.path.join(tree, "sys"), exist_ok=True)
    os.makedirs(os.path.join(tree, "Vorsel"), exist_ok=True)


def apply_first_item(session, category):
    session.changes(xs.STRIP, lambda: session.click_control(category))
    return session.changes(xs.STAGE, lambda: session.click(*xs.slot_centre(1)))


def answer_with(session, key):
    """The program's question window gets `key` once it is drawn; waits until it has gone. The
    key goes again only to the same window while it stays: a key sent before the window took
    the focus is lost, and a second question must not get it."""
    others = session.wait_for_other_window()
    if not others:
        return False
    question = others[0]
    deadline = time.monotonic() + xs.WAIT
    while time.monotonic() < deadline:
        geometry = session.geometry(question)
        if geometry is None:
            break
        left, top, width, height = geometry
        session.settled((left - session.origin[0], top - session.origin[1], width, height))
        session.xdo("windowfocus", "--sync", question, check=False, timeout=10)
        session.xdo("key", key, check=False)
        try:
            session.wait_until(lambda: question not in session.other_windows(),
                               "the question to close", timeout=10, poll=0.1)
            break
        except RuntimeError:
            continue
    return question not in session.other_windows()


def wait_for_file(session, path):
    try:
        return session.wait_until(lambda: os.path.exists(path) and os.path.getsize(path) > 0, path)
    except RuntimeError:
        return False


def pdf_text(path):
    return subprocess.run(["pdftotext", path, "-"], check=True, capture_output=True,
                          timeout=60).stdout.decode("utf-8", "replace")


def run(args):
    display = xs.display_or_exit("the looks end-to-end test", ("xdotool", "pdftotext"))
    work = tempfile.mkdtemp(prefix="tavix-e2e-looks-")
    tree = os.path.join(work, "Tavix")
    lay_out_tree(tree, args.pack)
    program = xs.copy_program(args.program, tree)
    vorsel = os.path.join(tree, "Vorsel")
    checks = xs.Checks(log)
    session = xs.Session(display, log)
    RUNNING.append(session)
    stage = xs.STAGE
    stderr_path = os.path.join(work, "stderr.txt")
    with open(stderr_path, "wb") as stderr:
        session.start(program, stderr=stderr)
    try:
        session.wait_until(lambda: xs.near(session.capture(stage).at(
            PHOTO_AT[0] + 30, PHOTO_AT[1] + 30), TEAL), "the album photo")

        # Look 1: the glasses. Kept; the next click is handled after the keep, in turn.
        look1 = apply_first_item(session, "ImgBtGlas")
        session.click(*KEEP)
        # Look 2: the necklace as well. Kept.
        look2 = apply_first_item(session, "ImgBtNeck")
        checks.expect(look2 != look1, "the necklace changes the stage")
        session.click(*KEEP)

        # The compare window: the first look's picture lies in the left half, the second's in
        # the right. A click on the left one brings look 1 back to the stage.
        session.click(*COMPARE)
        others = session.wait_for_other_window()
        checks.expect(bool(others), "the compare window opens")
        if others:
            geometry = session.wait_until(lambda: session.geometry(others[0]),
                                          "the compare window's place")
            left, top, width, height = geometry
            rect = (left - session.origin[0], top - session.origin[1], width, height)
            session.settled(rect)
            log("compare window at %s" % (geometry,))
            point = (left + width // 4, top + height * 2 // 5)
            session.xdo("mousemove", *point, "click", 1)
        # The window lies over the stage: closed, it shows what the click brought back.
        checks.expect(session.dismiss_others(), "Escape closes the compare window")
        try:
            session.wait_until(lambda: session.capture(stage) == look1, "the first look")
            back = True
        except RuntimeError:
            back = False
        checks.expect(back, "a click on the first look brings it back to the stage")

        # The sheet of both kept looks as a PDF (the default answer of the question), then No
        # to opening it.
        session.click(*PRINT)
        checks.expect(answer_with(session, "Return"), "the sheet's question takes Return (PDF)")
        pdf = os.path.join(vorsel, "Vorsel_1.pdf")
        checks.expect(wait_for_file(session, pdf), "the sheet is written as Vorsel_1.pdf")
        checks.expect(answer_with(session, "Escape"), "Escape answers the question to open it")
        if os.path.exists(pdf):
            text = session.wait_until(lambda: pdf_text(pdf), "the PDF's text")
            log("sheet text: %r" % text[:400])
            checks.expect("造型 1" in text and "造型 2" in text, "the sheet shows two looks")
            checks.expect(text.count(GLASSES_TEXT) == 2,
                          "both looks list the glasses (%d)" % text.count(GLASSES_TEXT))
            checks.expect(text.count(NECKLACE_TEXT) == 1,
                          "the second look lists the necklace (%d)" % text.count(NECKLACE_TEXT))

        # Save look 1; put the necklace on again; the customer's history opens look 1 again.
        # (The sheet's PDF takes no number of the pictures' series.)
        session.click_control("ImgBtSavePhoto")
        checks.expect(wait_for_file(session, os.path.join(vorsel, "Vorsel_1.look")),
                      "the save writes its look")
        checks.expect(answer_with(session, "Escape"), "Escape answers the save's question")
        # The strip still shows the necklaces.
        again = session.changes(stage, lambda: session.click(*xs.slot_centre(1)))
        checks.expect(again == look2, "the necklace is on again")
        session.changes(xs.STRIP, lambda: session.click_control("ImgBtHistory"))
        opened = session.changes(stage, lambda: session.click(*xs.slot_centre(1)))
        checks.expect(opened == look1, "the look from the history is the look saved")
        checks.expect(session.alive(), "the program still runs")
    except Exception as e:  # noqa: BLE001 - any failure ends the run with its reason
        checks.expect(False, "the run: %s" % e)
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
    if checks.failures:
        log("%d check(s) failed; the tree is kept in %s" % (len(checks.failures), work))
        return 1
    log("all checks passed")
    if not args.keep:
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
