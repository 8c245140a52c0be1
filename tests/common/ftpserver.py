"""The FTP server of the tests (FTP client and uploaders).

Usage: python3 ftpserver.py ROOT USER PASSWORD [--drop=TEXT] [--events=FILE]
                            [--no-rename-over] [--drop-after-rnto=TEXT] [--reply-ahead]
                            [--watch-stdin]

Serves ROOT on 127.0.0.1 at a port the system picks (never one whose
digits hold "208" or "218", which the uploaders read as an old server
address) and prints that port on the first line of its output.
--drop=TEXT drops the link (control and data connection) in the middle of
every upload whose file name contains TEXT; the part received stays.
--events=FILE appends a line to FILE as each control connection opens
("connect") and closes ("disconnect"), and the name of each command it
receives ("NLST", "STOR", ...; never its argument), and "listed N" with
the bytes of each listing it sends (NLST, LIST, MLSD).
--no-rename-over refuses to rename a file onto a name that exists, as some
servers do.
--no-rename refuses every rename (an account without that right).
--drop-after-rnto=TEXT drops the link right after renaming a file onto a
name that contains TEXT: the rename is done, its reply never sent.
--no-mdtm answers MDTM as a command it does not know (502).
--no-mlst answers MLST as a command it does not know (502).
--read-only gives the account no right to write: every upload is refused
("550 Not enough privileges.").
--unreadable=NAME refuses to send any file named NAME ("550 Permission
denied."), as a server does with a file its account may not read.
--drop-after-delete=NAME drops the link right after deleting a file named
NAME and answering that it did; the link stays down (every later
connection is closed at once).
--appears=NAME: another writer puts NAME into a folder as soon as an upload
whose name ends with NAME (".~part-NAME", say) has arrived there, unless
the folder holds NAME already.
--reply-ahead answers the passive-mode request that follows a completed
transfer before it is asked (with the "226" reply, in one write), so the
client finds that reply already waiting when it asks for it; the request
itself then gets no second answer. Only for clients that go straight on
to the next transfer.
--endless=NAME sends any file named NAME (whether it exists or not) as
numbered lines without end, as a broken or hostile server might, and
tells no size for it. NAME may hold folders ("R1/list.txt"): then only the
file of that path ends so.
--endless-listing answers every name listing (NLST) of a folder without
end, as a folder of more names than any listing may bring; a listing of
one file's name is answered as usual.
--refuse-read=PATH refuses to send, or to tell the size of, the file at
PATH ("550 Permission denied." to RETR and SIZE), as a server does with a
file its account may not read; the server still lists it. PATH is a name or
ends with folders as --endless's NAME does.
--refuse-rename-onto=PATH refuses every rename onto PATH ("550 Permission
denied."), whether a file of that name exists or not; PATH as above.
--watch-stdin ends the server when its standard input closes.
--drop-box gives the account a drop box's rights: it may change folder,
store, rename and delete, but not list or read; MLST, MDTM, SIZE, every
listing and every download are answered "550 Not enough privileges.".
With --no-rename it may not rename either.
--drop-box-folder=PATH gives the account a drop box's rights (as
--drop-box, with --no-rename as there) in the folder PATH below ROOT alone
(the folder itself and the files in it); the account keeps its rights
everywhere else. May be given more than once.
--hang-after=NAME: once a file named NAME has been stored, or a file
renamed onto NAME, the server answers nothing more on that connection (the
reply to that command included) and appends "hang" to the --events file:
the client is left waiting there, for a test to kill it. Once in the
server's life; later connections are served as usual.
--silent-mlst never answers MLST: the command is taken and no reply ever
comes (the connection stays open).
--refuse-name=TEXT refuses any upload whose file name contains TEXT
("553 File name not allowed.").
"""

import logging
import os
import socket
import sys
import threading

from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.handlers import DTPHandler, FTPHandler
from pyftpdlib.servers import FTPServer

DROP = None
EVENTS = None
APPEARS = None
DROP_AFTER_RNTO = None
UNREADABLE = None
DROP_AFTER_DELETE = None
ENDLESS = None
REFUSE_NAME = None
REFUSE_READ = None
REFUSE_RENAME_ONTO = None
HANG_AFTER = None
LINK_DOWN = False
HUNG = False


class EndlessProducer:
    """Data without end: `line` (bytes) again and again, numbered."""

    def __init__(self, line):
        self.line = line
        self.count = 0

    def more(self):
        self.count += 1
        return b"".join(self.line % (self.count * 1000 + i) for i in range(1000))


