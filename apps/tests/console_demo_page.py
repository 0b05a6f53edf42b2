#!/usr/bin/python3
"""The console started as the README says on the demonstration's machine root
(VOK_MACHINE_ROOT in the environment) shows, through its page, what the
machine holds: the Exchange server MAIL01 with its mailbox policy and its two
assignments, its services and the single-share server of its routing group;
a console started again finds the same.

    console_demo_page.py QKCONSOLE_PROGRAM
    console_demo_page.py QKCONSOLE_PROGRAM --add-server ARTEFACT_FOLDER DIRECTORY_SCRIPT DIRECTORY_FOLDER
    console_demo_page.py QKCONSOLE_PROGRAM --main-job ARTEFACT_FOLDER
    console_demo_page.py QKCONSOLE_PROGRAM --text-logs ARTEFACT_FOLDER
    console_demo_page.py QKCONSOLE_PROGRAM --servers SERVER...

With --servers the console lists exactly those Exchange servers, each with
its mailbox policy, its two assignments and its services (the servers of
machines the console's machine reaches as its database lists them).

With --add-server the machine root holds no Exchange server yet and no share
for one: in Debian's headless chromium, through the page alone, the
add-server wizard is refused a share whose folder cannot be made, then adds
MAIL01 with its new share and the service's own user for its permissions; it
refuses the name a second time; the console started again shows MAIL01,
whose configuration file names it; the rule of the server's policy gets a
new size limit in the page, which the policy's file then holds; with the
directory server stopped (by its script, on its folder) the wizard
refuses a name it cannot look up. A refused
page stays with its error shown and writes no configuration file.

With --main-job, on the demonstration's machine, the page lowers the rule's
size limit to 1 KB (the policy's file holds it), runs the daily assignment
now from its row's menu through its guide, and reads on the guide's run page that every mailbox was counted.

With --text-logs, on the demonstration's machine whose services have run, the
page opens the daily assignment's text logs folder in a window of the page:
it lists the runs' text logs, and the first opens showing its text (a page
rendered in a sandboxed frame, not its HTML source).

The screenshots go into ARTEFACT_FOLDER."""
import glob
import json
import os
import re
import select
import shutil
import signal
import subprocess
import sys
import tempfile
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


def check_server(console, server):
    columns, rows = console.pane("Exchange servers", server, "Mailboxes", "Mailbox policies")
    assert columns and columns[0], columns
    assert [row[0] for row in rows] == ["Large attachments"], (server, rows)
    assert "Enabled" in rows[0], rows

    columns, rows = console.pane("Exchange servers", server, "Mailboxes", "Assignments")
    assert len(columns) >= 2, columns
    by_name = {row[0]: row for row in rows}
    assert set(by_name) == {"Large attachments every day", "Large attachments as they arrive"}, (server, rows)
    # The schedule column tells the daily one from the real-time one.
    schedules = {row[1] for row in rows}
    assert len(schedules) == 2 and all(schedules), rows

    for service in ("Scheduler", "Real-time processing"):
        console.item("Exchange servers", server, "Mailboxes", service)


def check_machine(console, servers=("MAIL01",)):
    console.item("Exchange servers")
    tree = console.settle()["console"]["tree"]
    exchange = next(c for c in tree["children"] if c["text"] == "Exchange servers")
    shown = sorted(c["text"] for c in exchange.get("children", []))
    assert shown == sorted(servers), "Exchange servers shows %s, not %s" % (shown, servers)
    for server in servers:
        check_server(console, server)

    console.item("Single-share servers")
    groups = [c["text"] for c in console.settle()["console"]["tree"]["children"][0].get("children", [])]
    assert len(groups) == 1, groups
    console.item("Single-share servers", groups[0], "MAIL01")


