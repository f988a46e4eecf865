#!/usr/bin/env python3
"""Serves the web build's site (build/web/site) for playing and testing.

  serve_web.py [--root DIR] [--port N] [--https-port N] [--host ADDR]

Plain HTTP always listens on 127.0.0.1 (a browser counts localhost as a secure context, so the
service worker and offline play work there). With --https-port, HTTPS listens on --host too
(127.0.0.1 unless told otherwise; 0.0.0.0 lets a phone on the same network in) with a certificate
from a local certificate authority made once with openssl in build/web/cert/: install ca.crt on
the phone to trust it. Only the files of the site folder are served, read-only.
Port 0 picks a free port; the first line printed names the addresses.
"""
import argparse
import functools
import http.server
import ipaddress
import socket
import ssl
import subprocess
import sys
import threading
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent


class Handler(http.server.SimpleHTTPRequestHandler):
    extensions_map = {
        **http.server.SimpleHTTPRequestHandler.extensions_map,
        ".wasm": "application/wasm",
        ".webmanifest": "application/manifest+json",
        ".data": "application/octet-stream",
        ".js": "text/javascript",
    }

    def end_headers(self):
        # Always asked again, answered with 304 when unchanged: a rebuilt site shows on the next load.
        self.send_header("Cache-Control", "no-cache")
        super().end_headers()

    def log_message(self, fmt, *args):
        if self.server.verbose:
            super().log_message(fmt, *args)


def lan_address():
    try:
        with socket.socket(socket.AF_INET, socket.SOCK_DGRAM) as s:
            s.connect(("192.0.2.1", 9))  # no packet is sent: only picks the outgoing interface
            return s.getsockname()[0]
    except OSError:
        return "127.0.0.1"


def openssl(*args):
    subprocess.run(["openssl", *args], check=True, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)


# A phone that trusts the local CA trusts whatever its key signs, so the CA may only vouch for
# this machine and the private network: loopback, private IPv4 ranges, localhost and .local names.
CA_NAME_CONSTRAINTS = ("nameConstraints=critical,permitted;IP:127.0.0.0/255.0.0.0,permitted;IP:10.0.0.0/255.0.0.0,"
                       "permitted;IP:172.16.0.0/255.240.0.0,permitted;IP:192.168.0.0/255.255.0.0,"
                       "permitted;DNS:localhost,permitted;DNS:.local")


def private_name(name):
    if is_ip(name):
        ip = ipaddress.ip_address(name)
        return ip.version == 4 and (ip.is_loopback or ip.is_private) and not ip.is_link_local
    return name == "localhost" or name.endswith(".local")


def certificate(folder, names):
    """A local CA (kept) and a server certificate for `names` (remade when they change)."""
    outside = [n for n in names if not private_name(n)]
    if outside:
        sys.exit(f"serve_web: the local certificate authority only signs this machine's and the private "
                 f"network's names; {', '.join(outside)} is outside them")
    folder.mkdir(parents=True, exist_ok=True)
    folder.chmod(0o700)
    ca_key, ca_crt = folder / "ca.key", folder / "ca.crt"
    if ca_crt.exists() and "Name Constraints" not in subprocess.run(
            ["openssl", "x509", "-in", str(ca_crt), "-noout", "-text"], capture_output=True, text=True).stdout:
        print(f"serve_web: replacing {ca_crt}, made without name constraints; trust the new one on the phone",
              flush=True)
        ca_crt.unlink()
        (folder / "server.crt").unlink(missing_ok=True)
    if not ca_crt.exists():
        openssl("req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "825", "-keyout", str(ca_key),
                "-out", str(ca_crt), "-subj", "/CN=Troopline local test CA",
                "-addext", "basicConstraints=critical,CA:TRUE", "-addext", "keyUsage=critical,keyCertSign",
                "-addext", CA_NAME_CONSTRAINTS)
    key, crt, names_file = folder / "server.key", folder / "server.crt", folder / "server.names"
    wanted = ",".join(names)
    if not crt.exists() or not names_file.exists() or names_file.read_text() != wanted:
        alt = ",".join(("IP:" if is_ip(n) else "DNS:") + n for n in names)
        ext = folder / "server.ext"
        ext.write_text(f"basicConstraints=CA:FALSE\nextendedKeyUsage=serverAuth\nsubjectAltName={alt}\n")
        csr = folder / "server.csr"
        openssl("req", "-newkey", "rsa:2048", "-nodes", "-keyout", str(key), "-out", str(csr),
                "-subj", "/CN=" + names[0])
        openssl("x509", "-req", "-in", str(csr), "-CA", str(ca_crt), "-CAkey", str(ca_key), "-CAcreateserial",
                "-days", "398", "-extfile", str(ext), "-out", str(crt))
        names_file.write_text(wanted)
    for f in (ca_key, key):
        f.chmod(0o600)
    return crt, key


def is_ip(name):
    try:
        ipaddress.ip_address(name)
        return True
    except ValueError:
        return False


def serve(server):
    threading.Thread(target=server.serve_forever, daemon=True).start()


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--root", default=str(ROOT / "build" / "web" / "site"))
    ap.add_argument("--port", type=int, default=8080)
    ap.add_argument("--https-port", type=int)
    ap.add_argument("--host", default="127.0.0.1", help="address of the HTTPS listener")
    ap.add_argument("--verbose", action="store_true")
    a = ap.parse_args()
    root = Path(a.root)
    if not (root / "index.html").is_file():
        sys.exit(f"serve_web: no site in {root}; run `make web` first")
    handler = functools.partial(Handler, directory=str(root))

    http_server = http.server.ThreadingHTTPServer(("127.0.0.1", a.port), handler)
    http_server.verbose = a.verbose
    lines = [f"serving {root} at http://127.0.0.1:{http_server.server_address[1]}/"]
    servers = [http_server]
    if a.https_port is not None:
        lan = lan_address() if a.host == "0.0.0.0" else a.host
        names = sorted({"localhost", "127.0.0.1", lan}, key=lambda n: n != lan)
        crt, key = certificate(ROOT / "build" / "web" / "cert", names)
        https_server = http.server.ThreadingHTTPServer((a.host, a.https_port), handler)
        https_server.verbose = a.verbose
        ctx = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        ctx.load_cert_chain(crt, key)
        https_server.socket = ctx.wrap_socket(https_server.socket, server_side=True)
        servers.append(https_server)
        lines.append(f"and at https://{lan}:{https_server.server_address[1]}/ (trust {crt.parent / 'ca.crt'} on the phone)")
    print(" ".join(lines), flush=True)
    for s in servers[1:]:
        serve(s)
    try:
        servers[0].serve_forever()
    except KeyboardInterrupt:
        pass


if __name__ == "__main__":
    main()
