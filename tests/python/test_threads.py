"""The GIL is released while a search runs, and Python threads that share one
matcher get what they would get one after another."""

import sys
import threading
import time

import numpy as np
import pytest

import corvina
from conftest import grey_of

RECT = (100, 60, 64, 64)
# A search long enough for another thread to be scheduled many times over:
# every angle, at full resolution for a 64 x 64 template.
SLOW = dict(tolerance=180, min_area=1024)


@pytest.fixture(scope="module")
def grey(coffee):
    return grey_of(coffee)


def ticks_during(call):
    """How often another thread ran while `call` did. With a switch interval
    longer than the test, the thread can run only when the caller's thread
    releases the GIL: a call that keeps it lets no tick through."""
    ticks = [0]
    stop = threading.Event()

    def count():
        while not stop.is_set():
            ticks[0] += 1
            time.sleep(0.0002)  # releases the GIL, so the caller gets it back

    interval = sys.getswitchinterval()
    sys.setswitchinterval(1000.0)
    counter = threading.Thread(target=count)
    try:
        counter.start()
        while ticks[0] == 0:
            time.sleep(0.001)
        before = ticks[0]
        call()
        return ticks[0] - before
    finally:
        stop.set()
        counter.join()
        sys.setswitchinterval(interval)


def test_another_thread_runs_while_match_searches(grey):
    template = grey[RECT[1]:RECT[1] + RECT[3], RECT[0]:RECT[0] + RECT[2]].copy()
    assert ticks_during(lambda: corvina.match(grey, template, **SLOW)) > 0


def test_another_thread_runs_while_process_searches(grey):
    matcher = corvina.Matcher(**SLOW)
    matcher.set_template(grey, RECT)
    assert ticks_during(lambda: matcher.process(grey, (132, 92, 120, 120))) > 0


def test_the_check_sees_a_call_that_keeps_the_gil(grey):
    # Sorting a Python list keeps the GIL: no tick gets through.
    values = np.random.default_rng(3).random(3_000_000)
    assert ticks_during(lambda: sorted(values[:300_000].tolist())) == 0


def test_threads_sharing_a_matcher_get_the_results_of_one_after_another(coffee):
    frames = [np.roll(coffee, (dy, dx), axis=(0, 1)) for dy, dx in ((0, 0), (2, -3), (-4, 1), (5, 5))]
    statuses = [(134 + 2 * i, 90 - i, 48, 48) for i in range(6)]
    matcher = corvina.Matcher(tolerance=10)
    matcher.set_template(coffee, (110, 66, 48, 48))
    expected = {(f, s): matcher.process(frames[f], statuses[s]) for f in range(4) for s in range(6)}
    results = {}
    errors = []

    def work(f):
        try:
            for _ in range(3):
                for s in range(6):
                    results.setdefault((f, s), []).append(matcher.process(frames[f], statuses[s]))
        except Exception as error:  # reported below, where pytest sees it
            errors.append(error)

    # Daemon threads, so that calls that never return fail the test rather
    # than hold the interpreter.
    workers = [threading.Thread(target=work, args=(f,), daemon=True) for f in range(4)]
    for w in workers:
        w.start()
    for w in workers:
        w.join(timeout=60)
    assert not any(w.is_alive() for w in workers)
    assert not errors
    assert all(got == [expected[key]] * 3 for key, got in results.items())
    assert len(results) == 24
