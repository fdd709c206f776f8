"""corvina.Matcher against the exported operations called from C++ on the
same bytes, in every pixel format, and the in-place / copy rule for frames."""

import tracemalloc

import numpy as np
import pytest

import corvina
from conftest import FORMATS, frame_in, rotated, run_reference

RECT = (150, 96, 48, 40)  # the astronaut's face and shoulder
CENTER = (RECT[0] + RECT[2] / 2, RECT[1] + RECT[3] / 2)
STATUS = (CENTER[0] + 5.5, CENTER[1] - 3.0, RECT[2], RECT[3])

# (settings as Matcher keywords, the same in record order for the C++ program,
# degrees the search frame is turned). None: a handle never configured.
SETTINGS_CASES = [
    pytest.param(None, 0.0, id="unconfigured"),
    pytest.param(dict(tolerance=20, max_targets=12, min_score=0.3, max_overlap=0.25, min_area=64, subpixel=True,
                      threads=3, prune=False), 12.0, id="rotated-subpixel"),
    pytest.param(dict(tolerance=40, max_targets=6, min_score=0.5, max_overlap=0.1, min_area=64, subpixel=True,
                      threads=2, prune=True), -25.0, id="rotated-pruned"),
    pytest.param(dict(tolerance=0, max_targets=20, min_score=-1, max_overlap=0.5, min_area=1000, subpixel=False,
                      threads=1, prune=False), 0.0, id="twenty-targets"),
]
RECORD_ORDER = ("tolerance", "max_targets", "min_score", "max_overlap", "min_area", "subpixel", "threads", "prune")


def scenes(photo, degrees):
    """The template's scene and the search scene: the photograph shifted by
    (3, -2) pixels, then turned about the template's new centre."""
    moved = np.roll(photo, (-2, 3), axis=(0, 1))
    if degrees:
        moved = rotated(moved, degrees, (CENTER[0] + 3, CENTER[1] - 2))
    return photo, moved


@pytest.mark.parametrize("fmt", FORMATS)
@pytest.mark.parametrize("settings,degrees", SETTINGS_CASES)
def test_targets_equal_the_exported_operations(astronaut, fmt, settings, degrees, tmp_path):
    first, moved = scenes(astronaut, degrees)
    template_frame, search_frame = frame_in(first, fmt), frame_in(moved, fmt)
    matcher = corvina.Matcher(**(settings or {}))
    matcher.set_template(template_frame, RECT, format=fmt)
    found = matcher.process(search_frame, STATUS, format=fmt)
    record = None if settings is None else [settings[k] for k in RECORD_ORDER]
    expected = run_reference(fmt, template_frame, RECT, search_frame, STATUS, record, tmp_path=tmp_path)
    assert [tuple(t) for t in found] == expected
    assert len(found) >= 1 and found[0].score > 0.8
    array = matcher.process(search_frame, STATUS, format=fmt, as_array=True)
    assert array.dtype == corvina.TARGET_DTYPE
    assert [tuple(row.item()) for row in array] == expected


def test_settings_reflect_the_handle():
    chosen = dict(tolerance=7.5, max_targets=9, min_score=-0.25, max_overlap=0.3, min_area=17.0, subpixel=True,
                  threads=4, prune=True)
    assert corvina.Matcher(**chosen).settings == chosen
    assert corvina.Matcher().settings == dict(tolerance=0.0, max_targets=6, min_score=0.5, max_overlap=0.1,
                                              min_area=256.0, subpixel=False, threads=1, prune=False)
    assert "max_targets=9" in repr(corvina.Matcher(**chosen))


def test_more_targets_than_six_are_returned_when_configured(astronaut):
    grey = frame_in(astronaut, "y8")
    matcher = corvina.Matcher(max_targets=20, min_score=-1, max_overlap=0.5)
    matcher.set_template(grey, RECT)
    assert 6 < len(matcher.process(grey, STATUS)) <= 20


# Views whose bytes are not the frame's C-contiguous rows: each must be
# copied, and give what its contiguous copy gives.
VIEWS = {
    "column-slice": lambda f: np.concatenate([f, f[:, :24]], axis=1)[:, :f.shape[1]],
    "row-step": lambda f: np.repeat(f, 2, axis=0)[::2],
    "fortran-order": np.asfortranarray,
    "negative-step": lambda f: np.flipud(np.flipud(f).copy()),
    "byte-swapped": lambda f: f.astype(f.dtype.newbyteorder()),
}
VIEW_CASES = [(fmt, view) for fmt in FORMATS for view in VIEWS if view != "byte-swapped" or fmt == "y16"]


@pytest.mark.parametrize("fmt,view", VIEW_CASES)
def test_a_view_gives_what_its_contiguous_copy_gives(astronaut, fmt, view):
    first, moved = scenes(astronaut, 0.0)
    template_frame, search_frame = frame_in(first, fmt), frame_in(moved, fmt)
    template_view, search_view = VIEWS[view](template_frame), VIEWS[view](search_frame)
    assert not (search_view.flags.c_contiguous and search_view.dtype.isnative)
    np.testing.assert_array_equal(search_view, search_frame)
    matcher = corvina.Matcher(tolerance=5)
    matcher.set_template(template_frame, RECT, format=fmt)
    expected = matcher.process(search_frame, STATUS, format=fmt)
    matcher.set_template(template_view, RECT, format=fmt)
    assert matcher.process(search_view, STATUS, format=fmt) == expected


def traced_peak(call):
    """Bytes numpy allocated at the peak of `call` (numpy reports its array
    buffers to tracemalloc; the library's own buffers are not Python's)."""
    tracemalloc.start()
    try:
        tracemalloc.reset_peak()
        before = tracemalloc.get_traced_memory()[0]
        call()
        return tracemalloc.get_traced_memory()[1] - before
    finally:
        tracemalloc.stop()


def test_a_contiguous_frame_is_read_in_place_and_a_view_copied_once():
    rng = np.random.default_rng(5)
    frame = rng.integers(0, 256, (1500, 1600), dtype=np.uint8)  # 2.4 MB
    wider = np.zeros((1500, 1700), np.uint8)
    wider[:, :1600] = frame
    view = wider[:, :1600]
    matcher = corvina.Matcher()
    matcher.set_template(frame, (700, 700, 32, 32))
    status = (716, 716, 32, 32)
    assert matcher.process(frame, status) == matcher.process(view, status)
    assert traced_peak(lambda: matcher.process(frame, status)) < frame.nbytes // 10
    copied = traced_peak(lambda: matcher.process(view, status))
    assert frame.nbytes <= copied < 2 * frame.nbytes
    assert traced_peak(lambda: matcher.set_template(frame, (700, 700, 32, 32))) < frame.nbytes // 10
    assert frame.nbytes <= traced_peak(lambda: matcher.set_template(view, (700, 700, 32, 32))) < 2 * frame.nbytes


@pytest.mark.parametrize("status", [(-5000.0, 100.0, 32, 32), (160.0, 160.0, 0, 0), (0.0, 0.0, 1e30, 1e30),
                                    (3e38, -3e38, 32, 32)], ids=["outside", "no-size", "huge", "far-away"])
def test_a_window_without_frame_pixels_returns_no_targets(astronaut, status):
    grey = frame_in(astronaut, "y8")
    matcher = corvina.Matcher()
    matcher.set_template(grey, RECT)
    assert matcher.process(grey, status) == []
    assert matcher.process(grey, status, as_array=True).shape == (0,)
