#!/usr/bin/python3
"""Tracks an object through a video with corvina.Matcher, printing one line per frame.

    /usr/bin/python3 examples/track_video.py VIDEO X Y W H [--tolerance DEG] [--min-score S] [--grey]

X Y W H is the object's rectangle in the first frame, which becomes the
template. Every later frame is searched around the object's last position;
the best target, when it scores at least --min-score, moves the status
there. The status keeps the object's own size: a target's width and height
are the template's size times the cosine of its angle, truncated, and fed
back they would shrink the window frame after frame.

Reading the video needs OpenCV's Python module (Debian: python3-opencv).
Colour frames are searched as RGB24: the library's grey is the mean of the
three bytes, so OpenCV's BGR order needs no conversion. --grey converts
each frame to 8-bit grey (Y8) first.
"""

import argparse
import sys
import time

import corvina


def track(frames, rect, matcher, min_score=0.5):
    """Yields (frame index, best target or None, seconds of the search) for
    every frame after the first, which `frames` yields first and whose
    `rect` = (x, y, w, h) the matcher learns."""
    frames = iter(frames)
    matcher.set_template(next(frames), rect)
    x, y, w, h = rect
    status = (x + w / 2, y + h / 2, w, h)
    for index, frame in enumerate(frames, start=1):
        start = time.perf_counter()
        targets = matcher.process(frame, status)
        elapsed = time.perf_counter() - start
        best = targets[0] if targets else None
        if best is not None and best.score >= min_score:
            status = (best.cx, best.cy, w, h)
        yield index, best, elapsed


def video_frames(path, grey):
    """The frames of a video file or camera device as numpy arrays."""
    import cv2  # only here: track() itself needs no OpenCV

    capture = cv2.VideoCapture(path)
    if not capture.isOpened():
        raise SystemExit(f"cannot open {path}")
    try:
        while True:
            ok, frame = capture.read()
            if not ok:
                return
            yield cv2.cvtColor(frame, cv2.COLOR_BGR2GRAY) if grey else frame
    finally:
        capture.release()


def main(argv=None):
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("video", help="a video file, or a camera device such as /dev/video0")
    parser.add_argument("rect", nargs=4, type=int, metavar=("X", "Y", "W", "H"),
                        help="the object in the first frame")
    parser.add_argument("--tolerance", type=float, default=0.0, help="degrees either way the search turns")
    parser.add_argument("--min-score", type=float, default=0.5, help="score that moves the status")
    parser.add_argument("--grey", action="store_true", help="search 8-bit grey frames")
    args = parser.parse_args(argv)

    matcher = corvina.Matcher(tolerance=args.tolerance, min_score=args.min_score, max_targets=1)
    print("frame,score,cx,cy,width,height,angle,search_ms")
    for index, best, elapsed in track(video_frames(args.video, args.grey), tuple(args.rect), matcher,
                                      args.min_score):
        if best is None:
            print(f"{index},,,,,,,{elapsed * 1e3:.2f}")
        else:
            print(f"{index},{best.score:.4f},{best.cx:.2f},{best.cy:.2f},{best.width},{best.height},"
                  f"{best.angle:.2f},{elapsed * 1e3:.2f}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
