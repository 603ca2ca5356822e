"""HTTPS from the Windows engine under Wine: a certificate authority named by SSL_CERT_FILE is
trusted, and one planted where OpenSSL's compiled-in certificate file lies is not. That
path is a folder of the machine the engine was built on; on Windows it names a folder on the
current drive, which anyone may create. Wine reads such a path as the Unix path itself, so
the test plants the authority there (in the dependency prefix's folder, which holds no
cert.pem of its own) and removes it again.

Run by scripts/test-windows (QUIB_BINARY names the Wine wrapper, QUIB_WINE_EXE quib.exe,
tests/e2e is on the module path).
"""
import os
import re
import shutil
import unittest
from pathlib import Path

import network_api_test as net

JOB = net.HttpsJobsTest.REFUSED_JOB + r"""
local job
function init() job = net_get("https://localhost:{port}/hello") end
function update(dt)
  if not finished(job) and job ~= 0 then return end
  {checks}
  sys_exit()
end
"""


def compiled_in_certificate_file():
    """The certificate file OpenSSL's default paths name, as linked into quib.exe."""
    data = Path(os.environ["QUIB_WINE_EXE"]).read_bytes()
    found = re.search(rb"([^\x00]*/ssl/cert\.pem)\x00", data)
    return found.group(1).decode() if found else None


class TlsTrustTest(net.NetworkTestCase):
    def setUp(self):
        super().setUp()
        self.pki = self.root / "pki"
        self.pki.mkdir()
        net.make_authority(self.pki, "test-ca")
        net.make_server_certificate(self.pki, "test-ca", "localhost")
        self.server = self.start_server(net.tls_context(self.pki, "server"))

    def test_authority_of_ssl_cert_file_is_trusted(self):
        self.env["SSL_CERT_FILE"] = str(self.pki / "test-ca.pem")
        run, passed = self.run_game(JOB.format(port=self.server.port, checks="""
  expect_eq("trusted_ok", net_status(job), "ok")
  expect_eq("trusted_body", net_output(job), "hello world")"""))
        self.assertChecksPassed(passed, ["trusted_ok", "trusted_body"])

    def test_authority_planted_at_the_compiled_in_path_is_not_trusted(self):
        path = compiled_in_certificate_file()
        self.assertIsNotNone(path, "quib.exe names no compiled-in certificate file")
        self.assertTrue(path.startswith("/"), path)
        planted = Path(path)
        self.assertFalse(planted.exists(), f"{planted} is there already")
        # The folders made for it go again afterwards.
        made = planted.parent
        while not made.parent.exists():
            made = made.parent
        if not made.exists():
            self.addCleanup(shutil.rmtree, made, ignore_errors=True)
        planted.parent.mkdir(parents=True, exist_ok=True)
        planted.write_bytes((self.pki / "test-ca.pem").read_bytes())
        self.addCleanup(planted.unlink, missing_ok=True)
        self.env.pop("SSL_CERT_FILE", None)
        self.env.pop("SSL_CERT_DIR", None)
        run, passed = self.run_game(JOB.format(port=self.server.port,
                                               checks='check_refused_job("planted", job)'))
        self.assertChecksPassed(passed, ["planted_failed", "planted_reason"])
        self.assertEqual(self.server.httpd.paths, [])


if __name__ == "__main__":
    unittest.main()
