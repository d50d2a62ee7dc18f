#!/usr/bin/env python3
"""End-to-end runs of the player on the current X display (Xvfb under ctest).

Each case builds a small encrypted data archive in a fresh directory, starts
`morvane 720p` there and checks how the program ends:

  plays_to_end          a 2 s demo timeline plays to its end, also with slow frames, and the
                        program exits 0 by itself
  escape_ends_early     a synthetic Escape (xdotool key Escape) ends a long timeline with 0
  close_during_loading  a close request while the loading bar is shown ends it with -1; during a
                        pass of slow effect Inits that read no file (the test hook's "slowload")
                        a close request ends it with -1 and Escape with 0, soon after, and the
                        frame log asked for is written with no frame
  signal_ends_cleanly   SIGINT and SIGTERM, during the loading pass and during play, end it through
                        its own shutdown, with 128 + the signal's number, long before the phase
                        would end; it has written its frame log, with no frame when stopped in
                        the load; stopped in play with its frames, also when the signal came twice
                        at once (as from `timeout`) or ended its X server with it
  quiet_good_run        the first seconds of the real demo write no error on stderr, and the
                        loading of its timelines (all of them, nested parts too) no warning
  another_folder        started from a folder without data, the player plays the archive of its
                        repository; a copy of it far from any archive says so in one line
  unreadable_demo       a missing or cut archive, or a demo timeline that does not parse, has no
                        list of effects, only items that cannot be made or none that can ever play
                        (windows reversed or before 0, also with a driver on their End, nested
                        timelines that play nothing, nested windows that show none of their
                        timeline's items), ends it at once with a message on stderr saying why and
                        exit code 1, its frame log written empty; beside an item that plays, each
                        of those windows is named once and the demo plays to its end
  broken_parts_play_on  a nested timeline that does not parse and an item of an unknown class
                        are each named once on stderr; the rest plays to the end and exits 0;
                        names holding what a terminal obeys (C1 controls, bidi overrides and
                        marks, line separators) reach stderr escaped, and the count line locates
                        each nameless item that shares a fault
  faults_in_play_counted  6,000 formula drivers whose values are not finite numbers: each kind of
                        fault is said once while playing and the others counted, none lost
  faults_before_play_counted  2,000 captions whose drivers on "EndChar" and "StartChar" give no
                        finite value, met by the loading pass's rehearsal of the first frames: said
                        and counted as the load's faults are, in a few lines, none lost
  many_kinds_counted    3,000 circle drivers without a finite value, of 55 kinds (11 attributes, 5
                        results), each met once behind the loading bar or while playing: at most
                        50 lines and 64 kB on stderr in all, the kinds past those said one by one
                        folded into a line of kinds and faults, none lost
  outside_data_named    items naming music, a glTF model and a point cloud from the disk's root or
                        beside Data/ ("Data/../x"), and an image whose name holds a zero byte: each is
                        named once with its reason, none of those files is opened (traced by strace:
                        the case fails without it), and the rest plays to the end with exit code 0
  recordings_inside_data  games that record their input to names beside Data/, above it, absolute,
                        the archive, late in the timeline and through links that lead out of Data/
                        (a user's file, a folder, dangling ones, Data/input itself): each refused name
                        is said once with where it leads, nothing outside Data/ is written, the user's
                        files and the archive keep their bytes, loading writes nothing; a recording
                        inside Data/ (also through a link that stays inside) is written when its
                        window's play ends, and when the player ends while it plays
  music_keeps_step      the first seconds of the real demo (the repository's archive and music),
                        every frame made slower than the longest clamped step by the test hook
                        MORVANE_TEST_HOOK: the timeline ends within one frame of the music

Every run also fails when a sanitizer reports anything: a memory error, a leak at exit or
undefined behaviour (build with -DMORVANE_ASAN=ON; tools/test-sanitize.sh).

usage: morvane_e2e.py <path to morvane> <case>
"""
import ctypes
import re
import json
import os
import shutil
import subprocess
import sys
import tempfile
import time

PASSWORD = "Nine grey herons wait beside the river."
TITLE = "Convoxa - Morvane - ZQ4"
DEMO = "Data/seq/_DemoFull_.seq"
TABLE = "Data/csv/zq4out.csv"
MUSIC = "Data/Audio/e2e.mp3"  # read from the disk, not from the archive


# ------------------------------------------------------------------------------ fixtures

def effect(cls, start, end, **props):
    """One effect object as a timeline file stores it."""
    properties = {"Start": start, "End": end}
    properties.update(props)
    return {"Class": cls, "Properties": properties}


def timeline(*items):
    return json.dumps({"Items": list(items)}, indent=1)


