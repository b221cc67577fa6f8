"""Driving the real program on an X display with xdotool, as a user would.

Shared by the end-to-end test and the random-action run: the program's tree, starting and
stopping it, finding its windows, clicks at window coordinates, keys.
"""

import ctypes
import ctypes.util
import os
import shutil
import signal
import struct
import subprocess
import threading
import time

SKIP = 77  # ctest's skip code

# Time-outs for waiting on the program. Generous: a sanitized build on a loaded machine is slow,
# and a wait ends as soon as its condition holds.
WAIT = 90
# A region counts as settled once its pixels stay the same this long.
QUIET = 0.5


def display_or_exit(what, tools=()):
    """The display for the run. Without one (or without a tool), the run is skipped when started
    by hand, and fails when the test command or CI asked for it (TAVIX_REQUIRE_DISPLAY, CI)."""
    display = os.environ.get("TAVIX_TEST_DISPLAY", "")
    missing = "TAVIX_TEST_DISPLAY is not set (no X display for %s)" % what if not display else ""
    for tool in tools:
        if not missing and not shutil.which(tool):
            missing = "%s is not installed (needed by %s)" % (tool, what)
    if not missing:
        return display
    required = os.environ.get("TAVIX_REQUIRE_DISPLAY", "") not in ("", "0") or \
        os.environ.get("CI", "") not in ("", "0", "false")
    if required:
        print("FAIL: %s, but this run requires it" % missing, flush=True)
        raise SystemExit(1)
    print("SKIP: %s" % missing, flush=True)
    raise SystemExit(SKIP)

# Window coordinates (left, top, width, height) of the controls the runs use.
CONTROLS = {
    "ImgBtSelLayer2": (11, 38, 64, 33),
    "ImgBtSelLayer": (55, 38, 20, 33),
    "ImgBtEye": (82, 45, 26, 24),
    "ImgBtZoomOutQ": (135, 38, 32, 32),
    "ImgBtZoomOut": (172, 38, 32, 32),
    "ImgBtZoomIn": (209, 38, 32, 32),
    "ImgBtZoomInQ": (246, 38, 32, 32),
    "ImgBtOver": (288, 38, 32, 32),
    "ImgBtTurn": (325, 38, 52, 32),
    "ImgAngUp": (362, 39, 7, 14),
    "ImgAngDown": (362, 56, 7, 14),
    "ImgBtSavePhoto": (380, 39, 32, 32),
    "TrackSizeN": (414, 40, 17, 33),
    "ImgAD": (460, 36, 215, 37),
    "ImgBtOpenPhoto": (692, 46, 32, 32),
    "EdMembName": (736, 46, 79, 26),
    "ImgRename": (818, 49, 27, 27),
    "ImgBtHistory": (847, 50, 24, 24),
    "ImgBtHeaddress": (838, 92, 32, 32),
    "ImgBtHairStyle": (838, 129, 32, 32),
    "ImgBtGlas": (838, 166, 32, 32),
    "ImgBtEardrop": (838, 203, 32, 32),
    "ImgBtNeck": (838, 240, 32, 32),
    "ImgBtBrooch": (838, 277, 32, 32),
    "ImgBtNecktie": (838, 314, 32, 32),
    "ImgBtSpare": (838, 351, 32, 32),
    "ImgBtAlmb": (838, 388, 32, 32),
    "ImgBtPreview": (838, 426, 32, 32),
    "ImgAbout": (838, 466, 32, 32),
    "ImgBtNarrowU": (53, 638, 23, 23),
    "ImgBtNarrowL": (29, 661, 23, 23),
    "ImgBtNarrowR": (77, 661, 23, 23),
    "ImgBtNarrowD": (53, 684, 23, 23),
    "ImgURL": (155, 616, 280, 70),
    "ImgBtF": (497, 647, 32, 32),
    "ImgBtS": (540, 647, 32, 32),
    "ImgBtB": (580, 648, 32, 32),
    "ImgBtPagUp": (698, 649, 19, 19),
    "ImgBtMovUp": (723, 649, 19, 19),
    "ImgBtMovDn": (748, 650, 19, 19),
    "ImgBtPagDn": (772, 649, 19, 19),
    "ImgBtChgBg": (802, 642, 30, 30),
    "ImgBtClose": (812, 674, 40, 23),
    "ImgSysCls": (839, 6, 21, 21),
    "ScoBxShow": (31, 94, 623, 525),
    "ScoBxImgList": (688, 77, 145, 561),
}
STAGE = CONTROLS["ScoBxShow"]
STRIP = CONTROLS["ScoBxImgList"]
# The five slots inside the strip (tops as start-up places them).
SLOTS = [(25, top, 90, 110) for top in (10, 140, 270, 400, 530)]


