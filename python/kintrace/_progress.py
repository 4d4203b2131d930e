"""Progress of a run: the reports the extension queues, turned into calls of the user's callable,
a tqdm bar or a text line."""

import sys
import time
import warnings

__all__ = ["reporter_for"]


class _Adapter:
    """Receives the extension's reports (kind, done, total, objective, text) and hands them on:
    to a callable as ``show(stage, iteration, done, total)``, to one of the displays below with
    the report's sentence as well (the text the extension gives it, the engine's words as the
    command line shows them); numerical warnings become RuntimeWarning."""

    def __init__(self, show=None, display=None):
        self._show = show
        self._display = display
        self.iteration = 0
        self._results_text = ""

    def _hand_on(self, stage, iteration, done, total, text):
        if self._show is not None:
            self._show(stage, iteration, done, total)
        if self._display is not None:
            self._display.report(stage, iteration, done, total, text)

    def __call__(self, kind, done, total, objective, text):
        if kind == "warning":
            warnings.warn(text, RuntimeWarning, stacklevel=2)
            return
        if kind == "stage":
            # Every stage of the run with its time left, for the displays.
            if self._display is not None:
                self._display.step(text)
            return
        if kind == "results":
            # The run has written its files aside; they are in place only once it returns
            # (finished, below).
            self._results_text = text
            return
        if kind == "dataset":
            stage = "datasets"
        elif kind == "iteration":
            self.iteration = done
            stage = "iteration"
        elif kind == "programmes":
            # The programmes of the iteration under way, the one after the last finished.
            self._hand_on("programmes", self.iteration + 1, done, total, text)
            return
        else:
            stage = kind
        self._hand_on(stage, self.iteration, done, total, text)

    def finished(self, folder):
        """The run has succeeded and, with an output folder, its files are in place."""
        self._hand_on("results", self.iteration, 1, 1, self._results_text)
        self.folder = folder

    def close(self):
        pass


class _TqdmBar:
    """One bar for each counted stage: the datasets read, then the joint iterations (against
    their limit) with the programmes of the iteration under way after the count."""

    def __init__(self, tqdm):
        self._tqdm = tqdm
        self._bar = None
        self._stage = None

    def _bar_for(self, stage, total, description, unit):
        if self._stage != stage:
            if self._bar is not None:
                self._bar.close()
            self._bar = self._tqdm(total=total, desc=description, unit=unit)
            self._stage = stage
        return self._bar

    def report(self, stage, iteration, done, total, text):
        if stage == "datasets":
            bar = self._bar_for(stage, total, "kintrace datasets", "dataset")
            bar.update(done - bar.n)
        elif stage == "iteration":
            # The total is the iterations done and those expected still: it shrinks as the
            # objective settles and equals the count once the last is done.
            bar = self._bar_for(stage, total, "kintrace iterations", "iteration")
            if bar.total != total:
                bar.total = total
                bar.refresh()
            bar.update(done - bar.n)
        elif stage == "leave_one_out":
            bar = self._bar_for(stage, total, "kintrace leave-one-out runs", "run")
            bar.update(done - bar.n)
        elif stage == "programmes":
            if self._stage != "iteration":
                return
            self._bar.set_postfix_str(text)

    def step(self, text):
        """The stage under way with its time left, shown after the bar's count."""
        if self._bar is not None:
            self._bar.set_postfix_str(text)

    def close(self):
        if self._bar is not None:
            self._bar.close()


class _TextLine:
    """One line on stderr, redrawn in place on a terminal, a line per step otherwise."""

    def __init__(self, stream=None):
        self._stream = stream if stream is not None else sys.stderr
        self._terminal = getattr(self._stream, "isatty", lambda: False)()
        self._length = 0
        self._last_step = time.monotonic()

    def report(self, stage, iteration, done, total, text):
        # Off a terminal a line per programme would bury the rest.
        if stage == "programmes" and not self._terminal:
            return
        self._write(text)

    def step(self, text):
        """The stage under way with its time left: redrawn in place on a terminal, a line at most
        every ten seconds otherwise (a log or a notebook then shows a long stage going on)."""
        now = time.monotonic()
        if not self._terminal and now - self._last_step < 10.0:
            return
        self._last_step = now
        self._write(text)

    def _write(self, text):
        if self._terminal:
            self._stream.write("\r" + text.ljust(self._length))
            self._length = len(text)
        else:
            self._stream.write(text + "\n")
        self._stream.flush()

    def close(self):
        if self._terminal and self._length:
            self._stream.write("\n")
            self._stream.flush()


def reporter_for(progress):
    """The report receiver for the `progress` argument of ``kintrace.infer``: None or False
    (warnings only), True (tqdm when installed, a text line otherwise), "text" (the text line) or
    a callable ``(stage, iteration, done, total)``. Its ``close()`` ends the display."""
    if progress is None or progress is False:
        return _Adapter(), None
    if progress is True:
        try:
            # A notebook widget in Jupyter, a text bar in a terminal.
            from tqdm.auto import tqdm
            display = _TqdmBar(tqdm)
        except ImportError:
            display = _TextLine()
    elif progress == "text":
        display = _TextLine()
    elif callable(progress):
        return _Adapter(show=progress), None
    else:
        raise ValueError(f"progress: expected None, True, False, 'text' or a callable, got "
                         f"{progress!r}")
    return _Adapter(display=display), display