class Page:
    """The console's page in headless chromium, driven through chromedriver."""

    def __init__(self, artefacts, work, prefix="console_add_server"):
        from selenium import webdriver
        from selenium.common.exceptions import StaleElementReferenceException, WebDriverException
        from selenium.webdriver.chrome.service import Service
        from selenium.webdriver.support.ui import WebDriverWait
        self.transient = (StaleElementReferenceException, WebDriverException)
        self.artefacts = artefacts
        self.prefix = prefix
        options = webdriver.ChromeOptions()
        options.binary_location = shutil.which("chromium") or "/usr/bin/chromium"
        for flag in ("--headless", "--no-sandbox", "--disable-gpu", "--disable-quic", "--no-first-run",
                     "--disable-background-networking", "--disable-component-update", "--disable-sync",
                     "--no-proxy-server", "--window-size=1200,800", "--user-data-dir=" + os.path.join(work, "profile")):
            options.add_argument(flag)
        driver = shutil.which("chromedriver") or "/usr/bin/chromedriver"
        self.driver = webdriver.Chrome(service=Service(driver), options=options)
        self.wait = WebDriverWait(self.driver, 60, poll_frequency=0.2,
                                  ignored_exceptions=(StaleElementReferenceException,))

    def open(self, console):
        self.driver.get(console.base + "/?token=" + console.header["X-Console-Token"])
        self.xpath("//span[contains(@class,'label') and text()='Mail Steward']")

    def quit(self):
        self.driver.quit()

    def xpath(self, path):
        """The element the path finds, once the page shows it."""
        from selenium.webdriver.common.by import By
        return self.wait.until(lambda d: d.find_element(By.XPATH, path))

    def text(self, path):
        """The text of the element the path finds, read afresh until the page
        holds still long enough to read it: a pane the console redraws
        between the find and the read is found again."""
        from selenium.webdriver.common.by import By

        def attempt(d):
            try:
                return [d.find_element(By.XPATH, path).text]
            except self.transient:
                return False
        return self.wait.until(attempt)[0]

    def act(self, path, do):
        """Finds the element afresh and acts on it: the page redraws as the console's state changes."""
        from selenium.webdriver.common.by import By

        def attempt(d):
            try:
                element = d.find_element(By.XPATH, path)
                if not element.is_enabled():
                    return False
                do(element)
                return True
            except self.transient:
                return False
        self.wait.until(attempt)

    def click(self, path):
        self.act(path, lambda e: e.click())

    def gone(self, path):
        from selenium.webdriver.common.by import By
        self.wait.until(lambda d: not d.find_elements(By.XPATH, path))

    def shot(self, name):
        self.driver.save_screenshot(os.path.join(self.artefacts, "%s_%s.png" % (self.prefix, name)))

    # --- The console tree -----------------------------------------------------------

    @staticmethod
    def label(text):
        return "//span[contains(@class,'label') and text()='%s']" % text

    def expand(self, text):
        """Opens the tree's item by its toggle, once, unless it shows open
        already (the console opens its root as it starts)."""
        from selenium.webdriver.common.by import By
        opened = self.label(text) + "/ancestor::li[1]/ul"
        closed = self.label(text) + "/preceding-sibling::span[contains(@class,'toggle') and text()='\u25b8']"
        clicked = []

        def attempt(d):
            if d.find_elements(By.XPATH, opened):
                return True
            toggles = d.find_elements(By.XPATH, closed)
            if toggles and not clicked:
                toggles[0].click()
                clicked.append(True)
            return False
        self.wait.until(attempt)

    def command(self, item, name):
        """Runs the item's context-menu command."""
        self.command_on(self.label(item), name)

    def command_on(self, path, name):
        """Runs the context-menu command of the element the path finds (a
        tree item's label or a result row)."""
        from selenium.webdriver.common.action_chains import ActionChains
        self.act(path, lambda e: ActionChains(self.driver).context_click(e).perform())
        self.click("//div[@id='menu' and not(@hidden)]/div[text()='%s']" % name)

    # --- The wizard -----------------------------------------------------------------

    WIZARD = "//div[contains(@class,'dialog') and .//span[text()='Mail Steward - Add an Exchange server']]"

    def control(self, cid, dialog=None):
        return (dialog or self.WIZARD) + "//*[@data-cid='%s']" % cid

    def press(self, cid, dialog=None):
        self.click(self.control(cid, dialog) + "[self::button]")

    def type(self, cid, text, dialog=None):
        """Types the text into the edit field; the tab that leaves it sends it to the console."""
        from selenium.webdriver.common.keys import Keys

        def retype(e):
            e.clear()
            e.send_keys(text + Keys.TAB)
        self.act(self.control(cid, dialog) + "//input", retype)

    def on_page(self, title):
        self.xpath(self.WIZARD + "//*[@data-cid='18018' and text()='%s']" % title)

    def refused(self, words, shot):
        """The console's message box says the words (something, for None); it
        is closed with OK."""
        said = self.text("//div[contains(@class,'question')]//p")
        self.shot(shot)
        assert said.strip() if words is None else words in said, "the message box says %r, not %r" % (said, words)
        self.click("//div[contains(@class,'question')]//button[text()='OK']")
        self.gone("//div[contains(@class,'question')]")

    def start_wizard(self, name):
        """Opens the add-server wizard from the Exchange servers' menu and names the server."""
        self.command("Exchange servers", "Add an Exchange server...")
        self.press(23002)  # past the welcome page
        self.on_page("Name of the Exchange server")
        self.type(18265, name)
        self.press(23002)


