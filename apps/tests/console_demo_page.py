#!/usr/bin/python3
"""The console started as the README says on the demonstration's machine root
(VOK_MACHINE_ROOT in the environment) shows, through its page, what the
machine holds: the Exchange server MAIL01 with its mailbox policy and its two
assignments, its services and the single-share server of its routing group;
a console started again finds the same.

    console_demo_page.py QKCONSOLE_PROGRAM"""
import json
import select
import signal
import subprocess
import sys
import time
import urllib.error
import urllib.parse
import urllib.request


class Console:
    """The console program and the requests of its page."""

    def __init__(self, program):
        self.process = subprocess.Popen([program], stdout=subprocess.PIPE, bufsize=0)
        url = None
        while url is None:
            ready, _, _ = select.select([self.process.stdout], [], [], 120)
            assert ready, "no address printed"
            line = self.process.stdout.readline().decode("utf-8")
            assert line, "the console ended before it printed its address"
            if line.startswith("http://127.0.0.1:"):
                url = line.strip()
        self.base, token = url.split("/?token=")
        self.header = {"X-Console-Token": token}

    def request(self, path, data=None, headers=None):
        opener = urllib.request.build_opener(urllib.request.ProxyHandler({}))
        req = urllib.request.Request(self.base + path, data=data, headers=dict(self.header, **(headers or {})))
        try:
            with opener.open(req, timeout=120) as reply:
                return reply.status, reply.read().decode("utf-8")
        except urllib.error.HTTPError as error:
            return error.code, error.read().decode("utf-8")

    def state(self):
        status, text = self.request("/state")
        assert status == 200, (status, text)
        return json.loads(text)

    def do(self, **fields):
        status, text = self.request("/input", urllib.parse.urlencode(fields).encode(),
                                    {"Content-Type": "application/x-www-form-urlencoded"})
        assert status in (200, 202), (fields, status, text)
        return json.loads(text)

    def settle(self):
        """The state once the console's thread answers again."""
        for _ in range(600):
            state = self.state()
            if not state["console"].get("busy"):
                return state
            time.sleep(0.1)
        raise AssertionError("the console stays busy")

    def item(self, *path):
        """Opens the items of the path from the root; the last one's node."""
        node = self.settle()["console"]["tree"]
        self.do(do="expand", item=node["id"])
        for text in path:
            children = self.settle()["console"]["tree"]
            for step in path[:path.index(text)]:
                children = next(c for c in children["children"] if c["text"] == step)
            names = [c["text"] for c in children.get("children", [])]
            assert text in names, "%s not among %s" % (text, names)
            node = next(c for c in children["children"] if c["text"] == text)
            self.do(do="expand", item=node["id"])
            state = self.settle()
            assert state["question"] is None, "opening %s asked: %s" % (text, state["question"])
        return node

    def pane(self, *path):
        """The columns and rows of the item's result pane."""
        node = self.item(*path)
        self.do(do="select", item=node["id"])
        state = self.settle()
        assert state["question"] is None, "showing %s asked: %s" % (path, state["question"])
        return state["console"]["columns"], [row["cells"] for row in state["console"]["rows"]]

    def stop(self):
        self.process.send_signal(signal.SIGTERM)
        code = self.process.wait(timeout=60)
        assert code == 0, "the console ended with %s" % code


def check_machine(console):
    columns, rows = console.pane("Exchange servers", "MAIL01", "Mailboxes", "Mailbox policies")
    assert columns and columns[0], columns
    assert [row[0] for row in rows] == ["Large attachments"], rows
    assert "Enabled" in rows[0], rows

    columns, rows = console.pane("Exchange servers", "MAIL01", "Mailboxes", "Assignments")
    assert len(columns) >= 2, columns
    by_name = {row[0]: row for row in rows}
    assert set(by_name) == {"Large attachments every day", "Large attachments as they arrive"}, rows
    # The schedule column tells the daily one from the real-time one.
    schedules = {row[1] for row in rows}
    assert len(schedules) == 2 and all(schedules), rows

    for service in ("Scheduler", "Real-time processing"):
        console.item("Exchange servers", "MAIL01", "Mailboxes", service)

    console.item("Single-share servers")
    groups = [c["text"] for c in console.settle()["console"]["tree"]["children"][0].get("children", [])]
    assert len(groups) == 1, groups
    console.item("Single-share servers", groups[0], "MAIL01")


def main():
    program = sys.argv[1]
    console = Console(program)
    try:
        check_machine(console)
    finally:
        console.stop()

    # Started again, the console finds the same servers.
    console = Console(program)
    try:
        check_machine(console)
    finally:
        console.stop()
    print("the console shows the demonstration's machine")


if __name__ == "__main__":
    main()
