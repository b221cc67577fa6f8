"""Driving the real program on an X display with xdotool, as a user would.

Shared by the end-to-end test and the random-action run: the program's tree, starting and
stopping it, finding its windows, clicks at window coordinates, keys.
"""

import os
import shutil
import signal
import struct
import subprocess
import time

SKIP = 77  # ctest's skip code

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


def near(a, b, tolerance=24):
    return all(abs(p - q) <= tolerance for p, q in zip(a, b))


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

    def xdo(self, *args, timeout=30, check=True):
        result = subprocess.run(["xdotool", *map(str, args)], env=self.env, capture_output=True,
                                text=True, timeout=timeout)
        if check and result.returncode != 0:
            raise RuntimeError("xdotool %s: %s" % (" ".join(map(str, args)), result.stderr))
        return result.stdout

    def start(self, program, extra_env=None, stderr=None):
        env = dict(self.env, **(extra_env or {}))
        self.process = subprocess.Popen([program], env=env, stdout=subprocess.DEVNULL,
                                        stderr=stderr or subprocess.DEVNULL,
                                        cwd=os.path.dirname(program), start_new_session=True)
        deadline = time.time() + 120
        while time.time() < deadline:
            if self.process.poll() is not None:
                raise RuntimeError("the program ended at start-up with %s" % self.process.returncode)
            ids = self.windows()
            for wid in ids:
                geometry = self.geometry(wid)
                if geometry and geometry[2:] == (877, 711):
                    self.wid = wid
                    self.origin = geometry[:2]
                    self.xdo("windowfocus", "--sync", wid, timeout=10, check=False)
                    self.log("main window %s at %s" % (wid, self.origin))
                    time.sleep(1.0)
                    return
            time.sleep(0.3)
        raise RuntimeError("no main window within 120 s")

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
        return ["mousemove", "--sync", self.origin[0] + x, self.origin[1] + y]

    def other_windows(self):
        return [w for w in self.windows() if w != self.wid]

    def focus_main(self):
        # Without a window manager the keyboard focus does not come back by itself.
        self.xdo("windowfocus", "--sync", self.wid, check=False, timeout=10)

    def alive(self):
        return self.process is not None and self.process.poll() is None

    def move(self, x, y):
        self.xdo("mousemove", "--sync", self.origin[0] + x, self.origin[1] + y)

    def click(self, x, y, pause=0.25):
        self.xdo("mousemove", "--sync", self.origin[0] + x, self.origin[1] + y, "click", 1)
        time.sleep(pause)

    def click_control(self, name, dx=None, dy=None, pause=0.3):
        self.click(*centre(name, dx, dy), pause=pause)

    def drag(self, x0, y0, x1, y1, steps=8):
        self.move(x0, y0)
        self.xdo("mousedown", 1)
        for i in range(1, steps + 1):
            self.move(x0 + (x1 - x0) * i // steps, y0 + (y1 - y0) * i // steps)
            time.sleep(0.02)
        self.xdo("mouseup", 1)
        time.sleep(0.3)

    def key(self, *keys, pause=0.2):
        self.xdo("key", "--delay", 60, *keys)
        time.sleep(pause)

    def type(self, text, pause=0.2):
        self.xdo("type", "--delay", 60, text)
        time.sleep(pause)

    def wait_for_other_window(self, timeout=30):
        deadline = time.time() + timeout
        while time.time() < deadline:
            others = self.other_windows()
            if others:
                return others
            if not self.alive():
                raise RuntimeError("the program ended")
            time.sleep(0.2)
        return []

    def dismiss_others(self, timeout=15):
        """Escape on every window other than the main one until none is left."""
        deadline = time.time() + timeout
        while time.time() < deadline:
            others = self.other_windows()
            if not others:
                self.focus_main()
                return True
            for wid in others:
                self.xdo("windowfocus", "--sync", wid, check=False, timeout=10)
                self.xdo("key", "Escape", check=False)
            time.sleep(0.4)
        return not self.other_windows()

    def stop(self, timeout=30):
        """Closes the program with its own close button; kills it if that does not end it.
        Returns the exit code (None when it had to be killed)."""
        if not self.alive():
            return self.process.returncode if self.process else None
        try:
            self.dismiss_others(5)
            self.xdo("windowfocus", "--sync", self.wid, check=False, timeout=10)
            self.click_control("ImgBtClose")
            self.process.wait(timeout)
            return self.process.returncode
        except Exception:  # noqa: BLE001 - whatever went wrong, the program must not outlive us
            self.kill()
            return None

    def kill(self):
        if self.alive():
            try:
                os.killpg(self.process.pid, signal.SIGKILL)
            except ProcessLookupError:
                pass
            self.process.wait(10)


def copy_program(build_program, tree):
    os.makedirs(tree, exist_ok=True)
    target = os.path.join(tree, "tavix")
    shutil.copy2(build_program, target)
    return target