# The wizard's controls, by their templates' IDs.
SHARE_DETAILS = 23446
SHARE_NAME = 18366
OWN_USER = 10156
FINISH = 23000
CANCEL = 23001
SHARE_DIALOG = "//div[contains(@class,'dialog') and .//span[text()='Create a share']]"


def settings_files(settings):
    return sorted(glob.glob(os.path.join(settings, "**", "*.dat"), recursive=True))


def server_files(settings):
    """The console's Exchange servers' files (one per server) with their texts."""
    found = {}
    for path in glob.glob(os.path.join(settings, "23000006*.dat")):
        with open(path, "rb") as f:
            found[path] = f.read().decode("utf-8-sig")
    return found


def name_refused(page, settings, name, words, shot):
    """The wizard given the name stays on its name page with the words
    shown; cancelled, it leaves the configuration as it was."""
    before = settings_files(settings)
    page.start_wizard(name)
    page.refused(words, shot)
    page.on_page("Name of the Exchange server")
    page.press(CANCEL)
    page.gone(page.WIZARD)
    assert settings_files(settings) == before, "a refused name wrote configuration"


def dialog(title):
    """The path of the page's window of the title."""
    return "//div[contains(@class,'dialog') and .//div[@class='title']/span[text()='%s']]" % title


def open_row(page, path, title):
    """Double-clicks the row until the window of the title shows: a page
    redrawn between the two clicks loses the double click."""
    from selenium.common.exceptions import TimeoutException
    from selenium.webdriver.common.action_chains import ActionChains
    from selenium.webdriver.common.by import By
    from selenium.webdriver.support.ui import WebDriverWait
    opened = dialog(title)

    def attempt(d):
        if d.find_elements(By.XPATH, opened):
            return True
        try:
            ActionChains(d).double_click(d.find_element(By.XPATH, path)).perform()
            WebDriverWait(d, 10, poll_frequency=0.2).until(lambda again: again.find_elements(By.XPATH, opened))
            return True
        except page.transient + (TimeoutException,):
            return False
    WebDriverWait(page.driver, 120, poll_frequency=0.2).until(attempt)
    return opened


def change_the_limit(page, settings, kilobytes="3"):
    """The server's policy changed in the page: its rule's size limit, which
    the policy's file then holds."""
    page.expand("MAIL01")
    page.expand("Mailboxes")
    page.click(page.label("Mailbox policies"))
    policy = open_row(page, "//section[@id='results']//tr[td[1][contains(., 'Large attachments')]]",
                      "Mail Steward - Policy")
    page.press(23002, policy)
    rule = open_row(page, policy + "//*[@data-cid='2019']//tr[td[text()='Move large attachments']]",
                    "Mail-message rule")
    size = open_row(page, rule + "//*[@data-cid='2010']//tr[td[text()='Attachment size']]", "Attachment size")
    page.type(18002, kilobytes, size)
    page.shot("size_limit")
    page.press(1, size)
    page.gone(size)
    page.press(FINISH, rule)
    page.gone(rule)
    page.press(FINISH, policy)
    page.gone(policy)
    policies = glob.glob(os.path.join(settings, "Policies Mailbox", "*.dat"))
    assert len(policies) == 1, policies
    with open(policies[0], "rb") as f:
        assert ("<MoreThan>%s</MoreThan>" % kilobytes).encode() in f.read(), "the policy's file keeps its old limit"


