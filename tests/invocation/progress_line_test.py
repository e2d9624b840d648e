#!/usr/bin/env python3
"""The progress line of a long run: on a terminal (a pseudo-terminal here)
one line, written over in place with a carriage return and an erase to the
end of the line, and cleared at the end; never on standard error when that
is a pipe or a file, and the table is the same either way.

    progress_line_test.py PROGRAM WORK_DIR [pdf | alone]

alone: the data file alone, whose first pass (the figures of its columns,
read slowly from the FIFO) shows the line, and the table's pass (from the
copy of the FIFO) counts on; its line that says how to get the layout
follows the cleared progress line.
"""
import os
import pty
import re
import select
import shutil
import subprocess
import sys
import threading
import time

RECORDS = 3000
SECONDS = 1.8  # the records trickle in over longer than the second the line waits


def feed(fifo):
    """Writes the records into the FIFO, a share at a time, over SECONDS."""
    with open(fifo, "wb") as out:
        steps = 30
        for step in range(steps):
            out.write(b"".join(b"record %d,%d\r\n" % (i, i * 7)
                               for i in range(step * RECORDS // steps, (step + 1) * RECORDS // steps)))
            out.flush()
            time.sleep(SECONDS / steps)


def run(program, work, args, errors_to_terminal):
    """Runs the program on a FIFO fed slowly; returns its status, what reached
    standard error and its standard output."""
    fifo = os.path.join(work, "data")
    if os.path.exists(fifo):
        os.remove(fifo)
    os.mkfifo(fifo)
    output = os.path.join(work, "out")
    feeder = threading.Thread(target=feed, args=(fifo,))
    feeder.start()
    with open(output, "wb") as out:
        if errors_to_terminal:
            leader, follower = pty.openpty()
            process = subprocess.Popen([program] + args(fifo), stdout=out, stderr=follower)
            os.close(follower)
            errors = b""
            # Once the program has ended, what the terminal still holds is
            # taken without waiting: its last lines may have come between a
            # wait that found nothing and the test of its end.
            ended = False
            while True:
                ready, _, _ = select.select([leader], [], [], 0 if ended else 0.1)
                if ready:
                    try:
                        chunk = os.read(leader, 4096)
                    except OSError:
                        break
                    if not chunk:
                        break
                    errors += chunk
                elif ended:
                    break
                else:
                    ended = process.poll() is not None
            os.close(leader)
        else:
            process = subprocess.Popen([program] + args(fifo), stdout=out, stderr=subprocess.PIPE)
            errors = process.communicate()[1]
        status = process.wait()
    feeder.join()
    with open(output, "rb") as file:
        return status, errors, file.read()


def main():
    program, work = sys.argv[1], sys.argv[2]
    pdf = len(sys.argv) > 3 and sys.argv[3] == "pdf"
    alone = len(sys.argv) > 3 and sys.argv[3] == "alone"
    hint = re.compile(rb"gridlay: laid out as --make-layout would; [^\n]*\n")
    most = 2 * RECORDS if alone else RECORDS
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(work)
    failures = []
    if pdf:
        target = os.path.join(work, "list.pdf")
        args = lambda fifo: ["--pdf", target, fifo, "12", "-8"]
        line = re.compile(rb"\rgridlay: (\d+) records read, (\d+) sheets drawn\x1b\[K")
    elif alone:
        args = lambda fifo: [fifo]
        # The table's pass reads the copy, a file whose share is known.
        line = re.compile(rb"\rgridlay: (\d+) records read(?:, \d+% of the file)?\x1b\[K")
    else:
        args = lambda fifo: [fifo, "12", "-8"]
        line = re.compile(rb"\rgridlay: (\d+) records read\x1b\[K")
    status, errors, output = run(program, work, args, True)
    if status != 0:
        failures.append(f"status {status} on a terminal")
    if alone:
        if len(hint.findall(errors)) != 1:
            failures.append(f"not one line that says how to get the layout: {errors!r}")
        errors = hint.sub(b"", errors)
    lines = line.findall(errors)
    if not lines:
        failures.append(f"no progress line on the terminal: {errors!r}")
    elif int(lines[-1][0]) > most or [int(l[0]) for l in lines] != sorted(int(l[0]) for l in lines):
        failures.append(f"the records shown do not grow up to {most}: {lines!r}")
    # Nothing but the lines and, last, the line cleared.
    # The first pass reads the FIFO, whose share nobody knows: it shows
    # lines without one.
    if alone and not re.search(rb"\rgridlay: \d+ records read\x1b\[K", errors):
        failures.append(f"no progress line while the columns were measured: {errors!r}")
    if line.sub(b"", errors) not in (b"\r\x1b[K", b"\r\x1b[K\r\x1b[K"):
        failures.append(f"more than progress lines, or no clearing at the end: {errors!r}")
    if pdf:
        with open(target, "rb") as file:
            if not file.read(5) == b"%PDF-":
                failures.append("no PDF written")
    # To a pipe: nothing on standard error, the same table.
    status, piped_errors, piped_output = run(program, work, args, False)
    if alone:
        piped_errors = hint.sub(b"", piped_errors)
    if status != 0 or piped_errors != b"":
        failures.append(f"status {status}, on a pipe: {piped_errors!r}")
    if not pdf and piped_output != output:
        failures.append("the table differs with standard error on a terminal")
    shutil.rmtree(work, ignore_errors=True)
    for failure in failures:
        print(failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