# The angle label: one digit at x 362, two from 359. The arrows lie over parts of it and the
# pressed one moves by a pixel, so its pixels are left out when labels are compared.
ANGLE_LABEL = (354, 47, 20, 14)
ANGLE_ARROWS = {"ImgAngUp": (361, 38, 10, 17), "ImgAngDown": (361, 55, 10, 17)}


def angle_label_key(shot, pressed):
    """The label's pixels from a capture of ANGLE_LABEL, without those of the pressed arrow."""
    ax, ay, aw, ah = ANGLE_ARROWS[pressed]
    data = bytearray(shot.data)
    for y in range(shot.height):
        for x in range(shot.width):
            wx, wy = ANGLE_LABEL[0] + x, ANGLE_LABEL[1] + y
            if ax <= wx < ax + aw and ay <= wy < ay + ah:
                data[(y * shot.width + x) * 4:(y * shot.width + x + 1) * 4] = b"\0\0\0\0"
    return bytes(data)


def slot_centre(n):
    left, top, width, height = SLOTS[n - 1]
    return STRIP[0] + left + width // 2, STRIP[1] + top + min(height, 561 - top) // 2


def centre(name, dx=None, dy=None):
    left, top, width, height = CONTROLS[name]
    return left + (width // 2 if dx is None else dx), top + (height // 2 if dy is None else dy)


# ---- files ---------------------------------------------------------------------------------


def bmp24(width, height, colour_at):
    """A bottom-up 24-bit BMP; colour_at(x, y) gives (r, g, b)."""
    stride = (width * 3 + 3) & ~3
    rows = []
    for y in range(height - 1, -1, -1):
        row = bytearray()
        for x in range(width):
            r, g, b = colour_at(x, y)
            row += bytes((b, g, r))
        row += b"\0" * (stride - width * 3)
        rows.append(bytes(row))
    pixels = b"".join(rows)
    header = struct.pack("<2sIHHI", b"BM", 54 + len(pixels), 0, 0, 54)
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 24, 0, len(pixels), 2835, 2835, 0, 0)
    return header + info + pixels


def flat_bmp(width, height, rgb):
    stride = (width * 3 + 3) & ~3
    row = bytes((rgb[2], rgb[1], rgb[0])) * width + b"\0" * (stride - width * 3)
    pixels = row * height
    header = struct.pack("<2sIHHI", b"BM", 54 + len(pixels), 0, 0, 54)
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 24, 0, len(pixels), 2835, 2835, 0, 0)
    return header + info + pixels


def tiny_cursor():
    """A 32 x 32 monochrome cursor file."""
    image = struct.pack("<IiiHHIIiiII", 40, 32, 64, 1, 1, 0, 2 * 32 * 4, 0, 0, 2, 0)
    image += struct.pack("<II", 0x00000000, 0x00FFFFFF)
    image += b"\0" * (32 * 4) + b"\xff" * (32 * 4)
    head = struct.pack("<HHH", 0, 2, 1) + struct.pack("<BBBBHHII", 32, 32, 2, 0, 0, 0, len(image), 22)
    return head + image


def write(path, data):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(data)