def check_adding(program, page, settings, directory_script, directory_folder):
    """The checks of --add-server, with the page's browser."""
    console = Console(program)
    try:
        page.open(console)
        page.expand("Mail Steward")

        # A share whose folder cannot be made (a file is in its place): the
        # share page stays with the error shown, and nothing is written.
        before = settings_files(settings)
        page.start_wizard("MAIL01")
        page.on_page("Share of the Exchange server")
        page.press(SHARE_DETAILS)
        page.type(SHARE_NAME, "Blocked", SHARE_DIALOG)
        page.press(1, SHARE_DIALOG)
        page.gone(SHARE_DIALOG)
        page.press(23002)
        page.refused("The folder could not be created.", "share_refused")
        page.on_page("Share of the Exchange server")
        assert settings_files(settings) == before, "a refused share wrote configuration"

        # The share named as the product names it: the server is added.
        page.press(SHARE_DETAILS)
        page.type(SHARE_NAME, "Steward", SHARE_DIALOG)
        page.press(1, SHARE_DIALOG)
        page.gone(SHARE_DIALOG)
        page.press(23002)
        page.on_page("Server permissions")
        page.click(page.control(OWN_USER) + "//input")
        page.wait.until(lambda d: d.find_element("xpath", page.control(OWN_USER) + "//input").is_selected())
        page.shot("permissions")
        page.press(FINISH)
        page.gone(page.WIZARD)
        page.expand("Exchange servers")
        page.xpath(page.label("MAIL01"))
        page.shot("added")
        files = server_files(settings)
        assert len(files) == 1, files
        text = next(iter(files.values()))
        assert "<displayName>MAIL01</displayName>" in text and "<ShareName>Steward</ShareName>" in text, text

        # The same name again: the name page stays with the error shown.
        name_refused(page, settings, "MAIL01", "An Exchange server of this name exists already.", "name_refused")
    finally:
        console.stop()

    # Started again, the console reads the server from its file.
    console = Console(program)
    try:
        page.open(console)
        page.expand("Mail Steward")
        page.expand("Exchange servers")
        page.xpath(page.label("MAIL01"))
        page.shot("restarted")
        files = server_files(settings)
        assert len(files) == 1 and "<displayName>MAIL01</displayName>" in next(iter(files.values())), files

        change_the_limit(page, settings)

        # The directory server stopped: the server cannot be looked up, and
        # the name page says why.
        subprocess.run(["/bin/bash", directory_script, "stop", directory_folder], check=True, timeout=120)
        # (A console that has not read the directory before says only that a
        # value is missing; one that has says the server is not operational.)
        name_refused(page, settings, "MAIL02", None, "directory_refused")
    finally:
        console.stop()


def add_server(program, artefacts, directory_script, directory_folder):
    if not os.access(shutil.which("chromium") or "/usr/bin/chromium", os.X_OK):
        sys.exit("chromium is not installed (scripts/setup installs it)")
    os.makedirs(artefacts, exist_ok=True)
    settings = os.path.join(os.environ["VOK_MACHINE_ROOT"], "drive_c", "Steward", "Settings")
    assert not server_files(settings), "the machine root holds a server already"
    work = tempfile.mkdtemp(prefix="console_add_server_")
    page = Page(artefacts, work)
    try:
        check_adding(program, page, settings, directory_script, directory_folder)
    except BaseException:
        page.shot("failed")
        raise
    finally:
        page.quit()
        shutil.rmtree(work, ignore_errors=True)
    print("the page added MAIL01 and refused the bad input; screenshots in " + artefacts)


def run_now(page):
    """The daily assignment run now from its row's menu, through its guide to
    the end of the run; what the guide's run page shows then."""
    page.click(page.label("Assignments"))
    page.command_on("//section[@id='results']//tr[td[1][text()='Large attachments every day']]", "Run now...")
    guide = dialog("Mail Steward - Assignment")
    page.xpath(guide)
    page.shot("run_now_welcome")
    page.press(23002, guide)  # past the welcome page
    page.xpath(guide + "//*[@data-cid='18018' and text()='The assignment processes these mailboxes.']")
    page.shot("run_now_mailboxes")
    page.press(23002, guide)
    page.xpath(guide + "//*[@data-cid='18018' and text()='Running the assignment']")
    # The run is over once Finish can be pressed (a run over every mailbox
    # of a loaded machine takes minutes); a failed run says why.
    from selenium.webdriver.common.by import By
    from selenium.webdriver.support.ui import WebDriverWait
    finish = guide + "//button[@data-cid='%s' and not(@disabled)]" % FINISH
    WebDriverWait(page.driver, 600, poll_frequency=0.5).until(lambda d: d.find_elements(By.XPATH, finish))
    page.shot("run_now_ended")
    questions = page.driver.find_elements(By.XPATH, "//div[contains(@class,'question')]//p")
    assert not questions, "the run said: %s" % [q.text for q in questions]
    # The page counts the mailboxes the run went through: all of them.
    counted = page.text(guide + "//*[starts-with(text(),'Processing the mailboxes: ')]")
    match = re.fullmatch(r"Processing the mailboxes: (\d+) of (\d+)", counted)
    assert match and match.group(1) == match.group(2) and int(match.group(2)) > 0, counted
    page.press(FINISH, guide)
    page.gone(guide)
    return int(match.group(2))


FILE_WINDOW = "//div[contains(@class,'dialog') and contains(@class,'file')]"


