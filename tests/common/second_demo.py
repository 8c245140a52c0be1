#!/usr/bin/env python3
"""A second demo started while one runs leaves the running one as it is.

Runs a first demo of PCPallix (offscreen, as on a display) in a copy of
demo/, then starts the demo again while it runs, through run-demo and
through ./pallix: each second start ends with 1 and says that a demo runs,
and the first keeps its simulated controller on COM1 (the same link, the
same device, its process alive and answering SIGUSR1 with its own dump),
its PCPallix and its installation.

    second_demo.py SOURCE BUILD WORK
"""

import os
import shutil
import signal
import subprocess
import sys
import time

CEILING = 240  # seconds: for a start on a loaded machine, never a pace


def fail(text):
    print("FAIL: " + text, file=sys.stderr)
    sys.exit(1)


def wait_for(what, check, ceiling=CEILING):
    deadline = time.monotonic() + ceiling
    while time.monotonic() < deadline:
        found = check()
        if found:
            return found
        time.sleep(0.1)
    fail("waited %d s for %s" % (ceiling, what))


def session_processes(session):
    """{name: [pid]} of the processes of a session."""
    found = {}
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open("/proc/%s/stat" % entry) as f:
                stat = f.read()
        except OSError:
            continue
        name = stat[stat.index("(") + 1:stat.rindex(")")]
        fields = stat[stat.rindex(")") + 2:].split()
        if int(fields[3]) == session:  # field 6: the session
            found.setdefault(name, []).append(int(entry))
    return found


def main():
    source, build, work = sys.argv[1:4]
    if shutil.which("xvfb-run") is None:
        print("xvfb-run is missing: the second demo's screenshot run is not checked")
        return 0
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(work)
    shutil.copytree(os.path.join(source, "demo"), os.path.join(work, "demo"))
    shutil.copy2(os.path.join(source, "pallix"), work)
    demo = os.path.join(work, "demo-install")
    link = os.path.join(demo, "com1")
    dump = os.path.join(demo, "kitchen-sim-dump.txt")
    lock = os.path.join(demo, "Pallix", "POSInterface", "PCPallix.lock")

    # The first demo: PCPallix shown (offscreen) until it is ended.
    env = dict(os.environ, DISPLAY=":pallix-none", QT_QPA_PLATFORM="offscreen")
    with open(os.path.join(work, "first.log"), "wb") as log:
        first = subprocess.Popen([os.path.join(work, "demo", "run-demo"), build, "", "pcpallix"], cwd=work,
                                 env=env, stdin=subprocess.DEVNULL, stdout=log, stderr=subprocess.STDOUT,
                                 start_new_session=True)
    try:
        def pcpallix_runs():
            if first.poll() is not None:
                fail("the first demo ended with %s:\n%s" % (first.returncode, open(os.path.join(work, "first.log")).read()))
            return "PCPallix" in session_processes(first.pid) and os.path.exists(lock) and \
                os.path.getsize(lock) > 0
        wait_for("the first demo's PCPallix", pcpallix_runs)
        device = os.path.realpath(link)
        sims = session_processes(first.pid).get("kitchen_sim", [])
        if len(sims) != 1 or not os.path.exists(device):
            fail("the first demo has no simulated controller on %s" % link)
        shown = session_processes(first.pid)["PCPallix"]

        picture = os.path.join(work, "second.png")
        seconds = {
            "run-demo": [os.path.join(work, "demo", "run-demo"), build, picture, "pcpallix"],
            "./pallix demo --screenshot": [os.path.join(work, "pallix"), "demo", "--screenshot", picture],
        }
        for name, command in seconds.items():
            second = subprocess.run(command, cwd=work, env=dict(os.environ, PALLIX_BUILD_DIR=build),
                                    stdin=subprocess.DEVNULL, capture_output=True, text=True, timeout=CEILING)
            said = second.stdout + second.stderr
            if os.path.exists(picture):
                fail("%s beside a running demo made a picture" % name)
            if os.path.realpath(link) != device or not os.path.exists(device):
                fail("%s took COM1 of the running demo: %s is now %s\n%s" % (name, link, os.path.realpath(link), said))
            if os.path.exists(dump):
                fail("%s wrote a simulator's dump over the running demo's" % name)
            running = session_processes(first.pid)
            if running.get("kitchen_sim") != sims or running.get("PCPallix") != shown:
                fail("%s ended the running demo's programs: %s" % (name, running))
            if second.returncode != 1 or "A demo is already running in " + demo not in second.stderr:
                fail("%s beside a running demo ended with %d:\n%s" % (name, second.returncode, said))

        # The running demo's own simulator still serves: it answers with its dump.
        os.kill(sims[0], signal.SIGUSR1)
        wait_for("the running demo's simulator's dump", lambda: os.path.exists(dump) and os.path.getsize(dump) > 0)
    finally:
        try:
            os.killpg(first.pid, signal.SIGKILL)
        except ProcessLookupError:
            pass
        first.wait(timeout=CEILING)
    shutil.rmtree(work, ignore_errors=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
