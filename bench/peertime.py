"""Shared by the Python peers of bench/: the best time of n runs of a pass, printed in
milliseconds as the shell scripts read it."""
import time


def print_best_ms(run, runs):
    best = 1e30
    for _ in range(runs):
        t = time.perf_counter()
        run()
        best = min(best, time.perf_counter() - t)
    print(f"{best * 1000:.3f}")


def save_output(a):
    """Writes a peer's output (an array in the benchmark's own layout) to the file
    ZINTH_PEER_OUT names, after the timed runs, for the row's check."""
    import os
    path = os.environ.get("ZINTH_PEER_OUT")
    if path:
        a.tofile(path)