def file_window(page, ending):
    """The page's window of the document or folder whose path ends so."""
    return FILE_WINDOW + "[.//div[@class='title']/span[substring(text(), string-length(text()) - %d) = '%s']]" % (
        len(ending) - 1, ending)


def close_file(page, window):
    page.click(window + "//button[contains(@class,'close')]")
    page.gone(window)


def open_text_logs(page):
    """The daily assignment's "Open the text logs folder" in the page: the
    folder's files in a read-only window of the page, the first of them
    opened in one of its own and showing its text. The names it showed."""
    page.click(page.label("Assignments"))
    page.command_on("//section[@id='results']//tr[td[1][text()='Large attachments every day']]",
                    "Open the text logs folder")
    folder = file_window(page, "Assignments Mailbox")
    page.xpath(folder)
    page.shot("text_logs_folder")
    from selenium.webdriver.common.by import By
    names = [e.text for e in page.driver.find_elements(By.XPATH, folder + "//div[@class='names']/button")]
    assert names, "the text logs folder lists no file"
    page.click(folder + "//div[@class='names']/button[1]")
    log = file_window(page, names[0])
    if names[0].lower().endswith((".htm", ".html")):
        # A page shows rendered, in a sandboxed frame: its text, not its
        # HTML source.
        frame = page.xpath(log + "//iframe[contains(@class,'page')]")
        assert frame.get_attribute("sandbox") == "", "the page %s is not sandboxed" % names[0]
        page.driver.switch_to.frame(frame)
        try:
            text = page.driver.find_element(By.TAG_NAME, "body").text
        finally:
            page.driver.switch_to.default_content()
        assert "Status:" in text and "<td>" not in text and "<%" not in text, \
            "the log %s is not shown rendered: %r" % (names[0], text[:300])
    else:
        assert page.text(log + "//pre").strip(), "the log %s shows nothing" % names[0]
    page.shot("text_log")
    close_file(page, log)
    close_file(page, folder)
    return names


def on_the_page(program, artefacts, prefix, steps):
    """The console started, its page opened on the Exchange servers, the
    steps done on it (each taking the page); what the steps answer. A step
    that fails leaves a screenshot."""
    os.makedirs(artefacts, exist_ok=True)
    work = tempfile.mkdtemp(prefix=prefix + "_")
    page = Page(artefacts, work, prefix)
    console = Console(program)
    try:
        page.open(console)
        page.expand("Mail Steward")
        page.expand("Exchange servers")
        return steps(page)
    except BaseException:
        page.shot("failed")
        raise
    finally:
        try:
            console.stop()
        finally:
            page.quit()
            shutil.rmtree(work, ignore_errors=True)


def text_logs(program, artefacts):
    """The assignments' text logs in the page, on the demonstration's machine
    whose services have run: the folder lists the runs' logs."""
    def steps(page):
        page.expand("MAIL01")
        page.expand("Mailboxes")
        return open_text_logs(page)
    names = on_the_page(program, artefacts, "console_text_logs", steps)
    print("the text logs folder listed %s; screenshots in %s" % (", ".join(names), artefacts))


def main_job(program, artefacts):
    """The main job in the page, on the demonstration's machine: the rule's
    limit lowered to 1 KB, the daily assignment run now, its outcome read."""
    settings = os.path.join(os.environ["VOK_MACHINE_ROOT"], "drive_c", "Steward", "Settings")

    def steps(page):
        change_the_limit(page, settings, "1")
        return run_now(page)
    mailboxes = on_the_page(program, artefacts, "console_main_job", steps)
    print("the page ran the assignment now over %d mailboxes; screenshots in %s" % (mailboxes, artefacts))


def main():
    program = sys.argv[1]
    if sys.argv[2:3] == ["--main-job"]:
        main_job(program, sys.argv[3])
        return
    if sys.argv[2:3] == ["--text-logs"]:
        text_logs(program, sys.argv[3])
        return
    if sys.argv[2:3] == ["--add-server"]:
        add_server(program, *sys.argv[3:7])
        return
    # With --servers the machine's console administers those Exchange
    # servers (each on a machine of its own), MAIL01 alone without it.
    servers = tuple(sys.argv[3:]) if sys.argv[2:3] == ["--servers"] else ("MAIL01",)
    console = Console(program)
    try:
        check_machine(console, servers)
    finally:
        console.stop()

    # Started again, the console finds the same servers.
    console = Console(program)
    try:
        check_machine(console, servers)
    finally:
        console.stop()
    print("the console shows the servers " + ", ".join(servers))


if __name__ == "__main__":
    main()
