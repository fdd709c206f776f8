"""Shared helpers of the module's tests: photographs, frames in every pixel
format, rotated scenes, and the exported operations run by a C++ program."""

import os
import subprocess
import sys

import numpy as np
import pytest

import corvina

DATA_DIR = os.environ.get("CORVINA_TEST_DATA", os.path.join(os.path.dirname(__file__), "..", "data"))
PROCESS_REFERENCE = os.environ.get("CORVINA_PROCESS_REFERENCE")
FORMATS = ("y8", "y16", "rgb24", "nv12")


def read_ppm(name):
    """A binary PPM (P6, maxval 255) of tests/data as a uint8 (H, W, 3) array."""
    with open(os.path.join(DATA_DIR, name), "rb") as f:
        data = f.read()
    fields, pos = [], 0
    while len(fields) < 4:
        while data[pos:pos + 1].isspace():
            pos += 1
        if data[pos:pos + 1] == b"#":
            pos = data.index(b"\n", pos)
            continue
        end = pos
        while not data[end:end + 1].isspace():
            end += 1
        fields.append(data[pos:end])
        pos = end
    magic, width, height, maxval = fields[0], int(fields[1]), int(fields[2]), int(fields[3])
    assert magic == b"P6" and maxval == 255, name
    pixels = np.frombuffer(data, np.uint8, count=width * height * 3, offset=pos + 1)
    return pixels.reshape(height, width, 3).copy()


def grey_of(rgb):
    """The library's grey value of an RGB24 pixel: the mean of its bytes, rounded down."""
    return (rgb.astype(np.uint16).sum(axis=2) // 3).astype(np.uint8)


def frame_in(rgb, fmt):
    """The scene `rgb` as a frame of format `fmt`, with content in every byte
    the format has: Y16 spans 16 bits, and NV12's chroma rows hold the top of
    the picture, which a reader that took them for luma would search too."""
    grey = grey_of(rgb)
    if fmt == "rgb24":
        return rgb
    if fmt == "y8":
        return grey
    if fmt == "y16":
        return (grey.astype(np.uint16) << 8) | rgb[:, :, 2]
    if fmt == "nv12":
        height = grey.shape[0] - grey.shape[0] % 2
        return np.vstack([grey[:height], grey[:height // 2]])
    raise ValueError(fmt)


def rotated(image, degrees, center):
    """`image` turned clockwise on screen by `degrees` about `center` (x, y),
    sampled bilinearly, edges clamped; channels turn alike."""
    height, width = image.shape[:2]
    ys, xs = np.mgrid[0:height, 0:width].astype(np.float64)
    c, s = np.cos(np.radians(degrees)), np.sin(np.radians(degrees))
    dx, dy = xs - center[0], ys - center[1]
    sx = np.clip(center[0] + dx * c + dy * s, 0, width - 1)
    sy = np.clip(center[1] - dx * s + dy * c, 0, height - 1)
    x0, y0 = np.minimum(sx.astype(int), width - 2), np.minimum(sy.astype(int), height - 2)
    fx, fy = sx - x0, sy - y0
    if image.ndim == 3:
        fx, fy = fx[..., None], fy[..., None]
    src = image.astype(np.float64)
    top = src[y0, x0] * (1 - fx) + src[y0, x0 + 1] * fx
    bottom = src[y0 + 1, x0] * (1 - fx) + src[y0 + 1, x0 + 1] * fx
    return np.rint(top * (1 - fy) + bottom * fy).astype(image.dtype)


def run_reference(fmt, template_frame, rect, search_frame, status, settings=None, repeat=0, tmp_path=None):
    """The targets of the exported operations, run by process_reference on
    the same bytes, as (score, cx, cy, width, height, angle) tuples; with
    `repeat`, also the nanoseconds per call."""
    if not PROCESS_REFERENCE:
        pytest.skip("CORVINA_PROCESS_REFERENCE names no process_reference program")
    height = template_frame.shape[0] * 2 // 3 if fmt == "nv12" else template_frame.shape[0]
    width = template_frame.shape[1]
    paths = []
    for name, frame in (("template", template_frame), ("search", search_frame)):
        path = os.path.join(str(tmp_path), name + ".raw")
        np.ascontiguousarray(frame).astype(frame.dtype.newbyteorder("<")).tofile(path)
        paths.append(path)
    args = [PROCESS_REFERENCE, fmt, str(width), str(height), paths[0], *map(str, rect), paths[1],
            *(repr(float(v)) for v in status)]
    if settings is not None:
        args += ["--settings", *(str(int(v)) if isinstance(v, (bool, int)) else repr(float(v)) for v in settings)]
    if repeat:
        args += ["--repeat", str(repeat)]
    out = subprocess.run(args, check=True, capture_output=True, text=True).stdout.split("\n")
    targets, ns = [], None
    for line in filter(None, out):
        if line.startswith("ns_per_call"):
            ns = float(line.split()[1])
            continue
        score, cx, cy, w, h, angle = line.split()
        targets.append((float.fromhex(score), float.fromhex(cx), float.fromhex(cy), int(w), int(h),
                        float.fromhex(angle)))
    return (targets, ns) if repeat else targets


def run_python(snippet):
    """Runs `snippet` in a new interpreter that imports corvina and numpy as np;
    returns the completed process (a crash shows as a signal in returncode)."""
    code = "import numpy as np\nimport corvina\n" + snippet
    return subprocess.run([sys.executable, "-c", code], capture_output=True, text=True, timeout=60)


@pytest.fixture(scope="session")
def astronaut():
    return read_ppm("astronaut.ppm")


@pytest.fixture(scope="session")
def coffee():
    return read_ppm("coffee.ppm")