def mjpeg_avi(jpeg, width, height, count, fps=15):
    """A Motion-JPEG AVI of `count` copies of one JPEG frame (tavix --camera-file plays it)."""
    def chunk(code, body):
        return code + struct.pack("<I", len(body)) + body + (b"\0" if len(body) % 2 else b"")

    def lst(kind, body):
        return chunk(b"LIST", kind + body)

    avih = struct.pack("<10I4I", 1000000 // fps, len(jpeg) * fps, 0, 0x10, count, 0, 1,
                       len(jpeg), width, height, 0, 0, 0, 0)
    strh = (b"vidsMJPG" + struct.pack("<IHHIIIIIIII", 0, 0, 0, 0, 1, fps, 0, count, len(jpeg),
                                      0xFFFFFFFF, 0) + struct.pack("<4H", 0, 0, width, height))
    strf = struct.pack("<IiiHH4sIiiII", 40, width, height, 1, 24, b"MJPG", width * height * 3,
                       0, 0, 0, 0)
    movi, idx1, offset = b"", b"", 4
    for _ in range(count):
        c = chunk(b"00dc", jpeg)
        idx1 += b"00dc" + struct.pack("<III", 0x10, offset, len(jpeg))
        offset += len(c)
        movi += c
    hdrl = lst(b"hdrl", chunk(b"avih", avih) + lst(b"strl", chunk(b"strh", strh) +
                                                    chunk(b"strf", strf)))
    return chunk(b"RIFF", b"AVI " + hdrl + lst(b"movi", movi) + chunk(b"idx1", idx1))


def pack(packer, source_folder, package):
    os.makedirs(os.path.dirname(package), exist_ok=True)
    subprocess.run([packer, "build", package, source_folder], check=True, timeout=120,
                   stdout=subprocess.DEVNULL)


def read_ppm(data):
    """(width, height, bytes) of a binary PPM (P6, maxval 255)."""
    fields = []
    pos = 0
    while len(fields) < 4:
        while data[pos : pos + 1].isspace():
            pos += 1
        if data[pos : pos + 1] == b"#":
            while data[pos : pos + 1] not in (b"\n", b""):
                pos += 1
            continue
        start = pos
        while not data[pos : pos + 1].isspace():
            pos += 1
        fields.append(data[start:pos])
    assert fields[0] == b"P6", fields[0]
    width, height = int(fields[1]), int(fields[2])
    return width, height, data[pos + 1 :]


class Picture:
    def __init__(self, path):
        out = subprocess.run(["djpeg", "-pnm", path], check=True, capture_output=True,
                             timeout=60).stdout
        self.width, self.height, self.pixels = read_ppm(out)

    def at(self, x, y):
        i = (y * self.width + x) * 3
        return tuple(self.pixels[i : i + 3])

    def mean(self, x, y, r=2):
        """The mean colour of the (2r+1)^2 square around (x, y)."""
        total = [0, 0, 0]
        count = 0
        for yy in range(y - r, y + r + 1):
            for xx in range(x - r, x + r + 1):
                for c, v in enumerate(self.at(xx, yy)):
                    total[c] += v
                count += 1
        return tuple(round(t / count) for t in total)


def changed_share(a, b, box):
    """The share of pixels of box (left, top, right, bottom) that differ clearly between a, b."""
    left, top, right, bottom = (int(v) for v in box)
    changed = total = 0
    for y in range(max(top, 0), min(bottom, a.height)):
        for x in range(max(left, 0), min(right, a.width)):
            total += 1
            if not near(a.at(x, y), b.at(x, y), 40):
                changed += 1
    return changed / max(total, 1)


def near(a, b, tolerance=24):
    return all(abs(p - q) <= tolerance for p, q in zip(a, b))


# ---- pixels and the pointer's button, straight from the X server -------------------------


class _XImage(ctypes.Structure):
    _fields_ = [("width", ctypes.c_int), ("height", ctypes.c_int), ("xoffset", ctypes.c_int),
                ("format", ctypes.c_int), ("data", ctypes.POINTER(ctypes.c_char)),
                ("byte_order", ctypes.c_int), ("bitmap_unit", ctypes.c_int),
                ("bitmap_bit_order", ctypes.c_int), ("bitmap_pad", ctypes.c_int),
                ("depth", ctypes.c_int), ("bytes_per_line", ctypes.c_int),
                ("bits_per_pixel", ctypes.c_int), ("red_mask", ctypes.c_ulong),
                ("green_mask", ctypes.c_ulong), ("blue_mask", ctypes.c_ulong),
                ("obdata", ctypes.c_void_p), ("create_image", ctypes.c_void_p),
                ("destroy_image", ctypes.CFUNCTYPE(ctypes.c_int, ctypes.c_void_p))]


