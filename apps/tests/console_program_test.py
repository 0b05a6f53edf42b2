#!/usr/bin/python3
"""QKConsole.exe as a person starts it: on a machine root, it prints the
address to open, answers the page's requests with the token and refuses them
without it, says in the page why it cannot start on a machine root no
service laid out, and ends cleanly on SIGTERM; without a machine root it says
so and ends with 1.

    console_program_test.py QKCONSOLE_PROGRAM"""
import json
import os
import select
import signal
import subprocess
import sys
import tempfile
import time
import urllib.error
import urllib.request


def request(url, data=None, headers=None):
    opener = urllib.request.build_opener(urllib.request.ProxyHandler({}))
    req = urllib.request.Request(url, data=data, headers=headers or {})
    try:
        with opener.open(req, timeout=60) as reply:
            return reply.status, reply.read().decode("utf-8")
    except urllib.error.HTTPError as error:
        return error.code, error.read().decode("utf-8")


def main():
    program = sys.argv[1]
    with tempfile.TemporaryDirectory(prefix="qkconsole_") as work:
        missing = os.path.join(work, "missing")
        run = subprocess.run([program], env=dict(os.environ, VOK_MACHINE_ROOT=missing), capture_output=True,
                             text=True, timeout=120)
        assert run.returncode == 1, run
        assert "no machine root at " + missing in run.stderr, run.stderr
        assert subprocess.run([program, "--port", "x"], capture_output=True, timeout=120).returncode == 2

        root = os.path.join(work, "machine")
        os.makedirs(root)
        console = subprocess.Popen([program], env=dict(os.environ, VOK_MACHINE_ROOT=root),
                                   stdout=subprocess.PIPE, bufsize=0)
        try:
            url = None
            while url is None:
                ready, _, _ = select.select([console.stdout], [], [], 60)
                assert ready, "no address printed"
                line = console.stdout.readline().decode("utf-8")
                assert line, "the console ended before it printed its address"
                if line.startswith("http://127.0.0.1:"):
                    url = line.strip()
            base, token = url.split("/?token=")
            port = base.rsplit(":", 1)[1]
            header = {"X-Console-Token": token}
            assert request(base + "/state")[0] == 403
            assert request(base + "/state", headers={"Cookie": "qk_console_%s=%s" % (port, token)})[0] == 403
            status, state = request(base + "/state", headers=header)
            assert status == 200, (status, state)
            assert '"loaded":true,"tree":{"id":1,"text":"Mail Steward"' in state, state
            form = {"Content-Type": "application/x-www-form-urlencoded"}
            status, answer = request(base + "/input", b"do=expand&item=1",
                                     dict(header, Origin="http://evil.example", **form))
            assert status == 403, (status, answer)
            # The console opens its root as it starts. A machine root that
            # no service laid out declares no mail client: the console
            # cannot start its application there and says so in the page,
            # as a message box to answer.
            question = None
            for _ in range(600):
                status, state = request(base + "/state", headers=header)
                question = json.loads(state).get("question")
                if question is not None:
                    break
                time.sleep(0.1)
            assert question is not None and question["kind"] == "message" and question["text"], state
            status, answer = request(base + "/input", ("do=answer&question=%d&yes=1" % question["id"]).encode(),
                                     dict(header, **form))
            assert (status, answer) == (200, '{"ok":true}'), (status, answer)
        finally:
            console.send_signal(signal.SIGTERM)
            code = console.wait(timeout=60)
        assert code == 0, "the console ended with %s" % code
    print("QKConsole.exe serves its console and stops cleanly")


if __name__ == "__main__":
    main()
