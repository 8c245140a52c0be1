"""A small FTP server for the tests of the FTP client.

Usage: python3 ftpserver.py ROOT USER PASSWORD [--watch-stdin]

Serves ROOT on 127.0.0.1 at a port the system picks and prints that port on
the first line of its output. With --watch-stdin it ends when its standard
input closes, so it never outlives a test that crashed.
"""

import logging
import os
import sys
import threading

from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.handlers import FTPHandler
from pyftpdlib.servers import FTPServer


def main():
    args = [a for a in sys.argv[1:] if not a.startswith("--")]
    if len(args) != 3:
        sys.stderr.write(__doc__)
        return 2
    root, user, password = args
    logging.basicConfig(level=logging.CRITICAL)

    authorizer = DummyAuthorizer()
    authorizer.add_user(user, password, root, perm="elradfmwMT")
    handler = FTPHandler
    handler.authorizer = authorizer
    handler.banner = "Test FTP server ready."
    handler.auth_failed_timeout = 0  # answer a refused login at once

    server = FTPServer(("127.0.0.1", 0), handler)
    port = server.socket.getsockname()[1]
    sys.stdout.write("%d\n" % port)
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
