"""corvina.match, the class API's search of a whole image, and rotated
targets found through both entry points."""

import numpy as np
import pytest

import corvina
from conftest import frame_in, grey_of, rotated

RECT = (120, 60, 48, 48)  # the cup's rim in coffee.ppm
CENTER = (RECT[0] + RECT[2] / 2, RECT[1] + RECT[3] / 2)


def cut(image, rect):
    x, y, w, h = rect
    return image[y:y + h, x:x + w].copy()


@pytest.mark.parametrize("degrees", [20.0, -20.0])
@pytest.mark.parametrize("entry", ["match", "y8", "rgb24", "nv12"])
def test_a_rotated_target_is_found_with_a_tolerance(coffee, entry, degrees):
    turned = rotated(coffee, degrees, CENTER)  # clockwise on screen for positive degrees

    def search(**settings):
        if entry == "match":
            return corvina.match(grey_of(turned), cut(grey_of(coffee), RECT), **settings)
        matcher = corvina.Matcher(**settings)
        matcher.set_template(frame_in(coffee, entry), RECT, format=entry)
        return matcher.process(frame_in(turned, entry), (CENTER[0] + 4, CENTER[1] - 3, 48, 48), format=entry)

    best = search(tolerance=30, subpixel=True)[0]
    assert best.score > 0.95
    assert abs(best.cx - CENTER[0]) < 1 and abs(best.cy - CENTER[1]) < 1
    assert abs(best.angle + degrees) < 1.5  # clockwise on screen is negative
    assert best.width == best.height == int(48 * np.cos(np.radians(best.angle)))
    upright = search()[0]
    assert upright.angle == 0 and upright.score < best.score - 0.1


def test_match_reports_image_coordinates_of_each_copy(coffee):
    grey = grey_of(coffee)
    template = cut(grey, RECT)
    scene = np.random.default_rng(9).integers(0, 256, (300, 400), dtype=np.uint8)
    placed = [(20, 30), (300, 200), (180, 120)]
    for x, y in placed:
        scene[y:y + 48, x:x + 48] = template
    found = corvina.match(scene, template, max_targets=10)
    assert sorted((t.cx, t.cy) for t in found) == sorted((x + 24.0, y + 24.0) for x, y in placed)
    assert all(t.score > 0.99 and t.angle == 0 for t in found)
    assert len(corvina.match(scene, template, max_targets=2)) == 2
    rows = corvina.match(scene, template, max_targets=10, as_array=True)
    assert rows.dtype == corvina.TARGET_DTYPE
    assert [tuple(r.item()) for r in rows] == [tuple(t) for t in found]


def test_subpixel_positions_fall_between_pixels(coffee):
    grey = grey_of(coffee).astype(np.uint16)
    # The photograph moved by half a pixel: the mean of it and its shift by one.
    halfway = ((grey + np.roll(grey, 1, axis=1) + 1) // 2).astype(np.uint8)
    template = cut(grey_of(coffee), RECT)
    whole = corvina.match(halfway, template)[0]
    fine = corvina.match(halfway, template, subpixel=True)[0]
    assert whole.cx == int(whole.cx)
    assert abs(fine.cx - (CENTER[0] + 0.5)) < 0.2 and abs(fine.cy - CENTER[1]) < 0.2


def test_threads_and_contiguity_change_no_result(coffee):
    grey = grey_of(coffee)
    template = cut(grey, RECT)
    expected = corvina.match(grey, template, tolerance=15, max_targets=8)
    assert corvina.match(grey, template, tolerance=15, max_targets=8, threads=4) == expected
    assert corvina.match(np.asfortranarray(grey), np.hstack([template, template])[:, :48], tolerance=15, max_targets=8) == expected
