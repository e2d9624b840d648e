#!/usr/bin/env python3
"""A run with --pdf ended by a signal while it writes: the earlier PDF stays
as it was and nothing is left beside it.

    interrupted_run_test.py PROGRAM WORK_DIR
"""
import os
import shutil
import signal
import subprocess
import sys
import time


def main():
    program, work = sys.argv[1], sys.argv[2]
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(work)
    pdf = os.path.join(work, "list.pdf")
    earlier = b"%PDF-1.5 an earlier list\n"
    failures = []
    for number in (signal.SIGINT, signal.SIGTERM, signal.SIGHUP):
        with open(pdf, "wb") as file:
            file.write(earlier)
        data = os.path.join(work, "data")
        if os.path.exists(data):
            os.remove(data)
        os.mkfifo(data)
        # The run waits on the FIFO for its records, its PDF open.
        run = subprocess.Popen([program, "--pdf", pdf, data, "10", "/N"],
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        writer = os.open(data, os.O_WRONLY)
        os.write(writer, b"abc\r\n" * 100)
        for _ in range(200):
            if len(os.listdir(work)) > 2:
                break
            time.sleep(0.01)
        started = sorted(os.listdir(work))
        run.send_signal(number)
        status = run.wait(timeout=10)
        os.close(writer)
        left = sorted(os.listdir(work))
        with open(pdf, "rb") as file:
            now = file.read()
        name = signal.Signals(number).name
        if len(started) != 3:
            failures.append(f"{name}: no file was being written beside list.pdf: {started}")
        if status != -number:
            failures.append(f"{name}: the run ended with {status}, not by the signal")
        if now != earlier:
            failures.append(f"{name}: list.pdf was changed")
        if left != ["data", "list.pdf"]:
            failures.append(f"{name}: files left: {left}")
    shutil.rmtree(work, ignore_errors=True)
    for failure in failures:
        print(failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
