"""The net_ functions of a headless game against servers the test starts on 127.0.0.1.

Each server listens on a port the system picks before the game starts; the game runs with
--pace so that the servers' answers keep up with its fixed steps, and it ends itself once
every job it started has finished. HTTPS runs against a certificate authority made by the
test with the openssl command.
"""
import http.server
import re
import shutil
import socket
import ssl
import subprocess
import threading
import time

import system_api_test
from quibgame import GameTestCase

CHECK_HELPERS = system_api_test.CHECK_HELPERS + r"""
function finished(id)
  local status = net_status(id)
  return status == "ok" or status == "error"
end
"""

BIG_SIZE = 60000
CHUNKS = [b"first chunk,", b" second", b" and the last"]


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def reply(self, body, extra=()):
        self.send_response(200)
        self.send_header("Content-Length", str(len(body)))
        for name, value in extra:
            self.send_header(name, value)
        self.end_headers()
        self.wfile.write(body)

    def do_GET(self):
        self.server.paths.append(self.path)
        if self.path == "/hello":
            self.reply(b"hello world")
        elif self.path == "/binary":
            self.reply(b"ab\0cd")
        elif self.path == "/auth":
            self.reply(self.headers.get("Authorization", "none").encode())
        elif self.path == "/big":
            self.reply(bytes(ord("a") + i % 26 for i in range(BIG_SIZE)))
        elif self.path == "/chunked":
            self.send_response(200)
            self.send_header("Transfer-Encoding", "chunked")
            self.end_headers()
            for chunk in CHUNKS:
                self.wfile.write(b"%x\r\n%s\r\n" % (len(chunk), chunk))
            self.wfile.write(b"0\r\n\r\n")
        else:
            self.send_error(404)

    def do_POST(self):
        self.server.paths.append(self.path)
        if self.path == "/reject":
            # Turned away unread: the client's remaining sends fail.
            self.send_error(413)
            self.close_connection = True
            return
        body = self.rfile.read(int(self.headers["Content-Length"]))
        self.reply(body, [("Connection", "close")])
        self.close_connection = True


class Server:
    """A threaded HTTP server on 127.0.0.1, optionally behind TLS; ready once constructed."""

    def __init__(self, tls_context=None):
        self.httpd = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
        self.httpd.daemon_threads = True
        self.httpd.paths = []
        if tls_context:
            self.httpd.socket = tls_context.wrap_socket(self.httpd.socket, server_side=True)
        self.port = self.httpd.server_address[1]
        self.thread = threading.Thread(target=self.httpd.serve_forever, daemon=True)
        self.thread.start()

    def close(self):
        self.httpd.shutdown()
        self.httpd.server_close()


def unused_port():
    with socket.socket() as probe:
        probe.bind(("127.0.0.1", 0))
        return probe.getsockname()[1]


class NetworkTestCase(GameTestCase):
    def start_server(self, tls_context=None):
        server = Server(tls_context)
        self.addCleanup(server.close)
        return server

    def run_game(self, game_lua, frames=3000, dt=0.01):
        self.make_game(init_lua=CHECK_HELPERS + game_lua)
        run = self.run_headless(frames, dt, "--pace")
        self.assertRanCleanly(run)
        log = run.log()
        self.assertEqual([l for l in log.splitlines() if l.startswith("CHECK FAIL")], [])
        return run, set(re.findall(r"^CHECK ok (\S+)", log, re.M))

    def assertChecksPassed(self, passed, expected):
        self.assertEqual(sorted(set(expected) - passed), [], "checks that did not run")