def named(path, name):
    """Whether `path` is the file a flag names: its name, or a path ending so."""
    return bool(name) and (os.path.basename(path) == name or path.endswith("/" + name))


def endless(path):
    """Whether the file at `path` is sent without end (--endless)."""
    return named(path, ENDLESS)


def note(event):
    if EVENTS:
        with open(EVENTS, "a") as f:
            f.write(event + "\n")


class NotingFTPHandler(FTPHandler):
    hanging = False

    def hang_after(self, path):
        """--hang-after: from here on this connection answers nothing."""
        global HUNG
        if HANG_AFTER and not HUNG and os.path.basename(path) == HANG_AFTER:
            HUNG = True
            self.hanging = True
            note("hang")

    def respond(self, resp, logfun=logging.debug):
        if HANG_AFTER and not HUNG and resp.startswith("226"):
            # The end of a transfer: a store of that name hangs here.
            dtp = self.data_channel
            name = str(getattr(getattr(dtp, "file_obj", None), "name", "") or "")
            if dtp is not None and dtp.receive and name:
                self.hang_after(name)
        if self.hanging:
            return
        return super().respond(resp, logfun)

    def on_connect(self):
        note("connect")
        if LINK_DOWN:
            self.close()

    def on_disconnect(self):
        note("disconnect")

    def pre_process_command(self, line, cmd, arg):
        note(cmd)
        return super().pre_process_command(line, cmd, arg)

    def ftp_RETR(self, file):
        if endless(file):
            self.push_dtp_data(EndlessProducer(b"%06d.pcp\n"), isproducer=True, cmd="RETR")
            return file
        if (UNREADABLE and os.path.basename(file) == UNREADABLE) or named(file, REFUSE_READ):
            self.respond("550 Permission denied.")
            return
        return super().ftp_RETR(file)

    def ftp_SIZE(self, path):
        if endless(path):
            self.respond("502 No size for that file.")
            return
        if named(path, REFUSE_READ):
            self.respond("550 Permission denied.")
            return
        return super().ftp_SIZE(path)

    def push_dtp_data(self, data, isproducer=False, file=None, cmd=None):
        if cmd in ("NLST", "LIST", "MLSD") and not isproducer:
            note("listed %d" % len(data))
        return super().push_dtp_data(data, isproducer=isproducer, file=file, cmd=cmd)

    def ftp_STOR(self, file, mode="w"):
        if REFUSE_NAME and REFUSE_NAME in os.path.basename(file):
            self.respond("553 File name not allowed.")
            return
        return super().ftp_STOR(file, mode)

    def ftp_MLST(self, path):
        if "--silent-mlst" in sys.argv:
            return
        if "--no-mlst" in sys.argv:
            self.respond("502 Command not implemented.")
            return
        return super().ftp_MLST(path)

    def ftp_NLST(self, path):
        if "--endless-listing" in sys.argv and self.fs.isdir(path):
            self.push_dtp_data(EndlessProducer(b"R0000001_YRQLog_%08d.raw\r\n"), isproducer=True, cmd="NLST")
            return path
        return super().ftp_NLST(path)

    def ftp_DELE(self, path):
        global LINK_DOWN
        result = super().ftp_DELE(path)
        if DROP_AFTER_DELETE and os.path.basename(path) == DROP_AFTER_DELETE and not os.path.exists(path):
            LINK_DOWN = True
            self.close_when_done()
        return result

    def ftp_MDTM(self, path):
        if "--no-mdtm" in sys.argv:
            self.respond("502 Command not implemented.")
            return
        return super().ftp_MDTM(path)

    def ftp_RNTO(self, path):
        if self._rnfr and named(path, REFUSE_RENAME_ONTO):
            self._rnfr = None
            self.respond("550 Permission denied.")
            return
        if HANG_AFTER and self._rnfr and not HUNG and os.path.basename(path) == HANG_AFTER:
            source, self._rnfr = self._rnfr, None
            self.run_as_current_user(self.fs.rename, source, path)
            self.hang_after(path)
            return
        if DROP_AFTER_RNTO and self._rnfr and DROP_AFTER_RNTO in os.path.basename(path):
            source, self._rnfr = self._rnfr, None
            try:
                self.run_as_current_user(self.fs.rename, source, path)
            finally:
                self.close()
            return
        return super().ftp_RNTO(path)

    def on_file_received(self, file):
        name = os.path.basename(file)
        if APPEARS and name != APPEARS and name.endswith(APPEARS):
            other = os.path.join(os.path.dirname(file), APPEARS)
            if not os.path.exists(other):
                with open(other, "w") as f:
                    f.write("another writer's\n")