_X_ERROR_HANDLER = ctypes.CFUNCTYPE(ctypes.c_int, ctypes.c_void_p, ctypes.c_void_p)
# Xlib ends the process on a protocol error by default; a failed read is reported instead.
_ignore_x_error = _X_ERROR_HANDLER(lambda display, event: 0)


class Capture:
    """Pixels of a screen rectangle, 32 bits each (blue, green, red, unused)."""

    def __init__(self, width, height, data):
        self.width, self.height, self.data = width, height, data

    def __eq__(self, other):
        return isinstance(other, Capture) and self.data == other.data

    def at(self, x, y):
        i = (y * self.width + x) * 4
        b, g, r = self.data[i : i + 3]
        return (r, g, b)

    def crop(self, left, top, width, height):
        rows = [self.data[((top + y) * self.width + left) * 4 : ((top + y) * self.width + left +
                                                                 width) * 4]
                for y in range(height)]
        return Capture(width, height, b"".join(rows))


class Screen:
    """Reads the screen and presses the pointer's button in this process, without a helper
    process per call: fast enough to watch a label while a button is held."""

    def __init__(self, display):
        self.x11 = ctypes.CDLL(ctypes.util.find_library("X11") or "libX11.so.6")
        self.xtst = ctypes.CDLL(ctypes.util.find_library("Xtst") or "libXtst.so.6")
        self.x11.XOpenDisplay.restype = ctypes.c_void_p
        self.x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
        self.x11.XDefaultRootWindow.restype = ctypes.c_ulong
        self.x11.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
        self.x11.XGetImage.restype = ctypes.POINTER(_XImage)
        self.x11.XGetImage.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int,
                                       ctypes.c_uint, ctypes.c_uint, ctypes.c_ulong, ctypes.c_int]
        self.x11.XFlush.argtypes = [ctypes.c_void_p]
        self.x11.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
        self.x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
        self.x11.XSetErrorHandler.argtypes = [_X_ERROR_HANDLER]
        self.x11.XSetErrorHandler.restype = ctypes.c_void_p
        self.xtst.XTestFakeButtonEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int,
                                                   ctypes.c_ulong]
        self.x11.XSetErrorHandler(_ignore_x_error)
        self.dpy = self.x11.XOpenDisplay(display.encode())
        if not self.dpy:
            raise RuntimeError("cannot open display %s" % display)
        self.root = self.x11.XDefaultRootWindow(self.dpy)

    def grab(self, left, top, width, height):
        image = self.x11.XGetImage(self.dpy, self.root, left, top, width, height,
                                   ctypes.c_ulong(-1).value, 2)  # all planes, ZPixmap
        if not image:
            raise RuntimeError("cannot read the screen at %s" % ((left, top, width, height),))
        try:
            xi = image.contents
            if xi.bits_per_pixel != 32:
                raise RuntimeError("the display has %d bits a pixel, not 32" % xi.bits_per_pixel)
            raw = ctypes.string_at(xi.data, xi.bytes_per_line * height)
            line = width * 4
            if xi.bytes_per_line != line:
                raw = b"".join(raw[y * xi.bytes_per_line : y * xi.bytes_per_line + line]
                               for y in range(height))
            return Capture(width, height, raw)
        finally:
            image.contents.destroy_image(ctypes.cast(image, ctypes.c_void_p))

    def button(self, down):
        self.xtst.XTestFakeButtonEvent(self.dpy, 1, 1 if down else 0, 0)
        self.x11.XSync(self.dpy, 0)

    def close(self):
        if self.dpy:
            self.x11.XCloseDisplay(self.dpy)
            self.dpy = None


# ---- the program on a display --------------------------------------------------------------