class HttpJobsTest(NetworkTestCase):
    def test_get_post_chunked_credentials_and_lifecycle(self):
        server = self.start_server()
        base = f"http://127.0.0.1:{server.port}"
        run, passed = self.run_game(f"""
local base = "{base}"
local jobs = {{}}
function init()
  expect_eq("status_of_0", net_status(0), "error")
  jobs.hello = net_get(base .. "/hello")
  expect_eq("first_id", jobs.hello, 1)
  jobs.chunked = net_get(base .. "/chunked")
  expect_eq("second_id", jobs.chunked, 2)
  jobs.binary = net_get(base .. "/binary")
  jobs.auth = net_get(base .. "/auth", "ann", "pw")
  jobs.post = net_post_begin(base .. "/form")
  expect_eq("post_idle", net_status(jobs.post), "idle")
  expect_eq("post_value", net_post_value(jobs.post, "name", "a b&c"), true)
  net_post_value(jobs.post, "score", 42)
  expect_eq("post_end", net_post_end(jobs.post), true)
  expect_eq("post_value_after_end", net_post_value(jobs.post, "late", "1"), false)
  jobs.unkept = net_post_begin(base .. "/unkept")
  expect_eq("unkept_end", net_post_end(jobs.unkept, false), true)
  expect_eq("refused", net_get("http://127.0.0.1:{unused_port()}/"), 0)
  expect_eq("other_scheme", net_get("ftp://127.0.0.1/"), 0)
  expect_eq("unknown_output", net_output(9999), nil)
  expect_eq("unknown_release", net_release(9999), false)
end
function update(dt)
  if not (finished(jobs.hello) and finished(jobs.chunked) and finished(jobs.binary) and
          finished(jobs.auth) and finished(jobs.post) and finished(jobs.unkept)) then
    return
  end
  expect_eq("hello", net_output(jobs.hello), "hello world")
  expect_eq("chunked", net_output(jobs.chunked), "{b''.join(CHUNKS).decode()}")
  expect_eq("binary_as_text", net_output(jobs.binary), "ab")
  expect_eq("binary_bytes", net_output(jobs.binary, false), "ab\\0cd")
  expect_eq("auth", net_output(jobs.auth), "Basic YW5uOnB3")
  expect_eq("post_status", net_status(jobs.post), "ok")
  expect_eq("post_echo", net_output(jobs.post), "name=a%20b%26c&score=42")
  expect_eq("unkept_gone", net_status(jobs.unkept), "error")
  expect_eq("kept_after_update", net_status(jobs.hello), "ok")
  expect_eq("id_rounded", net_output(jobs.hello + 0.4), "hello world")
  expect_eq("id_not_a_number", net_status({{}}), "error")
  expect_eq("release", net_release(jobs.hello), true)
  expect_eq("released_status", net_status(jobs.hello), "error")
  expect_eq("released_output", net_output(jobs.hello), nil)
  sys_exit()
end
""")
        self.assertChecksPassed(passed, [
            "status_of_0", "first_id", "second_id", "post_idle", "post_value", "post_end",
            "post_value_after_end", "unkept_end", "refused", "other_scheme", "unknown_output",
            "unknown_release", "hello", "chunked", "binary_as_text", "binary_bytes", "auth",
            "post_status", "post_echo", "unkept_gone", "kept_after_update", "id_rounded",
            "id_not_a_number", "release",
            "released_status", "released_output"])
        self.assertIn("/unkept", server.httpd.paths)
        self.assertIn("NetJob::Perform: connect(): Connection refused", run.log())
        self.assertIn("NetJob::Setup: only http:// and https:// URLs are supported", run.log())

    def test_each_update_receives_at_most_the_budget_of_its_frame_rate(self):
        server = self.start_server()
        _, passed = self.run_game(f"""
local job, received, reads, over = nil, 0, 0, nil
function init() job = net_get("http://127.0.0.1:{server.port}/big") end
function update(dt)
  local now = #(net_output(job, false) or "")
  local rate = math.min(120, math.max(20, timer_fps() + 1))
  local budget = math.floor((rate - 20) / 100 * 3584 + 512)
  if now - received > budget then over = (now - received) .. " > " .. budget end
  if now > received then reads = reads + 1 end
  received = now
  if finished(job) then
    expect_eq("big_ok", net_status(job), "ok")
    expect_eq("big_size", received, {BIG_SIZE})
    check("within_budget", over == nil, over)
    check("several_updates", reads >= {BIG_SIZE // 4096}, reads)
    sys_exit()
  end
end
""")
        self.assertChecksPassed(passed, ["big_ok", "big_size", "within_budget",
                                         "several_updates"])


def openssl(*args, cwd):
    subprocess.run(["openssl", *args], cwd=cwd, check=True, capture_output=True)


def make_authority(folder, name):
    """A self-signed CA: folder/name.pem and folder/name.key."""
    openssl("req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1",
            "-nodes", "-keyout", f"{name}.key", "-out", f"{name}.pem", "-days", "2",
            "-subj", f"/CN={name}", cwd=folder)


def make_server_certificate(folder, authority, host_name, name="server"):
    """name.pem and name.key for host_name (a DNS name), signed by the authority."""
    (folder / "server.ext").write_text(
        f"subjectAltName = DNS:{host_name}\nbasicConstraints = CA:FALSE\n"
        "extendedKeyUsage = serverAuth\n")
    openssl("req", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes",
            "-keyout", f"{name}.key", "-out", "server.csr", "-subj", f"/CN={host_name}",
            cwd=folder)
    openssl("x509", "-req", "-in", "server.csr", "-CA", f"{authority}.pem", "-CAkey",
            f"{authority}.key", "-CAcreateserial", "-out", f"{name}.pem", "-days", "2",
            "-extfile", "server.ext", cwd=folder)


def tls_context(folder, name):
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(folder / f"{name}.pem", folder / f"{name}.key")
    return context


