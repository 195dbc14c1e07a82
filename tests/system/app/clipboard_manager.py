"""A small clipboard manager for the tests: it holds the CLIPBOARD_MANAGER selection and, asked
for SAVE_TARGETS by a program about to exit, copies that program's clipboard and serves it from
then on (the freedesktop.org clipboard manager protocol, as desktop clipboard managers do).

Run as a program on $DISPLAY; it prints "ready" once it owns CLIPBOARD_MANAGER, and ends when its
standard input closes. Each save is logged to standard error as "saved TARGET BYTES".
"""
import array
import select
import sys
import time

from Xlib import X, Xatom, display
from Xlib.protocol import event

# Targets that describe the selection rather than hold its content.
META_TARGETS = {"TARGETS", "MULTIPLE", "TIMESTAMP", "SAVE_TARGETS", "DELETE", "INSERT_PROPERTY",
                "INSERT_SELECTION", "LENGTH"}
# Larger values go out in pieces (the INCR protocol).
CHUNK = 64 * 1024


class ClipboardManager:
    def __init__(self):
        self.d = display.Display()
        self.window = self.d.screen().root.create_window(0, 0, 1, 1, 0, X.CopyFromParent,
                                                         event_mask=X.PropertyChangeMask)
        self.atom = self.d.intern_atom
        self.manager = self.atom("CLIPBOARD_MANAGER")
        self.clipboard = self.atom("CLIPBOARD")
        self.incr = self.atom("INCR")
        self.transfer = self.atom("_TEST_MANAGER_TRANSFER")
        self.saved = {}  # target atom -> (type atom, format, bytes)
        self.outgoing = {}  # (requestor, property) -> remaining bytes, type, format
        self.deferred = []

    def name(self, atom):
        return self.d.get_atom_name(atom)

    def own(self, selection):
        self.window.set_selection_owner(selection, X.CurrentTime)
        self.d.flush()
        return self.d.get_selection_owner(selection) == self.window

    def next_event(self, deadline):
        while not self.d.pending_events():
            left = deadline - time.monotonic()
            if left <= 0:
                return None
            select.select([self.d.fileno()], [], [], left)
        return self.d.next_event()

    def wait_for(self, predicate, timeout=5.0):
        """The next event that matches; others are handled or kept for later."""
        deadline = time.monotonic() + timeout
        while True:
            ev = self.next_event(deadline)
            if ev is None:
                return None
            if predicate(ev):
                return ev
            self.deferred.append(ev)

    def fetch(self, target):
        """The clipboard's value for `target` as (type, format, bytes), or None."""
        self.window.delete_property(self.transfer)
        self.window.convert_selection(self.clipboard, target, self.transfer, X.CurrentTime)
        self.d.flush()
        notify = self.wait_for(lambda e: e.type == X.SelectionNotify and e.requestor == self.window)
        if notify is None or notify.property == X.NONE:
            return None
        prop = self.window.get_full_property(self.transfer, X.AnyPropertyType, sizehint=1 << 24)
        self.window.delete_property(self.transfer)
        self.d.flush()
        if prop is None:
            return None
        if prop.property_type != self.incr:
            return prop.property_type, prop.format, self.to_bytes(prop)
        chunks, kind, fmt = [], None, 8
        while True:
            ev = self.wait_for(lambda e: e.type == X.PropertyNotify and e.window == self.window
                               and e.atom == self.transfer and e.state == X.PropertyNewValue)
            if ev is None:
                return None
            piece = self.window.get_full_property(self.transfer, X.AnyPropertyType, sizehint=1 << 24)
            self.window.delete_property(self.transfer)
            self.d.flush()
            if piece is None or not self.to_bytes(piece):
                return kind, fmt, b"".join(chunks)
            kind, fmt = piece.property_type, piece.format
            chunks.append(self.to_bytes(piece))

    @staticmethod
    def to_bytes(prop):
        value = prop.value
        if isinstance(value, (bytes, bytearray)):
            return bytes(value)
        if isinstance(value, str):
            return value.encode("latin-1")
        size = {8: "B", 16: "H", 32: "I"}[prop.format]
        return array.array(size, value).tobytes()

    def save(self, request):
        """Copies the requestor's clipboard, then answers its SAVE_TARGETS request."""
        wanted = None
        if request.property != X.NONE:
            listed = request.requestor.get_full_property(request.property, Xatom.ATOM)
            if listed is not None and len(listed.value):
                wanted = list(listed.value)
        if wanted is None:
            targets = self.fetch(self.atom("TARGETS"))
            wanted = list(array.array("I", targets[2])) if targets else []
        saved = {}
        for target in wanted:
            if self.name(target) in META_TARGETS:
                continue
            value = self.fetch(target)
            if value is not None:
                saved[target] = value
                print(f"saved {self.name(target)} {len(value[2])}", file=sys.stderr, flush=True)
        self.saved = saved
        self.own(self.clipboard)
        self.notify(request, request.property)

    def notify(self, request, prop):
        answer = event.SelectionNotify(time=request.time, requestor=request.requestor, selection=request.selection,
                                       target=request.target, property=prop)
        request.requestor.send_event(answer)
        self.d.flush()

    def serve(self, request):
        target = request.target
        prop = request.property if request.property != X.NONE else target
        if self.name(target) == "TARGETS":
            atoms = [self.atom("TARGETS")] + list(self.saved)
            request.requestor.change_property(prop, Xatom.ATOM, 32, atoms)
        elif target in self.saved:
            kind, fmt, data = self.saved[target]
            if len(data) > CHUNK:
                request.requestor.change_attributes(event_mask=X.PropertyChangeMask)
                request.requestor.change_property(prop, self.incr, 32, [len(data)])
                self.outgoing[(request.requestor.id, prop)] = [request.requestor, data, kind, fmt]
            else:
                request.requestor.change_property(prop, kind, fmt, data)
        else:
            prop = X.NONE
        self.notify(request, prop)

    def continue_incr(self, ev):
        key = (ev.window.id, ev.atom)
        if ev.state != X.PropertyDelete or key not in self.outgoing:
            return
        requestor, data, kind, fmt = self.outgoing[key]
        piece, rest = data[:CHUNK], data[CHUNK:]
        requestor.change_property(ev.atom, kind, fmt, piece)
        if piece:
            self.outgoing[key][1] = rest
        else:
            del self.outgoing[key]
        self.d.flush()

    def handle(self, ev):
        if ev.type == X.SelectionRequest and ev.selection == self.manager:
            if self.name(ev.target) == "SAVE_TARGETS":
                self.save(ev)
            else:
                self.notify(ev, X.NONE)
        elif ev.type == X.SelectionRequest and ev.selection == self.clipboard:
            self.serve(ev)
        elif ev.type == X.SelectionClear and ev.atom == self.clipboard:
            self.saved = {}
        elif ev.type == X.PropertyNotify:
            self.continue_incr(ev)

    def run(self):
        if not self.own(self.manager):
            sys.exit("another clipboard manager runs")
        print("ready", flush=True)
        while True:
            while self.deferred:
                self.handle(self.deferred.pop(0))
            readable, _, _ = select.select([self.d.fileno(), sys.stdin], [], [], 0 if self.d.pending_events() else None)
            if sys.stdin in readable and not sys.stdin.read(1):
                return
            while self.d.pending_events():
                self.handle(self.d.next_event())


if __name__ == "__main__":
    ClipboardManager().run()
