"""The example and the benchmark script: both compile, and the example's
tracking loop follows an object that moves through a sequence of frames."""

import os
import runpy
import types

import numpy as np
import pytest

import corvina

ROOT = os.path.join(os.path.dirname(__file__), "..", "..")
SCRIPTS = ["examples/track_video.py", "bench/python_overhead.py"]


@pytest.mark.parametrize("script", SCRIPTS)
def test_script_compiles(script):
    path = os.path.join(ROOT, script)
    with open(path) as f:
        compile(f.read(), path, "exec")


def load_example():
    # Run as a module, not as a script: OpenCV is imported only to read a video.
    names = runpy.run_path(os.path.join(ROOT, "examples/track_video.py"), run_name="track_video")
    return types.SimpleNamespace(**names)


def test_the_example_follows_a_moving_object(coffee):
    path = [(0, 0), (4, 2), (9, 3), (15, 7), (20, 6), (26, 10)]  # the scene's shift, frame by frame
    frames = [np.roll(coffee, (dy, dx), axis=(0, 1)) for dx, dy in path]
    rect = (110, 66, 48, 48)
    results = list(load_example().track(frames, rect, corvina.Matcher()))
    assert [index for index, _, _ in results] == list(range(1, len(path)))
    for (index, best, seconds), (dx, dy) in zip(results, path[1:]):
        assert best.score > 0.95
        assert (best.cx, best.cy) == (rect[0] + 24 + dx, rect[1] + 24 + dy)
        assert seconds >= 0