class HttpsJobsTest(NetworkTestCase):
    def setUp(self):
        super().setUp()
        if not shutil.which("openssl"):
            self.fail("the openssl command is needed (scripts/install-deps test)")
        self.pki = self.root / "pki"
        self.pki.mkdir()
        make_authority(self.pki, "test-ca")
        make_authority(self.pki, "other-ca")
        make_server_certificate(self.pki, "test-ca", "localhost")
        self.server = self.start_server(tls_context(self.pki, "server"))

    # A refused certificate fails the job at once (net_get gives 0) or in a later update (the
    # job turns to "error"), depending on how quickly the server answers the handshake.
    REFUSED_JOB = r"""
function refused_job_finished(id) return id == 0 or finished(id) end
function check_refused_job(name, id)
  check(name .. "_failed", id == 0 or net_status(id) == "error", net_status(id))
  local text = id == 0 and "certificate verification failed" or (net_output(id) or "")
  check(name .. "_reason", text:find("certificate verification failed", 1, true), text)
end
"""

    def test_verified_server_answers_and_wrong_host_names_are_refused(self):
        make_server_certificate(self.pki, "test-ca", "other.test", "other")
        other = self.start_server(tls_context(self.pki, "other"))
        self.env["SSL_CERT_FILE"] = str(self.pki / "test-ca.pem")
        port = self.server.port
        run, passed = self.run_game(self.REFUSED_JOB + f"""
local good, wrong_address, wrong_name, rejected
function init()
  good = net_get("https://localhost:{port}/hello")
  wrong_address = net_get("https://127.0.0.1:{port}/hello")
  wrong_name = net_get("https://localhost:{other.port}/hello")
  check("started", good > 0, good)
  rejected = net_post_begin("https://localhost:{port}/reject")
  net_post_value(rejected, "data", string.rep("x", 8 * 1024 * 1024))
  net_post_end(rejected)
end
function update(dt)
  if not (finished(good) and refused_job_finished(wrong_address) and
          refused_job_finished(wrong_name) and finished(rejected)) then
    return
  end
  expect_eq("verified_ok", net_status(good), "ok")
  expect_eq("verified_body", net_output(good), "hello world")
  check_refused_job("wrong_address", wrong_address)
  check_refused_job("wrong_name", wrong_name)
  -- The server closed while the body was still going out: the job fails, the game goes on.
  expect_eq("rejected_error", net_status(rejected), "error")
  sys_exit()
end
""")
        self.assertChecksPassed(passed, [
            "started", "verified_ok", "verified_body", "wrong_address_failed",
            "wrong_address_reason", "wrong_name_failed", "wrong_name_reason", "rejected_error"])
        self.assertEqual(sorted(self.server.httpd.paths), ["/hello", "/reject"])
        self.assertEqual(other.httpd.paths, [])
        log = run.log()
        self.assertIn("TLS: certificate verification failed (IP address mismatch)", log)
        self.assertIn("TLS: certificate verification failed (hostname mismatch)", log)

    def test_untrusted_authority_is_refused(self):
        self.env["SSL_CERT_FILE"] = str(self.pki / "other-ca.pem")
        self.env["SSL_CERT_DIR"] = str(self.pki / "no-such-dir")
        run, passed = self.run_game(self.REFUSED_JOB + f"""
local job
function init() job = net_get("https://localhost:{self.server.port}/hello") end
function update(dt)
  if not refused_job_finished(job) then return end
  check_refused_job("untrusted", job)
  sys_exit()
end
""")
        self.assertChecksPassed(passed, ["untrusted_failed", "untrusted_reason"])
        self.assertEqual(self.server.httpd.paths, [])
        self.assertIn("NetJob::Perform: TLS: certificate verification failed (unable to get "
                      "local issuer certificate)", run.log())


class OpenWebTest(GameTestCase):
    def test_only_http_pages_reach_the_opener_as_one_argument(self):
        bin_dir = self.root / "bin"
        bin_dir.mkdir()
        opened = self.root / "opened.txt"
        opener = bin_dir / "xdg-open"
        # Writes its arguments, one per line, then marks itself done.
        opener.write_text(
            "#!/bin/sh\n"
            f"printf '%s\\n' \"$#\" \"$@\" > '{opened}.part'\n"
            f"mv '{opened}.part' '{opened}'\n")
        opener.chmod(0o755)
        self.env["PATH"] = f"{bin_dir}:{self.env['PATH']}"
        self.make_game(init_lua=r"""
function boot() end
function init()
  net_open_web(42)
  net_open_web("file:///etc/passwd")
  net_open_web("https://example.com/a b")
  net_open_web("https://example.com/page?x=1&y=$(touch%20pwned);id")
end
function update(dt) end
function render() end
""")
        run = self.run_headless(3, 0.02)
        self.assertRanCleanly(run)
        # The opener runs on its own; the test waits for its mark.
        for _ in range(600):
            if opened.exists():
                break
            time.sleep(0.05)
        self.assertEqual(opened.read_text().splitlines(),
                         ["1", "https://example.com/page?x=1&y=$(touch%20pwned);id"])
        self.assertEqual(run.log().count("Net: only http:// and https:// pages are opened"), 2)
        self.assertFalse((self.game / "pwned").exists())

    def test_missing_opener_is_logged_and_the_game_goes_on(self):
        empty_bin = self.root / "empty-bin"
        empty_bin.mkdir()
        self.env["PATH"] = str(empty_bin)
        self.make_game(init_lua=r"""
function boot() end
function init() net_open_web("http://example.com/") end
local updates = 0
function update(dt)
  updates = updates + 1
  if updates == 3 then log("UPDATES GO ON") end
end
function render() end
""")
        run = self.run_headless(5, 0.02)
        self.assertRanCleanly(run)
        self.assertIn("Net: the web page opener could not be started", run.log())
        self.assertIn("UPDATES GO ON", run.log())