class DroppingDTPHandler(DTPHandler):
    def handle_read(self):
        super().handle_read()
        name = getattr(self.file_obj, "name", "") or ""
        if DROP and DROP in os.path.basename(str(name)) and self.tot_bytes_received > 0:
            self.cmd_channel.close()

    handle_read_event = handle_read


class ReplyAheadHandler(NotingFTPHandler):
    answered_ahead = False
    held = None

    def respond(self, resp, logfun=logging.debug):
        if self.held is None and resp.startswith("226"):
            self.held = []
        if self.held is None:
            return super().respond(resp, logfun)
        self._last_response = resp
        self.held.append(resp + "\r\n")

    def flush_held(self):
        # Both replies leave in one write, so they arrive together.
        held, self.held = self.held, None
        if held:
            self.push("".join(held))

    def answer_ahead(self):
        if self.held is not None:
            # The channel of the transfer that just ended is closing.
            self.data_channel = None
            self.answered_ahead = True
            super().ftp_EPSV("")
        self.flush_held()

    def on_file_sent(self, file):
        self.answer_ahead()

    def on_file_received(self, file):
        self.answer_ahead()

    def on_incomplete_file_sent(self, file):
        self.flush_held()

    def on_incomplete_file_received(self, file):
        self.flush_held()

    def ftp_EPSV(self, line):
        if self.answered_ahead:
            self.answered_ahead = False
            return
        super().ftp_EPSV(line)


class NoRenameOverHandler(NotingFTPHandler):
    def ftp_RNTO(self, path):
        if self._rnfr and os.path.exists(path) and not named(path, REFUSE_RENAME_ONTO):
            self._rnfr = None
            self.respond("550 The destination exists.")
            return
        return super().ftp_RNTO(path)


def free_socket():
    while True:
        sock = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        sock.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
        sock.bind(("127.0.0.1", 0))
        port = str(sock.getsockname()[1])
        if "208" in port or "218" in port:
            sock.close()
            continue
        sock.listen(5)
        return sock


def main():
    # The flags with a value, and the setting each gives.
    valued = {"--drop=": "DROP", "--events=": "EVENTS", "--appears=": "APPEARS",
              "--drop-after-rnto=": "DROP_AFTER_RNTO", "--unreadable=": "UNREADABLE",
              "--drop-after-delete=": "DROP_AFTER_DELETE", "--endless=": "ENDLESS",
              "--refuse-name=": "REFUSE_NAME", "--refuse-read=": "REFUSE_READ",
              "--refuse-rename-onto=": "REFUSE_RENAME_ONTO", "--hang-after=": "HANG_AFTER"}
    args = [a for a in sys.argv[1:] if not a.startswith("--")]
    for a in sys.argv[1:]:
        for flag, setting in valued.items():
            if a.startswith(flag):
                globals()[setting] = a[len(flag):]
    if len(args) != 3:
        sys.stderr.write(__doc__)
        return 2
    root, user, password = args
    logging.basicConfig(level=logging.CRITICAL)

    authorizer = DummyAuthorizer()
    perm = "elradmwMT" if "--no-rename" in sys.argv else "elradfmwMT"
    if "--read-only" in sys.argv:
        perm = "elr"
    if "--drop-box" in sys.argv:
        perm = "ewd" if "--no-rename" in sys.argv else "ewdf"
    authorizer.add_user(user, password, root, perm=perm)
    drop_box = "ewd" if "--no-rename" in sys.argv else "ewdf"
    for a in sys.argv[1:]:
        if a.startswith("--drop-box-folder="):
            authorizer.override_perm(user, os.path.join(root, a[len("--drop-box-folder="):]), drop_box)
    handler = NoRenameOverHandler if "--no-rename-over" in sys.argv else NotingFTPHandler
    if "--reply-ahead" in sys.argv:
        handler = ReplyAheadHandler
    handler.authorizer = authorizer
    handler.dtp_handler = DroppingDTPHandler
    handler.banner = "Test FTP server ready."
    handler.permit_foreign_addresses = True
    handler.auth_failed_timeout = 0.05

    server = FTPServer(free_socket(), handler)
    sys.stdout.write("%d\n" % server.socket.getsockname()[1])
    sys.stdout.flush()

    if "--watch-stdin" in sys.argv:
        def watch():
            while sys.stdin.buffer.read(4096):
                pass
            os._exit(0)
        threading.Thread(target=watch, daemon=True).start()

    server.serve_forever()
    return 0


if __name__ == "__main__":
    sys.exit(main())
