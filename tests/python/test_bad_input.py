"""Every kind of wrong argument raises TypeError or ValueError (RuntimeError
for a search before any template) with a message naming what was expected,
and none crashes the interpreter: each case runs in an interpreter of its own."""

import concurrent.futures

import pytest

from conftest import run_python

SETUP = """
frame = (np.arange(64 * 80, dtype=np.uint32).reshape(64, 80) * 2654435761 >> 24).astype(np.uint8)
m = corvina.Matcher()
m.set_template(frame, (10, 10, 16, 16))
"""

# (call, exception, words of its message)
CASES = [
    # frames
    ("m.process([[1, 2], [3, 4]], (18, 18, 16, 16))", "TypeError", "numpy array"),
    ("m.process(frame.astype(np.float32), (18, 18, 16, 16))", "TypeError", "uint8"),
    ("m.process(frame.astype(np.int8), (18, 18, 16, 16))", "TypeError", "uint8"),
    ("m.process(frame.astype(bool), (18, 18, 16, 16))", "TypeError", "uint8"),
    ("m.process(frame.astype(object), (18, 18, 16, 16))", "TypeError", "uint8"),
    ("m.process(frame.astype(np.uint32), (18, 18, 16, 16))", "TypeError", "uint16"),
    ("m.process(frame.ravel(), (18, 18, 16, 16))", "TypeError", "shape (H, W)"),
    ("m.process(frame[None, None], (18, 18, 16, 16))", "TypeError", "shape (H, W)"),
    ("m.process(np.zeros((64, 80, 4), np.uint8), (18, 18, 16, 16))", "TypeError", "(H, W, 3)"),
    ("m.process(np.zeros((64, 80, 3), np.uint16), (18, 18, 16, 16))", "TypeError", "(H, W, 3)"),
    ("m.process(frame.astype(np.uint16), (18, 18, 16, 16), format='y8')", "TypeError", "Y8 frame is a uint8"),
    ("m.process(frame, (18, 18, 16, 16), format='y16')", "TypeError", "Y16 frame is a uint16"),
    ("m.process(frame, (18, 18, 16, 16), format='rgb24')", "TypeError", "RGB24 frame is a uint8"),
    ("m.process(frame.astype(np.uint16), (18, 18, 16, 16), format='nv12')", "TypeError", "NV12 frame is a uint8"),
    ("m.process(frame[:62], (18, 18, 16, 16), format='nv12')", "ValueError", "multiple of 3"),
    ("m.process(frame, (18, 18, 16, 16), format='bgr')", "ValueError", "format must be"),
    ("m.process(frame, (18, 18, 16, 16), format=12)", "TypeError", "format must be a str"),
    ("m.process(np.zeros((0, 80), np.uint8), (18, 18, 16, 16))", "ValueError", "empty"),
    ("m.process(np.zeros((64, 0, 3), np.uint8), (18, 18, 16, 16))", "ValueError", "empty"),
    ("m.process(np.zeros((0, 80), np.uint8), (18, 18, 16, 16), format='nv12')", "ValueError", "empty"),
    ("m.process(np.zeros((1, 32768), np.uint8), (18, 18, 16, 16))", "ValueError", "at most 32767"),
    ("m.set_template(np.zeros((32768, 1), np.uint16), (0, 0, 1, 1))", "ValueError", "at most 32767"),
    ("m.set_template(frame.astype(np.float64), (10, 10, 16, 16))", "TypeError", "uint8"),
    ("m.set_template(None, (10, 10, 16, 16))", "TypeError", "numpy array"),
    # rectangles
    ("m.set_template(frame, (10, 10, 16))", "TypeError", "(x, y, w, h), four integers"),
    ("m.set_template(frame, (10.5, 10, 16, 16))", "TypeError", "four integers"),
    ("m.set_template(frame, 'abcd')", "TypeError", "four integers"),
    ("m.set_template(frame, None)", "TypeError", "four integers"),
    ("m.set_template(frame, (10, 10, -16, 16))", "ValueError", "at least 1"),
    ("m.set_template(frame, (10, 10, 16, 0))", "ValueError", "at least 1"),
    ("m.set_template(frame, (1000, 10, 16, 16))", "ValueError", "holds no pixel of the 80 x 64 frame"),
    ("m.set_template(frame, (-50, -50, 40, 40))", "ValueError", "holds no pixel"),
    ("m.set_template(frame, (79, 10, 16, 16))", "ValueError", "holds no pixel"),
    ("m.set_template(frame, (2**40, 10, 16, 16))", "ValueError", "32 bits"),
    ("m.set_template(frame, (10, 10, 2**31, 16))", "ValueError", "32 bits"),
    # statuses
    ("m.process(frame, (float('nan'), 18, 16, 16))", "ValueError", "finite"),
    ("m.process(frame, (18, float('inf'), 16, 16))", "ValueError", "finite"),
    ("m.process(frame, (18, 18, float('-inf'), 16))", "ValueError", "finite"),
    ("m.process(frame, (18, 18, 1e39, 16))", "ValueError", "float range"),
    ("m.process(frame, (10**400, 18, 16, 16))", "ValueError", "float range"),
    ("m.process(frame, (18, 18, -1, 16))", "ValueError", "at least 0"),
    ("m.process(frame, (18, 18, 16))", "TypeError", "(cx, cy, w, h), four numbers"),
    ("m.process(frame, ('a', 18, 16, 16))", "TypeError", "four numbers"),
    ("m.process(frame, None)", "TypeError", "four numbers"),
    ("corvina.Matcher().process(frame, (18, 18, 16, 16))", "RuntimeError", "set_template"),
    # settings, through both entry points
    *[(f"{call}{keyword}={value})", error, words)
      for call in ("corvina.Matcher(", "corvina.match(frame, frame[:8, :8], ")
      for keyword, value, error, words in [
          ("tolerance", "float('nan')", "ValueError", "tolerance must be a number of degrees from 0 to 180, got nan"),
          ("tolerance", "-1", "ValueError", "tolerance must be a number of degrees from 0 to 180, got -1"),
          ("tolerance", "180.5", "ValueError", "from 0 to 180"),
          ("tolerance", "'ten'", "TypeError", "tolerance must be a number, not str"),
          ("max_targets", "0", "ValueError", "max_targets must be an integer from 1 to 256, got 0"),
          ("max_targets", "257", "ValueError", "from 1 to 256"),
          ("max_targets", "2**70", "ValueError", "from 1 to 256"),
          ("max_targets", "6.0", "TypeError", "max_targets must be an integer, not float"),
          ("min_score", "1.5", "ValueError", "min_score must be a number from -1 to 1"),
          ("min_score", "float('-inf')", "ValueError", "from -1 to 1"),
          ("max_overlap", "-0.1", "ValueError", "max_overlap must be a number from 0 to 1"),
          ("max_overlap", "1e300", "ValueError", "from 0 to 1"),
          ("min_area", "0.5", "ValueError", "min_area must be a finite number of at least 1"),
          ("min_area", "float('inf')", "ValueError", "finite number of at least 1"),
          ("min_area", "10**400", "ValueError", "finite number of at least 1"),
          ("subpixel", "2", "ValueError", "subpixel must be False or True"),
          ("subpixel", "'yes'", "TypeError", "subpixel must be an integer"),
          ("threads", "0", "ValueError", "threads must be an integer from 1 to 64, got 0"),
          ("threads", "65", "ValueError", "from 1 to 64"),
          ("prune", "2", "ValueError", "prune must be False or True (0 or 1), got 2"),
      ]],
    # the whole-image search
    ("corvina.match(frame[:8, :8], frame)", "ValueError", "must fit in the image"),
    ("corvina.match(frame, frame[:8, :8, None])", "TypeError", "template must be an 8-bit grey image"),
    ("corvina.match(frame.astype(np.uint16), frame[:8, :8])", "TypeError", "image must be an 8-bit grey image"),
    ("corvina.match(frame, frame[:0])", "ValueError", "template is empty"),
    ("corvina.match(np.zeros((32768, 2), np.uint8), frame[:1, :1])", "ValueError", "at most 32767"),
]

REPORT = """
try:
    {call}
except Exception as error:
    print(type(error).__name__)
    print(error)
else:
    print("no exception")
"""


@pytest.fixture(scope="module")
def outcomes():
    """Every case, run at once in interpreters of their own."""
    with concurrent.futures.ThreadPoolExecutor(max_workers=8) as pool:
        runs = pool.map(lambda case: run_python(SETUP + REPORT.format(call=case[0])), CASES)
        return dict(zip((case[0] for case in CASES), runs))


@pytest.mark.parametrize("call,error,words", CASES, ids=[case[0] for case in CASES])
def test_bad_input_raises_a_named_error(outcomes, call, error, words):
    run = outcomes[call]
    assert run.returncode == 0, f"the interpreter ended with {run.returncode}:\n{run.stderr}"
    raised, _, message = run.stdout.partition("\n")
    assert raised == error, run.stdout
    assert words in message, message


def test_the_setup_itself_is_accepted():
    run = run_python(SETUP + "print(len(m.process(frame, (18, 18, 16, 16))))")
    assert run.returncode == 0, run.stderr
    assert int(run.stdout) >= 1