def demo_lasting(seconds):
    """A demo timeline whose length is `seconds`: one plain effect spans it, music plays
    through it, and a nested timeline plays through its first half (so shutdown leaves
    effects of both levels alive)."""
    frames = int(seconds * 60)
    return {
        DEMO: timeline(effect("fxBase", 0, frames),
                       effect("fxMusic", 0, frames, **{"MP3 File": MUSIC}),
                       effect("fxSequence", 0, frames // 2, **{"Sequence File": "Data/seq/part.seq"})),
        "Data/seq/part.seq": timeline(effect("fxBase", 0, frames // 4)),
    }


def slow_loading_demo(reads):
    """A short demo whose loading pass reads `reads` files, one loading-bar frame each."""
    files = {"Data/seq/empty.seq": timeline()}
    items = [effect("fxSequence", 0, 60, **{"Sequence File": "Data/seq/empty.seq"}) for _ in range(reads)]
    files[DEMO] = timeline(*items)
    return files


def with_progress_table(files):
    """Adds the loading bar's table, its total the bytes the loading pass reads."""
    total = len(files[DEMO].encode())
    for item in json.loads(files[DEMO])["Items"]:
        nested = item["Properties"].get("Sequence File")
        if nested:
            total += len(files[nested].encode())
    files = dict(files)
    files[TABLE] = "demo;%d;\n" % total
    return files


# The runs' music lasts far longer than their demos (seconds), as a demo's music covers it: the
# timeline follows the music's clock, and a first frame slower than the music (thousands of
# items under the sanitizers on a loaded machine took more than 3 s) found a looped stream
# behind it, whose clock it cannot follow; the timeline then crept on by its clamped step, a
# tenth of a second a frame.
RUN_MUSIC_SECONDS = 40


def write_music(path, seconds=RUN_MUSIC_SECONDS):
    """A tone as MP3 (sox and lame)."""
    os.makedirs(os.path.dirname(path), exist_ok=True)
    wav = path + ".wav"
    subprocess.run(["sox", "-q", "-n", "-r", "44100", "-c", "2", "-b", "16", wav, "synth", str(seconds),
                    "sine", "440"], check=True)
    subprocess.run(["lame", "--silent", "-q", "9", "-b", "32", wav, path], check=True)
    os.remove(wav)


def build_archive(workdir, files):
    stage = os.path.join(workdir, "stage")
    for rel, content in files.items():
        path = os.path.join(stage, rel)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb" if isinstance(content, bytes) else "w") as f:
            f.write(content)
    os.makedirs(os.path.join(workdir, "Data"), exist_ok=True)
    write_music(os.path.join(workdir, MUSIC))
    archive = os.path.join(workdir, "Data", "Morvane-ZQ4.sts")
    subprocess.run(["zip", "-q", "-X", "-D", "-r", "-P", PASSWORD, archive, "Data"], cwd=stage, check=True)
    shutil.rmtree(stage)


# ------------------------------------------------------------------------------ X11

def find_window(proc, timeout=30.0):
    """The program's window id, once it is mapped."""
    deadline = time.time() + timeout
    while time.time() < deadline:
        if proc.poll() is not None:
            raise AssertionError("the program ended (%d) before its window was found" % proc.returncode)
        r = subprocess.run(["xdotool", "search", "--all", "--onlyvisible", "--pid", str(proc.pid), "--name", TITLE],
                           capture_output=True, text=True)
        ids = r.stdout.split()
        if ids:
            return int(ids[0])
        time.sleep(0.05)
    raise AssertionError("the window %r never appeared" % TITLE)


class XClientMessageEvent(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("window", ctypes.c_ulong), ("message_type", ctypes.c_ulong),
                ("format", ctypes.c_int), ("data", ctypes.c_long * 5)]


class XEvent(ctypes.Union):
    _fields_ = [("xclient", XClientMessageEvent), ("pad", ctypes.c_long * 24)]


def request_close(window):
    """Sends WM_DELETE_WINDOW, as a window manager's close button does."""
    x11 = ctypes.CDLL("libX11.so.6")
    x11.XOpenDisplay.restype = ctypes.c_void_p
    x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
    x11.XInternAtom.restype = ctypes.c_ulong
    x11.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
    x11.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long, ctypes.c_void_p]
    x11.XFlush.argtypes = [ctypes.c_void_p]
    x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
    dpy = x11.XOpenDisplay(None)
    assert dpy, "no X display"
    ev = XEvent()
    ev.xclient.type = 33  # ClientMessage
    ev.xclient.window = window
    ev.xclient.message_type = x11.XInternAtom(dpy, b"WM_PROTOCOLS", 0)
    ev.xclient.format = 32
    ev.xclient.data[0] = x11.XInternAtom(dpy, b"WM_DELETE_WINDOW", 0)
    ev.xclient.data[1] = 0  # CurrentTime
    x11.XSendEvent(dpy, window, 0, 0, ctypes.byref(ev))
    x11.XFlush(dpy)
    x11.XCloseDisplay(dpy)


def window_size(window):
    r = subprocess.run(["xdotool", "getwindowgeometry", "--shell", str(window)], capture_output=True, text=True)
    geo = dict(line.split("=", 1) for line in r.stdout.split())
    return int(geo["WIDTH"]), int(geo["HEIGHT"])


def display_size():
    w, h = subprocess.run(["xdotool", "getdisplaygeometry"], capture_output=True, text=True).stdout.split()
    return int(w), int(h)


# ------------------------------------------------------------------------------ runs

class Run:
    def __init__(self, morvane, files, args=("720p",), prepare=None, hook=None, copy=False, env=None):
        self.dir = tempfile.mkdtemp(prefix="morvane-e2e-")
        build_archive(self.dir, files)
        if prepare:
            prepare(os.path.join(self.dir, "Data", "Morvane-ZQ4.sts"))
        if copy:  # a copy of the program, far from the repository's data
            morvane = shutil.copy(morvane, os.path.join(self.dir, "morvane"))
        extra = env or {}
        env = dict(os.environ)
        env.update(extra)
        if hook:
            env["MORVANE_TEST_HOOK"] = hook
        self.start = time.time()
        self.proc = subprocess.Popen([morvane, *args], cwd=self.dir, env=env,
                                     stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)

    def wait_for_output(self, line, timeout=60.0):
        """Waits until the program writes `line` on its standard output (the test hook's
        readiness lines); fails when it ends first or the generous bound passes."""
        import select
        fd = self.proc.stdout.fileno()
        deadline = time.time() + timeout
        seen = b""
        while (line + "\n").encode() not in seen:
            left = deadline - time.time()
            if left <= 0:
                raise AssertionError("no %r on the program's output after %.0f s" % (line, timeout))
            ready, _, _ = select.select([fd], [], [], left)
            if ready:
                chunk = os.read(fd, 4096)
                if not chunk:
                    raise AssertionError("the program ended (%r) before writing %r" % (self.proc.wait(), line))
                seen += chunk

    def finish(self, timeout, keep=False):
        """Waits for the end of the run; its folder is removed, or kept for the caller to look at
        (and remove) with keep."""
        try:
            out, err = self.proc.communicate(timeout=timeout)
        except subprocess.TimeoutExpired:
            self.proc.kill()
            out, err = self.proc.communicate()
            raise AssertionError("still running after %.0f s\n%s" % (timeout, err))
        self.elapsed = time.time() - self.start
        if not keep:
            shutil.rmtree(self.dir, ignore_errors=True)
        sys.stderr.write(err)
        self.err = err
        assert "Sanitizer" not in err and "runtime error:" not in err, "a sanitizer reported an error"
        return self.proc.returncode


def plays_to_end(morvane):
    """The timeline, not the player, ends the run: the sync report (test hook) says where the timeline
    ended and where the music it follows was then. Once at the machine's pace, once with every frame
    made slow (0.3 s, as on a machine under load: the timeline then moves in steps of the music's)."""
    length = 2.0
    for slow in (0.0, 0.3):
        log_fd, log = tempfile.mkstemp(prefix="morvane-e2e-", suffix=".frames")
        os.close(log_fd)
        # The music's clock runs without a sound card too: the timeline follows it, as in a real run.
        run = Run(morvane, with_progress_table(demo_lasting(length)), hook="slow=%g" % slow,
                  env={"MORVANE_FRAME_LOG": log, "SDL_AUDIODRIVER": "dummy"})
        if slow == 0.0:
            window = find_window(run.proc)
            # Full screen on the primary monitor: the video mode nearest 1280 x 720 (Xvfb has one).
            size, screen = window_size(window), display_size()
            assert size == screen, "the window (%r) does not cover the screen (%r)" % (size, screen)
        rc = run.finish(timeout=90)
        assert rc == 0, "exit code %d" % rc
        # The end of the run is the timeline's: it stopped at its length, and the music it follows
        # had played that far (within a step of the clock's catching up), not a quit or a jump to
        # the end from part-way.
        m = re.search(r"sync: the timeline ended at ([\d.]+) s, the music at ([\d.]+) s", run.err)
        assert m, "the timeline did not reach its end (no \"the timeline ended\" in the sync report; slow=%g)" % slow
        ended, music = float(m.group(1)), float(m.group(2))
        assert abs(ended - length) < 1e-3, "the timeline ended at %.4f s, not at its end %.1f s" % (ended, length)
        assert music >= length - 0.25, "the timeline ended with the music at %.4f s of %.1f s" % (music, length)
        # Time steps are clamped or follow the music, never stretched: not before 2 s of wall time.
        assert run.elapsed >= length, "ended after %.2f s" % run.elapsed
        # The frame log: one "TIME MS" line per frame before the one that reached the end, the
        # timeline moving on through its length, the frames' durations adding up to the time they
        # took (no more than the whole run).
        with open(log) as f:
            frames = [tuple(float(x) for x in line.split()) for line in f]
        os.unlink(log)
        assert len(frames) >= (10 if slow == 0.0 else 4), "%d frames in the frame log" % len(frames)
        times = [t for t, _ in frames]
        assert times == sorted(times) and times[-1] < length, "timeline times %r" % times[-5:]
        total = sum(ms for _, ms in frames) / 1000.0
        assert all(ms > 0.0 for _, ms in frames) and total <= run.elapsed, \
            "frames last %.3f s in all, the run %.3f s" % (total, run.elapsed)


def escape_ends_early(morvane):
    run = Run(morvane, with_progress_table(demo_lasting(600.0)))
    find_window(run.proc)
    time.sleep(1.0)
    assert run.proc.poll() is None, "ended (%d) before Escape was pressed" % run.proc.returncode
    subprocess.run(["xdotool", "key", "Escape"], check=True)
    rc = run.finish(timeout=30)
    assert rc == 0, "exit code %d" % rc


def slow_inits_demo(inits):
    """A short demo of plain effects and no progress table: its loading pass reads nothing after
    the timeline, so only the checks between effect Inits can see a stop."""
    return {DEMO: timeline(*[effect("fxBase", 0, 60) for _ in range(inits)])}


def press_escape(window):
    subprocess.run(["xdotool", "key", "Escape"], check=True)


def close_during_loading(morvane):
    # Each read of the loading pass draws one frame of the bar; a few thousand keep it on screen for seconds.
    run = Run(morvane, with_progress_table(slow_loading_demo(2000)))
    window = find_window(run.proc)
    request_close(window)
    rc = run.finish(timeout=90)
    assert rc == 255, "exit code %d, expected -1 (255)" % rc
    # 400 Inits of at least 0.1 s each: 40 s of loading in which no file is read. The bound leaves
    # room for a busy machine; without the checks between Inits the pass runs to its end.
    # The frame log asked for is written all the same, with no frame.
    for what, ask, expected in (("close request", request_close, 255), ("Escape", press_escape, 0)):
        with FrameLogAsked() as log:
            run = Run(morvane, slow_inits_demo(400), hook="slowload=0.1")
        window = find_window(run.proc)
        time.sleep(0.5)
        asked = time.time()
        ask(window)
        rc = run.finish(timeout=90)
        took = time.time() - asked
        assert rc == expected, "%s: exit code %d, expected %d" % (what, rc, expected)
        assert took < 10.0, "%s: ended %.1f s after it" % (what, took)
        frames = log.frames()
        assert frames == 0, "%s: the frame log holds %r frames, not an empty log" % (what, frames)


def signal_ends_cleanly(morvane):
    import signal
    # The loading passes last 400 s (400 steps of 1 s) and the timelines 600 s: a run that does not
    # see the signal until its phase is over outlasts the bound given to its end. The signal is
    # sent once the phase has begun: the loading bar's window is shown, or the program says it
    # plays (the test hook's line). A run stopped in play has written its frame log, also when the
    # signal comes twice at once, as `timeout` sends SIGTERM to the player and again to its group.
    cases = [
        # phase, fixture, test hook, signal, times sent
        ("loading", with_progress_table(slow_loading_demo(400)), "slowload=1", signal.SIGINT, 1),
        ("loading", slow_inits_demo(400), "slowload=1", signal.SIGTERM, 1),
        ("play", with_progress_table(demo_lasting(600.0)), "slow=0", signal.SIGINT, 1),
        ("play", with_progress_table(demo_lasting(600.0)), "slow=0", signal.SIGTERM, 1),
        ("play", with_progress_table(demo_lasting(600.0)), "slow=0", signal.SIGTERM, 2),
    ]
    for phase, files, hook, sig, times in cases:
        what = "%s during %s%s" % (sig.name, phase, " twice" if times > 1 else "")
        with FrameLogAsked() as log:
            run = Run(morvane, files, hook=hook)
        find_window(run.proc)
        if phase == "play":
            run.wait_for_output("test hook: playing")
            time.sleep(2.0)
        assert run.proc.poll() is None, "%s: ended (%d) before the signal" % (what, run.proc.returncode)
        for _ in range(times):
            run.proc.send_signal(sig)
        rc = run.finish(timeout=60)
        # Returned from main (not killed by the signal): the timeline was driven down on the way.
        assert rc == 128 + sig, "%s: exit code %d, expected %d" % (what, rc, 128 + sig)
        # The frame log is written at every exit: stopped in its load, with no frame.
        frames = log.frames()
        assert frames is not None, "%s: no frame log written" % what
        if phase == "play":
            assert frames > 0, "%s: no frame in the frame log" % what
        else:
            assert frames == 0, "%s: %d frames in the log of a run stopped in its load" % (what, frames)
    # Ctrl+C or SIGTERM sent to the process group of `xvfb-run build/morvane` ends the X server
    # with the player: the display goes away under the frame loop, and the log is written all the
    # same.
    for sig in (signal.SIGINT, signal.SIGTERM):
        what = "%s to the player and its X server" % sig.name
        read, write = os.pipe()
        server = subprocess.Popen(["Xvfb", "-displayfd", str(write), "-screen", "0", "1280x720x24", "-nolisten", "tcp"],
                                  pass_fds=(write,), stderr=subprocess.DEVNULL)
        os.close(write)
        with os.fdopen(read) as f:
            number = f.readline().strip()
        try:
            assert number, "%s: Xvfb gave no display number" % what
            display = os.environ.get("DISPLAY")
            os.environ["DISPLAY"] = ":" + number
            try:
                with FrameLogAsked() as log:
                    run = Run(morvane, with_progress_table(demo_lasting(600.0)), hook="slow=0")
            finally:
                if display is None:
                    del os.environ["DISPLAY"]
                else:
                    os.environ["DISPLAY"] = display
            run.wait_for_output("test hook: playing")
            # Long enough for a first frame also in a sanitized build on a loaded machine.
            time.sleep(2.0)
            server.send_signal(sig)
            run.proc.send_signal(sig)
            rc = run.finish(timeout=60)
            assert rc != 0, "%s: exit code 0" % what
            assert (log.frames() or 0) > 0, "%s: no frame in the frame log" % what
        finally:
            server.kill()
            server.wait()


class FrameLogAsked:
    """MORVANE_FRAME_LOG set to a new temporary file for the runs started inside the block; the
    file stays until the end of the case (frames() reads it)."""

    def __enter__(self):
        fd, self.path = tempfile.mkstemp(prefix="morvane-e2e-", suffix=".frames")
        os.close(fd)
        os.remove(self.path)
        os.environ["MORVANE_FRAME_LOG"] = self.path
        return self

    def __exit__(self, *args):
        del os.environ["MORVANE_FRAME_LOG"]

    def frames(self):
        """The frames the log holds; None when no log was written."""
        try:
            with open(self.path) as f:
                n = sum(1 for line in f if len(line.split()) == 2)
            os.remove(self.path)
            return n
        except FileNotFoundError:
            return None


def unreadable_demo(morvane):
    def cut(archive):
        with open(archive, "r+b") as f:
            f.truncate(os.path.getsize(archive) // 2)
    # Without its archive the folder is not a data root: a program found nowhere else says so.
    runs = [
        ("missing archive", demo_lasting(2.0), os.remove, True, "Morvane-ZQ4.sts"),
        ("cut archive", demo_lasting(2.0), cut, False, "_DemoFull_.seq"),
        ("demo timeline not JSON", {DEMO: '{"Items": [', "Data/seq/part.seq": timeline()}, None, False,
         "_DemoFull_.seq"),
        ("demo timeline without its list", {DEMO: '{"It\\u0000ems": []}', "Data/seq/part.seq": timeline()}, None,
         False, '"It\\u0000ems"'),
        ("demo timeline of skipped items only", {DEMO: json.dumps({"Items": [{"Class": "fxNope"}]})}, None, False,
         "no item could be made (1 read, each named): there is nothing to play"),
    ]
    # Items all made, none of which can ever play.
    part = "Data/seq/part.seq"
    nested = effect("fxSequence", 0, 60, **{"Sequence File": part})
    nothing = "): there is nothing to play"
    runs += [
        ("reversed windows only", {DEMO: timeline(*[effect("fxCircle", 900, 10)] * 100)}, None, False,
         "no item can ever play (100 read: 100 whose window never plays" + nothing),
        ("nested timelines on missing files only",
         {DEMO: timeline(*[effect("fxSequence", 0, 60, **{"Sequence File": "Data/seq/no%d.seq" % i})
                           for i in range(2)])}, None, False,
         "no item can ever play (2 read: 2 nested timelines that play nothing" + nothing),
        ("a nested timeline of failing items", {DEMO: timeline(nested), part: json.dumps({"Items": [7, None]})},
         None, False, "no item can ever play (1 read: 1 nested timeline that plays nothing" + nothing),
        ("a nested timeline of no items", {DEMO: timeline(nested), part: timeline()}, None, False,
         "no item can ever play (1 read: 1 nested timeline that plays nothing" + nothing),
        ("an unknown class, a reversed window, 7 and null",
         {DEMO: json.dumps({"Items": [{"Class": "fxNope"}, effect("fxCircle", 900, 10), 7, None]})}, None, False,
         "no item can ever play (4 read: 3 not made, 1 whose window never plays" + nothing),
        ("windows wholly before 0", {DEMO: timeline(*[effect("fxCircle", -100, -10)] * 1000)}, None, False,
         ("ends at or before 0, where its timeline starts (Start -100, End -10 frames); it never plays",
          "999 more like it", "no item can ever play (1000 read: 1000 whose window never plays" + nothing)),
    ]
    # Windows that play nothing however they are driven or whatever they nest, each said (and
    # refused when it is all there is): what its file holds, the demo's item, what is said.
    shows_none = "no item can ever play (1 read: 1 whose window shows none of its nested timeline" + nothing
    empty_plays = [
        ("a nested timeline whose items end at or before 0",
         timeline(effect("fxCircle", -100, -10), effect("fxCircle", -60, 0)), nested,
         'shows timeline "Data/seq/part.seq" only at 0 s, its end, where none of its items plays'),
        ("a 10-frame nested window over items from frame 600", timeline(effect("fxCircle", 600, 900)),
         effect("fxSequence", 0, 10, **{"Sequence File": part}),
         'shows timeline "Data/seq/part.seq" from 0 s to 0.166667 s, where none of its items plays'),
        ("a Time Seek 100 s into a 1 s nested timeline", timeline(effect("fxCircle", 0, 60)),
         effect("fxSequence", 0, 600, **{"Sequence File": part, "Time Seek": 100}),
         'shows timeline "Data/seq/part.seq" only at 1 s, its end, where none of its items plays'),
        ("a reversed window whose End a driver writes", timeline(),
         effect("fxCircle", 900, 10, _apAttribDrivers=[
             {"_eType": 5, "_attribName": "End", "_sExpression": "0/0", "nVarCount": 0}]),
         'starts after it ends (Start 900, End 10 frames); it never plays, nor does its driver on "End"'),
    ]
    for what, nested_file, item, said in empty_plays:
        refused = "no item can ever play (1 read: 1 whose window never plays" + nothing \
            if item["Class"] == "fxCircle" else shows_none
        runs.append((what, {DEMO: timeline(item), part: nested_file}, None, False, (said, refused)))
    for what, files, prepare, copy, named in runs:
        with FrameLogAsked() as log:
            run = Run(morvane, files, prepare=prepare, copy=copy)
        rc = run.finish(timeout=60)
        assert rc == 1, "%s: exit code %d" % (what, rc)
        frames = log.frames()
        assert frames == 0, "%s: the frame log holds %r frames, not an empty log" % (what, frames)
        for said in (named,) if isinstance(named, str) else named:
            assert "morvane: error: " in run.err and said in run.err, "%s: no message naming %s" % (what, said)
        assert run.elapsed < 30, "%s: ended after %.1f s" % (what, run.elapsed)
    # Beside an item that plays, each is named once (the nested ones with their own files), in full
    # or in the count of its kind, and the demo plays on to its end.
    files = demo_lasting(1.0)
    demo = json.loads(files[DEMO])
    for i, (what, nested_file, item, said) in enumerate(empty_plays):
        item = json.loads(json.dumps(item))
        if "Sequence File" in item["Properties"]:
            item["Properties"]["Sequence File"] = "Data/seq/empty%d.seq" % i
        files["Data/seq/empty%d.seq" % i] = nested_file
        demo["Items"].append(item)
    files[DEMO] = json.dumps(demo)
    run = Run(morvane, files)
    rc = run.finish(timeout=60)
    assert rc == 0, "beside an item that plays: exit code %d" % rc
    lines = run.err.splitlines()
    for i, (what, nested_file, item, said) in enumerate(empty_plays):
        said = said.replace("Data/seq/part.seq", "Data/seq/empty%d.seq" % i)
        file = "Data/seq/empty%d.seq" % i
        in_full = [line for line in lines if said in line and " more like it in the load" not in line]
        counted = [line for line in lines if " more like it in the load" in line and '"%s"' % file in
                   line.split("; the first: ")[0]]
        assert len(in_full) + len(counted) == 1, \
            "beside an item that plays: %s said %d times, counted %d" % (what, len(in_full), len(counted))


def broken_parts_play_on(morvane):
    files = demo_lasting(2.0)
    demo = json.loads(files[DEMO])
    demo["Items"].append(effect("fxNoSuchEffect", 0, 60))
    marks = "\u009b2J\u0085\u202e\u2066\u200f\u2028\u2029"
    demo["Items"] += [effect("fxBase", 0, 60, Name="n" + marks, **{"Fade" + marks: 1}),
                      {"Class": [marks]}, {"Class": [marks]}]
    files[DEMO] = json.dumps(demo)
    files["Data/seq/part.seq"] = '{"Items": [ {"Class": '
    run = Run(morvane, files)
    rc = run.finish(timeout=90)
    assert rc == 0, "exit code %d" % rc
    assert run.elapsed >= 2.0, "ended after %.2f s" % run.elapsed
    lines = run.err.splitlines()
    for named in ("Data/seq/part.seq", "fxNoSuchEffect"):
        count = sum(named in line for line in lines)
        assert count == 1, "%s named %d times on stderr" % (named, count)
    for mark in [c for c in marks if ord(c) > 0x7f] + ["\x1b"]:
        assert mark not in run.err, "%r raw on stderr" % mark
    escaped = json.dumps(marks)[1:-1]  # \u009b2J...: as JSON, and the messages, write them
    for named in ('"n%s"' % escaped, '"Fade%s"' % escaped, '["%s"]' % escaped, "(also item 6)"):
        assert named in run.err, "%s not on stderr" % named


def faults_accounted(err, about):
    """The faults stderr's lines account for, of those whose lines hold `about`: each first, each
    count ("N more like it ...") and each fold of kinds ("... and N more kinds, M faults, ...")."""
    total = 0
    for line in err.splitlines():
        m = re.match(r"morvane: (?:warning|error): \.\.\. and \d+ more kinds, (\d+) faults, ", line)
        if m:
            total += int(m.group(1))
        elif about in line:
            m = re.match(r"morvane: (?:warning|error): (\d+) more ", line)
            total += int(m.group(1)) if m else 1
    return total


def expression_driver(attrib, formula):
    return {"_eType": 5, "_attribName": attrib, "_sExpression": formula, "nVarCount": 0}


def run_with_rehearsal(morvane, items):
    """Runs a 2 s demo with `items` added, its loading bar's table and the font its captions use:
    the loading pass rehearses the first frames behind the bar."""
    files = demo_lasting(2.0)
    timeline_items = json.loads(files[DEMO])
    timeline_items["Items"] += items
    files[DEMO] = json.dumps(timeline_items)
    files = with_progress_table(files)
    root = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
    with open(os.path.join(root, "Data/Font/Rudovadov.ttf"), "rb") as f:
        files["Data/Font/Rudovadov.ttf"] = f.read()
    run = Run(morvane, files)
    rc = run.finish(timeout=150)
    assert rc == 0, "exit code %d" % rc
    said = [line for line in run.err.splitlines() if line.startswith("morvane: ")]
    size = sum(len(line) + 1 for line in said)
    assert len(said) <= 50 and size <= 64 * 1024, "%d lines, %d bytes: %r" % (len(said), size, said[:60])
    return run.err


def faults_before_play_counted(morvane):
    items = [effect("fxText", 0, 120, Name="cap%d" % i, Text="caption %d" % i,
                    _apAttribDrivers=[expression_driver("EndChar", "0/0"), expression_driver("StartChar", "1/0")])
             for i in range(2000)]
    err = run_with_rehearsal(morvane, items)
    # Two kinds, said once each and counted with the load's.
    assert re.search(r"1999 more like it in the load, .*driver on \"EndChar\"", err), err
    assert faults_accounted(err, "not a finite number") == 4000, err


def many_kinds_counted(morvane):
    attribs = ["Color.a", "Color.b", "Color.g", "Color.r", "FadeIn", "FadeOut", "Pos.x", "Pos.y", "Pos.z", "Radius",
               "TimeScale"]
    results = ["0/0", "1/0", "-1/0", "1e30*1e30", "-1e30*1e30"]  # NaN, +-infinity, past the float range
    items = []
    for i in range(3000):
        kind = i % 55
        # A formula of its own: no driver copies another, so that the rehearsal visits each item.
        formula = "%s+%d*x" % (results[kind // len(attribs)], i)
        items.append(effect("fxCircle", 0, 120, Name="c%d" % i,
                            _apAttribDrivers=[expression_driver(attribs[kind % len(attribs)], formula)]))
    err = run_with_rehearsal(morvane, items)
    assert " more kinds, " in err, err
    assert faults_accounted(err, "not a finite number") == 3000, err


def outside_data_named(morvane):
    outside = tempfile.mkdtemp(prefix="morvane-e2e-outside-")
    try:
        # Real files, so that a reader that opened one would find it: from the disk's root, and
        # beside the run's Data/ (put there before the program starts).
        write_music(os.path.join(outside, "outside-music.mp3"), seconds=1)
        for name, content in (("outside-model.glb", "glTF"), ("outside-cloud.data", "\0" * 64)):
            with open(os.path.join(outside, name), "w") as f:
                f.write(content)

        def beside_data(archive):
            for name in ("outside-music.mp3", "outside-model.glb", "outside-cloud.data"):
                shutil.copy(os.path.join(outside, name), os.path.dirname(os.path.dirname(archive)))

        absolute = "is an absolute path: a data file is named inside \"Data/\""
        beside = "lies outside the data folder \"Data/\""
        items = []
        for cls, attrib, name in (("fxMusic", "MP3 File", "outside-music.mp3"), ("fxGLTFLoader", "GLTF", "outside-model.glb"),
                                  ("fxExtruder", "Data", "outside-cloud.data")):
            items += [(cls, attrib, os.path.join(outside, name), absolute), (cls, attrib, "Data/../" + name, beside)]
        files = demo_lasting(2.0)
        demo = json.loads(files[DEMO])
        for i, (cls, attrib, path, _) in enumerate(items):
            demo["Items"].append(effect(cls, 0, 60, Name="outside %d" % i, **{attrib: path}))
        zero = "Data/img/circ\u0000uitBack.png"
        demo["Items"].append(effect("fxImage", 0, 60, Name="zero", **{"PNG File": zero}))
        files[DEMO] = json.dumps(demo)
        trace = os.path.join(outside, "trace")
        # The trace is what shows that nothing outside Data/ is opened: without strace (which
        # tools/install-deps.sh installs) the case fails rather than pass on the messages alone.
        strace = shutil.which("strace")
        assert strace, "strace is not installed: the opens cannot be traced"
        # LeakSanitizer cannot look for leaks in a process that is traced: a sanitized build
        # plays this case without its leak check (the other cases keep it).
        asan = os.environ.get("ASAN_OPTIONS")
        env = {"ASAN_OPTIONS": asan + ":detect_leaks=0"} if asan else None
        run = Run(strace, files, env=env, args=("-f", "-qq", "-o", trace, "-e",
                                   "trace=open,openat,openat2,creat,stat,lstat,newfstatat,statx,access,"
                                   "faccessat,faccessat2,readlink,readlinkat,execve",
                                   morvane, "720p"), prepare=beside_data)
        rc = run.finish(timeout=170)
        assert rc == 0, "exit code %d" % rc
        assert run.elapsed >= 2.0, "ended after %.2f s" % run.elapsed
        for i, (cls, attrib, path, why) in enumerate(items):
            said = '%s "outside %d": "%s" file %s %s; ' % (cls, i, attrib, json.dumps(path), why)
            assert run.err.count(said) == 1, "%r not said once on stderr" % said
        said = 'image "%s" has a zero byte in its name' % zero.replace("\0", "\\u0000")
        assert run.err.count(said) == 1, "%r not said once on stderr" % said
        with open(trace) as f:
            opened = [line.strip() for line in f if "outside-" in line or "circ\\0" in line or '"Data/img/circ"' in line]
        assert not opened, "files outside Data/ were opened: %r" % opened[:5]
    finally:
        shutil.rmtree(outside, ignore_errors=True)


def recordings_inside_data(morvane):
    """Games recording their input to names beside Data/, above it, absolute, the archive, and late
    in the timeline, and through links a folder unpacked from an archive may hold (to a user's file
    outside, a folder outside, dangling ones that climb out or lead to an absolute path, Data/input
    itself leading outside): each refused name said (at load, late or not) with where it leads,
    nothing written but the recordings inside Data/ whose play ended (its window's end, or the
    player's while it plays), also through a link that stays inside Data/."""
    outside = tempfile.mkdtemp(prefix="morvane-e2e-outside-")
    token = os.path.basename(outside)
    above = os.path.join(os.path.dirname(outside), token + "-above.input")  # what "../" would make
    beside = "lies outside the data folder \"Data/\""
    refused = [("beside", "o.input", 0, beside), ("beside text", "o.txt", 0, beside),
               ("above", "../%s-above.input" % token, 0, "climbs above the folder it starts from with \"..\""),
               ("above Data", "Data/../%s.input" % token, 0, beside),
               ("absolute", os.path.join(outside, "abs.input"), 0,
                "is an absolute path: a data file is named inside \"Data/\""),
               ("archive", "Data/Morvane-ZQ4.sts", 0, "is not an \".input\" file: a recording is written only to one"),
               ("late beside", "late.input", 7200, beside)]
    user = {"o.input": "a user's game", "o.txt": "a user's notes"}
    outside_files = {"user.input": "a user's other game", "input/Asteroid.input": "a user's recording"}
    real_outside = os.path.realpath(outside)
    # Links in Data/ (where each leads), and the names refused through them (the folder that leads
    # out, or where the name's links lead; below the run's folder when relative).
    links = {"Data/links/lf.input": os.path.join(outside, "user.input"), "Data/out": outside,
             "Data/links/rc.input": "../../rc.input", "Data/links/abs.input": os.path.join(outside, "new.input"),
             "Data/input": os.path.join(outside, "input"), "Data/links/in.input": "../rec/in-target.input"}
    link_out = "is a link that leads outside the data folder \"Data/\", to "
    folder_out = "lies in a folder that leads outside the data folder \"Data/\", to "
    linked = [("file outside", "Data/links/lf.input", link_out, os.path.join(real_outside, "user.input")),
              ("folder outside", "Data/out/x.input", folder_out, real_outside),
              ("dangling climb", "Data/links/rc.input", link_out, "rc.input"),
              ("dangling absolute", "Data/links/abs.input", link_out, os.path.join(real_outside, "new.input")),
              ("input outside", "Data/input/Asteroid.input", folder_out, os.path.join(real_outside, "input"))]
    kept = {}

    def prepare(archive):
        run_dir = os.path.dirname(os.path.dirname(archive))
        for name, content in user.items():
            with open(os.path.join(run_dir, name), "w") as f:
                f.write(content)
        for name, content in outside_files.items():
            os.makedirs(os.path.dirname(os.path.join(outside, name)), exist_ok=True)
            with open(os.path.join(outside, name), "w") as f:
                f.write(content)
        os.makedirs(os.path.join(run_dir, "Data", "rec"))
        os.makedirs(os.path.join(run_dir, "Data", "links"))
        for link, to in links.items():
            os.symlink(to, os.path.join(run_dir, link))
        with open(archive, "rb") as f:
            kept["archive"] = f.read()

    def tree(folder):
        return {os.path.relpath(os.path.join(d, f), folder): open(os.path.join(d, f), "rb").read()
                for d, _, fs in os.walk(folder) for f in fs}

    files = demo_lasting(2.0)
    demo = json.loads(files[DEMO])
    games = [(name, path, start, start + 60) for name, path, start, _ in refused]
    games += [(name, path, 0, 60) for name, path, _, _ in linked]
    games += [("late", "Data/rec/late.input", 7200, 7260), ("inside", "Data/rec/rec.input", 0, 60),
              ("to the end", "Data/rec/end.input", 0, 7260), ("link inside", "Data/links/in.input", 0, 60)]
    for name, path, start, end in games:
        demo["Items"].append(effect("fxAsteroid", start, end, Name=name, RecordInputs=True, RecordFile=path))
    files[DEMO] = json.dumps(demo)
    # The loading bar's table: the loading pass rehearses the first frames behind the bar.
    run = Run(morvane, with_progress_table(files), prepare=prepare, hook="end=2")
    real_dir = os.path.realpath(run.dir)
    try:
        rc = run.finish(timeout=150, keep=True)
        assert rc == 0, "exit code %d" % rc
        made = sorted(os.path.relpath(os.path.join(d, f), run.dir) for d, _, fs in os.walk(run.dir) for f in fs)
        recorded = ["Data/rec/rec.input", "Data/rec/end.input", "Data/rec/in-target.input"]
        file_links = [link for link in links if link.endswith(".input")]
        expected = sorted(["Data/Morvane-ZQ4.sts", MUSIC] + recorded + list(user) + file_links)
        assert made == expected, "the run's folder holds %r" % made
        for name, content in user.items():
            with open(os.path.join(run.dir, name)) as f:
                assert f.read() == content, "the user's %s was replaced" % name
        with open(os.path.join(run.dir, "Data", "Morvane-ZQ4.sts"), "rb") as f:
            assert f.read() == kept["archive"], "the archive was replaced"
        assert not os.path.exists(above), "%s was written" % above
        now = tree(outside)
        assert now == {name: content.encode() for name, content in outside_files.items()}, \
            "outside Data/ the folder holds %r" % now
        for link, to in links.items():
            assert os.readlink(os.path.join(run.dir, link)) == to, "%s no longer leads to %s" % (link, to)
        # Written when the play ended: one byte per game step (no key held, each 0).
        for path, least in (("Data/rec/rec.input", 30), ("Data/rec/end.input", 90), ("Data/rec/in-target.input", 30)):
            with open(os.path.join(run.dir, path), "rb") as f:
                recording = f.read()
            assert len(recording) >= least and recording == bytes(len(recording)), "%s: %r" % (path, recording[:40])
    finally:
        shutil.rmtree(run.dir, ignore_errors=True)
        shutil.rmtree(outside, ignore_errors=True)
        if os.path.exists(above):
            os.remove(above)
    # Each refusal said once (those of one reason after the first counted, named by their values;
    # a count line ends with the first's line again).
    said = "\n".join(line.split("; the first: ")[0] for line in run.err.splitlines())
    for name, path, _, why in refused:
        assert said.count(json.dumps(path)) == 1, "%s not named once on stderr" % json.dumps(path)
    first = 'fxAsteroid "beside": "RecordFile" file "o.input" %s; the recording is not saved' % beside
    assert said.count(first) == 1, "%r not said once" % first
    for name, path, why, where in linked:
        where = json.dumps(os.path.join(real_dir, where))
        assert said.count(json.dumps(path)) == 1 and said.count(where) == 1, \
            "%s (leading to %s) not named once on stderr" % (json.dumps(path), where)
    for why in (link_out, folder_out):
        line = next(line for line in run.err.splitlines() if why in line)
        assert re.search(r'"RecordFile" file "[^"]*" %s"[^"]*"; the recording is not saved' % re.escape(why), line), line
    assert faults_accounted(run.err, '"RecordFile" file') == len(refused) + len(linked), run.err
    assert "Data/rec/" not in run.err and "in.input" not in run.err, "a recording inside Data/ was named"


def faults_in_play_counted(morvane):
    files = demo_lasting(2.0)
    demo = json.loads(files[DEMO])
    formulas = ["0/0", "1/0", "sqrt(-1)", "log(-1)"]
    driven = ["FadeIn", "FadeOut", "TimeScale"]
    for i in range(2000):
        drivers = [{"_eType": 5, "_attribName": attrib, "_sExpression": formulas[(3 * i + k) % 4], "nVarCount": 0}
                   for k, attrib in enumerate(driven)]
        demo["Items"].append(effect("fxBase", 0, 120, Name="bad%d" % i, _apAttribDrivers=drivers))
    files[DEMO] = json.dumps(demo)
    run = Run(morvane, files)
    rc = run.finish(timeout=120)
    assert rc == 0, "exit code %d" % rc
    lines = [line for line in run.err.splitlines() if "not a finite number" in line]
    # A kind is the attribute and the result (NaN, infinity): six, each said once, then its count.
    firsts = [line for line in lines if " more like it while playing" not in line]
    assert len(firsts) == 6 and len(lines) <= 18, "%d lines on the drivers: %r" % (len(lines), lines[:20])
    assert faults_accounted(run.err, "not a finite number") == 6000, \
        "%d drivers said or counted of 6000" % faults_accounted(run.err, "not a finite number")


def music_keeps_step(morvane):
    root = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
    for needed in ("Data/Morvane-ZQ4.sts", "Data/Audio/Morvane.mp3"):
        assert os.path.exists(os.path.join(root, needed)), "%s is missing: build and pack the data first" % needed
    env = dict(os.environ)
    env["ASAN_OPTIONS"] = "detect_leaks=0:" + env.get("ASAN_OPTIONS", "")
    env["SDL_AUDIODRIVER"] = "dummy"  # the music's clock runs without a sound card too
    # Frames of 0.25 s: a clamped timeline would lose 0.15 s of every one.
    env["MORVANE_TEST_HOOK"] = "slow=0.25 end=5"
    proc = subprocess.run([morvane, "720p"], cwd=root, env=env, capture_output=True, text=True, timeout=170)
    sys.stderr.write(proc.stderr)
    assert "AddressSanitizer" not in proc.stderr, "AddressSanitizer reported an error"
    assert proc.returncode == 0, "exit code %d" % proc.returncode
    m = re.search(r"sync: first frame at ([\d.]+) s; frames (\d+) followed (\d+); last followed frame: timeline "
                  r"([\d.]+) s, music ([\d.]+) s, gap (-?[\d.]+) s, frame ([\d.]+) s", proc.stderr)
    assert m, "no sync report on stderr"
    first = float(m.group(1))
    frames, followed = int(m.group(2)), int(m.group(3))
    timeline, music, gap, frame = (float(m.group(i)) for i in range(4, 8))
    # The clock starts after the loading pass: the music starts from 0 with the timeline at 0,
    # not a clamped loading time (0.1 s) ahead of it.
    assert first < 0.01, "the first frame is at %.4f s" % first
    assert frame >= 0.25, "frames were not slowed (%.3f s)" % frame
    assert followed >= 10 and followed >= frames - 3, "the music was followed in %d of %d frames" % (followed, frames)
    assert timeline >= 5.0, "ended at %.3f s" % timeline
    assert abs(gap) <= frame, "timeline %.4f s, music %.4f s: more than a frame (%.4f s) apart" % (timeline, music, frame)


def quiet_good_run(morvane):
    """Four seconds of the real demo (the repository's archive and music): stderr holds no error,
    no line about a timeline (every item, value and driver of the demo's timelines, which are all
    loaded before the first frame, is usable), and every line on it is one of the program's own
    (rvReport's form)."""
    root = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
    assert os.path.exists(os.path.join(root, "Data/Morvane-ZQ4.sts")), "build and pack the data first"
    env = dict(os.environ)
    env["ASAN_OPTIONS"] = "detect_leaks=0:" + env.get("ASAN_OPTIONS", "")  # as music_keeps_step
    env["MORVANE_TEST_HOOK"] = "end=4"
    proc = subprocess.run([morvane, "720p"], cwd=root, env=env, capture_output=True, text=True, timeout=170)
    sys.stderr.write(proc.stderr)
    assert proc.returncode == 0, "exit code %d" % proc.returncode
    lines = proc.stderr.splitlines()
    errors = [line for line in lines if "error" in line.lower()]  # a sanitizer's report too
    assert not errors, "error lines on stderr: %r" % errors
    timelines = [line for line in lines if "timeline \"" in line]
    assert not timelines, "the demo's timelines are not clean: %r" % timelines
    # The live spectrum's own line has its owner elsewhere; every other line is the program's.
    foreign = [line for line in lines if not line.startswith("morvane: ") and not line.startswith("fxLiveSpec: ")]
    assert not foreign, "lines not written by the program: %r" % foreign


def another_folder(morvane):
    root = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
    assert os.path.exists(os.path.join(root, "Data/Morvane-ZQ4.sts")), "build and pack the data first"
    elsewhere = tempfile.mkdtemp(prefix="morvane-e2e-")
    try:
        env = dict(os.environ)
        env["ASAN_OPTIONS"] = "detect_leaks=0:" + env.get("ASAN_OPTIONS", "")  # the real demo, as music_keeps_step
        env["MORVANE_TEST_HOOK"] = "end=0.5"
        proc = subprocess.run([morvane, "720p"], cwd=elsewhere, env=env, capture_output=True, text=True, timeout=170)
        sys.stderr.write(proc.stderr)
        assert proc.returncode == 0, "from another folder: exit code %d" % proc.returncode
        assert "error" not in proc.stderr, "from another folder: an error on stderr"
        # A folder whose "Data" is a loop of links: passed by with a word, the repository's data played.
        loop = os.path.realpath(os.path.join(elsewhere, "loop"))
        os.mkdir(loop)
        os.symlink("Data", os.path.join(loop, "Data"))
        proc = subprocess.run([morvane, "720p"], cwd=loop, env=env, capture_output=True, text=True, timeout=170)
        sys.stderr.write(proc.stderr)
        assert proc.returncode == 0, "from a folder whose Data is a loop: exit code %d" % proc.returncode
        said = 'morvane: warning: data archive "%s/Data/Morvane-ZQ4.sts" is a loop of symbolic links; ' \
               'skipped, the data in ' % loop
        assert proc.stderr.count(said) == 1, "from a folder whose Data is a loop: %r not said once" % said
        shutil.rmtree(loop)
        # A copy of the program with no archive in any folder above it.
        copy = os.path.join(elsewhere, "morvane")
        shutil.copy(morvane, copy)
        proc = subprocess.run([copy, "720p"], cwd=elsewhere, capture_output=True, text=True, timeout=60)
        sys.stderr.write(proc.stderr)
        lines = proc.stderr.splitlines()
        assert proc.returncode == 1, "no data: exit code %d" % proc.returncode
        assert len(lines) == 1 and lines[0].startswith("morvane: error: "), "no data: %r" % lines
        for named in ("Data/Morvane-ZQ4.sts", elsewhere, "./run.sh"):
            assert named in lines[0], "no data: %r not named" % named
    finally:
        shutil.rmtree(elsewhere, ignore_errors=True)


CASES = {f.__name__: f for f in (plays_to_end, escape_ends_early, close_during_loading, signal_ends_cleanly,
                                  unreadable_demo, broken_parts_play_on, faults_in_play_counted,
                                  faults_before_play_counted, many_kinds_counted, outside_data_named, music_keeps_step,
                                  quiet_good_run, another_folder, recordings_inside_data)}

if __name__ == "__main__":
    if len(sys.argv) != 3 or sys.argv[2] not in CASES:
        sys.exit(__doc__)
    try:
        CASES[sys.argv[2]](os.path.abspath(sys.argv[1]))
    except AssertionError as e:
        print("FAIL %s: %s" % (sys.argv[2], e), file=sys.stderr)
        sys.exit(1)
    print("PASS %s" % sys.argv[2])