class Session:
    def __init__(self, display, log):
        self.display = display
        self.env = dict(os.environ, DISPLAY=display, QT_QPA_PLATFORM="xcb")
        self.env.pop("WAYLAND_DISPLAY", None)
        self.log = log
        self.process = None
        self.wid = None
        self.origin = (0, 0)
        self.screen = None

    def xdo(self, *args, timeout=30, check=True):
        result = subprocess.run(["xdotool", *map(str, args)], env=self.env, capture_output=True,
                                text=True, timeout=timeout)
        if check and result.returncode != 0:
            raise RuntimeError("xdotool %s: %s" % (" ".join(map(str, args)), result.stderr))
        return result.stdout

    def start(self, program, extra_env=None, stderr=None, args=()):
        env = dict(self.env, **(extra_env or {}))
        self.process = subprocess.Popen([program, *args], env=env, stdout=subprocess.DEVNULL,
                                        stderr=stderr or subprocess.DEVNULL,
                                        cwd=os.path.dirname(program), start_new_session=True)
        self.screen = Screen(self.display)

        def main_window():
            if self.process.poll() is not None:
                raise RuntimeError("the program ended at start-up with %s" %
                                   self.process.returncode)
            for wid in self.windows():
                geometry = self.geometry(wid)
                if geometry and geometry[2:] == (877, 711):
                    return wid, geometry
            return None

        self.wid, geometry = self.wait_until(main_window, "the main window", timeout=180)
        self.origin = geometry[:2]
        self.xdo("windowfocus", "--sync", self.wid, timeout=10, check=False)
        self.log("main window %s at %s" % (self.wid, self.origin))
        # Start-up paints the stage and the strip, partly from a loader thread. (The toolbar is
        # left out: the caret may blink in the member-name box.)
        self.settled((STAGE[0], STRIP[1], STRIP[0] + STRIP[2] - STAGE[0], STRIP[3]))

    # ---- waiting for what can be seen ----

    def wait_until(self, condition, what, timeout=WAIT, poll=0.05):
        """Polls condition() until it gives a true value and returns that; raises on time-out."""
        deadline = time.monotonic() + timeout
        while True:
            value = condition()
            if value:
                return value
            if time.monotonic() > deadline:
                raise RuntimeError("waited %d s for %s" % (timeout, what))
            time.sleep(poll)

    def capture(self, rect):
        """The pixels of a rectangle given in window coordinates."""
        left, top, width, height = rect
        return self.screen.grab(self.origin[0] + left, self.origin[1] + top, width, height)

    def settled(self, rect, since=None, timeout=WAIT):
        """Waits until the rectangle differs from `since` (when given) and then stays the same
        for QUIET seconds; returns its pixels."""
        if since is not None:
            self.wait_until(lambda: self.capture(rect) != since, "a change at %s" % (rect,),
                            timeout)
        deadline = time.monotonic() + timeout
        last = self.capture(rect)
        stable_since = time.monotonic()
        while time.monotonic() - stable_since < QUIET:
            if time.monotonic() > deadline:
                raise RuntimeError("the pixels at %s did not settle within %d s" % (rect, timeout))
            time.sleep(0.05)
            now = self.capture(rect)
            if now != last:
                last, stable_since = now, time.monotonic()
        return last

    def changes(self, rect, action, timeout=WAIT):
        """Runs action() and waits until the rectangle has changed and settled again."""
        before = self.capture(rect)
        action()
        return self.settled(rect, since=before, timeout=timeout)

    def windows(self):
        if self.process is None:
            return []
        out = self.xdo("search", "--onlyvisible", "--pid", self.process.pid, check=False,
                       timeout=10)
        return [line for line in out.split() if line]

    def geometry(self, wid):
        out = self.xdo("getwindowgeometry", "--shell", wid, check=False, timeout=10)
        values = dict(line.split("=", 1) for line in out.split() if "=" in line)
        try:
            return (int(values["X"]), int(values["Y"]), int(values["WIDTH"]), int(values["HEIGHT"]))
        except KeyError:
            return None

    def chain(self, commands):
        """Runs xdotool commands (window coordinates already turned into screen ones) in one
        call, followed by a search of the program's visible windows; returns the windows other
        than the main one. One process per action keeps a run fast on a busy machine."""
        out = self.xdo(*commands, "search", "--onlyvisible", "--pid", self.process.pid,
                       check=False, timeout=60)
        return [w for w in out.split() if w and w != self.wid]

    def at(self, x, y):
        # No --sync: it waits for the pointer to move, which never comes when it is already
        # there; the server handles one client's requests in order anyway.
        return ["mousemove", self.origin[0] + x, self.origin[1] + y]

    def other_windows(self):
        return [w for w in self.windows() if w != self.wid]

    def focus_main(self):
        # Without a window manager the keyboard focus does not come back by itself.
        self.xdo("windowfocus", "--sync", self.wid, check=False, timeout=10)

    def alive(self):
        return self.process is not None and self.process.poll() is None

    def move(self, x, y):
        self.xdo("mousemove", self.origin[0] + x, self.origin[1] + y)

    def click(self, x, y):
        self.xdo("mousemove", self.origin[0] + x, self.origin[1] + y, "click", 1)

    def click_control(self, name, dx=None, dy=None):
        self.click(*centre(name, dx, dy))

    def drag(self, x0, y0, x1, y1, after_press=None, steps=8):
        """Press at (x0, y0), move in steps, release at (x1, y1). after_press() runs while the
        button is down, before the pointer leaves its place."""
        self.xdo(*self.at(x0, y0), "mousedown", 1)
        if after_press:
            after_press()
        commands = []
        for i in range(1, steps + 1):
            commands += self.at(x0 + (x1 - x0) * i // steps, y0 + (y1 - y0) * i // steps)
        self.xdo(*commands, "mouseup", 1)

    def key(self, *keys):
        self.xdo("key", "--delay", 60, *keys)

    def type(self, text):
        self.xdo("type", "--delay", 60, text)

    def wait_for_other_window(self, timeout=WAIT):
        """The windows other than the main one, once there is one; [] after the time-out."""

        def others():
            if not self.alive():
                raise RuntimeError("the program ended")
            return self.other_windows()

        try:
            return self.wait_until(others, "a window", timeout, poll=0.1)
        except RuntimeError:
            if not self.alive():
                raise
            return []

    def no_other_windows(self, timeout=WAIT):
        """True once the main window is the program's only one."""
        try:
            return self.wait_until(lambda: not self.other_windows(), "the other windows to close",
                                   timeout, poll=0.1)
        except RuntimeError:
            return False

    def dismiss_others(self, timeout=WAIT):
        """Escape on every window other than the main one until none is left."""
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            others = self.other_windows()
            if not others:
                self.focus_main()
                return True
            for wid in others:
                self.xdo("windowfocus", "--sync", wid, check=False, timeout=10)
                self.xdo("key", "Escape", check=False)
            # The windows close when the program gets to the keys: look again until they have.
            try:
                self.wait_until(lambda: set(self.other_windows()).isdisjoint(others),
                                "the windows to close",
                                timeout=max(deadline - time.monotonic(), 0.1), poll=0.1)
            except RuntimeError:
                pass
        return not self.other_windows()

    def stop(self, timeout=WAIT):
        """Closes the program with its own close button; kills it if that does not end it.
        Returns the exit code (None when it had to be killed)."""
        if not self.alive():
            self.kill()
            return self.process.returncode if self.process else None
        try:
            self.dismiss_others(30)
            self.xdo("windowfocus", "--sync", self.wid, check=False, timeout=10)
            self.click_control("ImgBtClose")
            self.process.wait(timeout)
            code = self.process.returncode
            self.kill()
            return code
        except Exception:  # noqa: BLE001 - whatever went wrong, the program must not outlive us
            self.kill()
            return None

    def kill(self):
        if getattr(self, "screen", None):
            self.screen.close()
            self.screen = None
        if self.alive():
            try:
                os.killpg(self.process.pid, signal.SIGKILL)
            except ProcessLookupError:
                pass
            self.process.wait(10)


class Checks:
    """The named checks of one run: each is logged, the failed ones are kept."""

    def __init__(self, log):
        self.log = log
        self.failures = []

    def expect(self, condition, what):
        self.log(("ok   " if condition else "FAIL ") + what)
        if not condition:
            self.failures.append(what)


def watchdog(timeout, sessions, log):
    """Never hang: after `timeout` seconds the sessions' programs are killed and the whole run
    ends with a failure."""

    def give_up():
        log("overall timeout after %d s" % timeout)
        for session in sessions:
            session.kill()
        os._exit(1)

    timer = threading.Timer(timeout, give_up)
    timer.daemon = True
    timer.start()


def copy_program(build_program, tree):
    os.makedirs(tree, exist_ok=True)
    target = os.path.join(tree, "tavix")
    shutil.copy2(build_program, target)
    return target
