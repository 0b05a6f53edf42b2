#!/usr/bin/python3
"""The console in a real headless browser: Debian's chromium, driven through
chromedriver with Selenium. Opens the console the host program prints,
expands the tree, opens a service's properties, changes its settings, presses
OK and checks the settings file on disk; cancels a dialog with Escape and
answers a question; saves screenshots of the page.

    browser_test.py HOST_PROGRAM ARTEFACT_FOLDER

Exits 77 (skipped) when chromium is absent; fails when chromium is there
without its driver or Selenium."""
import os
import select
import shutil
import signal
import subprocess
import sys
import tempfile
import time

SKIP = 77
CHROMIUM = shutil.which("chromium") or "/usr/bin/chromium"
DRIVER = shutil.which("chromedriver") or "/usr/bin/chromedriver"


def skip(why):
    print("SKIPPED: " + why)
    sys.exit(SKIP)


def main():
    host, artefacts = sys.argv[1], sys.argv[2]
    if not os.access(CHROMIUM, os.X_OK):
        skip("chromium is not installed (scripts/setup installs it)")
    # With chromium there, the rest of the browser's set-up must be there too.
    assert os.access(DRIVER, os.X_OK), "chromium-driver is not installed (scripts/setup installs it)"
    try:
        from selenium import webdriver
        from selenium.common.exceptions import StaleElementReferenceException, WebDriverException
        from selenium.webdriver.chrome.service import Service
        from selenium.webdriver.common.action_chains import ActionChains
        from selenium.webdriver.common.by import By
        from selenium.webdriver.common.keys import Keys
        from selenium.webdriver.support.ui import Select, WebDriverWait
    except ImportError:
        sys.exit("python3-selenium is not installed for /usr/bin/python3 (scripts/setup installs it)")

    os.makedirs(artefacts, exist_ok=True)
    work = tempfile.mkdtemp(prefix="browser_console_")
    settings = os.path.join(work, "settings")
    os.makedirs(settings)
    # Unbuffered, so a line read leaves nothing behind that select() cannot see.
    program = subprocess.Popen([host, "--folder", settings], stdout=subprocess.PIPE, bufsize=0)
    driver = None
    try:
        url = None
        deadline = time.monotonic() + 60
        while url is None and time.monotonic() < deadline:
            ready, _, _ = select.select([program.stdout], [], [], 1)
            if ready:
                line = program.stdout.readline().decode("utf-8", "replace")
                if not line:
                    break
                if line.startswith("http://127.0.0.1:"):
                    url = line.strip()
        assert url, "the console program printed no address"

        options = webdriver.ChromeOptions()
        options.binary_location = CHROMIUM
        for flag in ("--headless", "--no-sandbox", "--disable-gpu", "--disable-quic", "--no-first-run",
                     "--disable-background-networking", "--disable-component-update", "--disable-sync",
                     "--no-proxy-server", "--window-size=1200,800",
                     "--user-data-dir=" + os.path.join(work, "profile")):
            options.add_argument(flag)
        driver = webdriver.Chrome(service=Service(DRIVER), options=options)
        wait = WebDriverWait(driver, 60, poll_frequency=0.2,
                             ignored_exceptions=(StaleElementReferenceException,))

        def act(find, do):
            """Finds the element afresh and acts on it: the page redraws as the state changes."""
            def attempt(d):
                try:
                    element = find(d)
                    if element is None:
                        return False
                    do(element)
                    return True
                except (StaleElementReferenceException, WebDriverException):
                    return False
            wait.until(attempt)

        def label(text):
            return lambda d: d.find_element(By.XPATH, "//span[contains(@class,'label') and text()='%s']" % text)

        def toggle(text):
            return lambda d: d.find_element(
                By.XPATH, "//span[contains(@class,'label') and text()='%s']/preceding-sibling::span" % text)

        driver.get(url)
        # The page keeps the token for its requests' header and clears the
        # address; no cookie is set.
        wait.until(lambda d: d.current_url.rstrip("/").endswith(url.split("/?")[0].split(":")[-1]))
        if driver.get_cookies():
            raise AssertionError("the console set a cookie: %r" % driver.get_cookies())
        # The console opens with its root open.
        wait.until(lambda d: d.find_element(
            By.XPATH, "//span[contains(@class,'label') and text()='Mail Steward']/ancestor::li[1]/ul"))
        for caption in ("Servers", "MAIL01"):
            act(toggle(caption), lambda e: e.click())
            wait.until(lambda d: d.find_element(
                By.XPATH, "//span[contains(@class,'label') and text()='%s']/ancestor::li[1]/ul" % caption))
        act(label("Services"), lambda e: e.click())
        row = "//tr[td[1][text()='Archive service']]"
        wait.until(lambda d: d.find_element(By.XPATH, row + "/td[2][text()='Daily 02:00']"))
        act(lambda d: d.find_element(By.XPATH, row), lambda e: ActionChains(driver).double_click(e).perform())

        wait.until(lambda d: d.find_element(By.CSS_SELECTOR, ".dialog"))
        schedule = "//div[@data-cid='801']/input"

        act(lambda d: d.find_element(By.XPATH, "//label[@data-cid='802']/input"), lambda e: e.click())
        wait.until(lambda d: d.find_element(By.XPATH, "//label[@data-cid='802']/input").is_selected())
        act(lambda d: d.find_element(By.XPATH, "//div[@data-cid='804']/select"),
            lambda e: Select(e).select_by_visible_text("High"))
        wait.until(lambda d: Select(d.find_element(By.XPATH, "//div[@data-cid='804']/select"))
                   .first_selected_option.text == "High")

        # The schedule is typed and OK pressed straight after: the field's
        # text reaches the dialog before the click does.
        def retype(e):
            e.clear()
            e.send_keys("Weekly 03:00")
        act(lambda d: d.find_element(By.XPATH, schedule), retype)
        driver.save_screenshot(os.path.join(artefacts, "browser_console_dialog.png"))

        act(lambda d: d.find_element(By.XPATH, "//button[@data-cid='1']"), lambda e: e.click())
        wait.until(lambda d: not d.find_elements(By.CSS_SELECTOR, ".dialog"))
        wait.until(lambda d: d.find_element(By.XPATH, row + "/td[2][text()='Weekly 03:00']"))
        driver.save_screenshot(os.path.join(artefacts, "browser_console.png"))

        # The other service through its context menu; Escape cancels its dialog.
        journal = "//tr[td[1][text()='Journal service']]"
        act(lambda d: d.find_element(By.XPATH, journal), lambda e: ActionChains(driver).context_click(e).perform())
        wait.until(lambda d: d.find_element(By.XPATH, "//div[@id='menu' and not(@hidden)]"
                                                      "/div[contains(@class,'disabled') and text()='Start']"))
        act(lambda d: d.find_element(By.XPATH, "//div[@id='menu']/div[text()='Properties']"), lambda e: e.click())
        wait.until(lambda d: d.find_element(By.CSS_SELECTOR, ".dialog"))

        def cancel(e):
            e.clear()
            e.send_keys("Never")
            e.send_keys(Keys.ESCAPE)
        act(lambda d: d.find_element(By.XPATH, schedule), cancel)
        wait.until(lambda d: not d.find_elements(By.CSS_SELECTOR, ".dialog"))
        wait.until(lambda d: d.find_element(By.XPATH, journal + "/td[2][text()='Daily 02:00']"))
        assert not os.path.exists(os.path.join(settings, "Journal service.cfg")), "a cancelled dialog wrote"

        # Deleting asks first: the question box's No keeps the row, Yes removes it.
        for button in ("No", "Yes"):
            act(lambda d: d.find_element(By.XPATH, journal), lambda e: ActionChains(driver).context_click(e).perform())
            act(lambda d: d.find_element(By.XPATH, "//div[@id='menu' and not(@hidden)]/div[text()='Delete']"),
                lambda e: e.click())
            wait.until(lambda d: "Journal service" in d.find_element(By.CSS_SELECTOR, ".question p").text)
            if button == "No":
                driver.save_screenshot(os.path.join(artefacts, "browser_console_question.png"))
            act(lambda d: d.find_element(By.XPATH, "//div[contains(@class,'question')]//button[text()='%s']" % button),
                lambda e: e.click())
            wait.until(lambda d: not d.find_elements(By.CSS_SELECTOR, ".question"))
        wait.until(lambda d: not d.find_elements(By.XPATH, journal))

        with open(os.path.join(settings, "Archive service.cfg"), encoding="utf-8") as f:
            text = f.read()
        assert text == "Schedule=Weekly 03:00\nEnabled=1\nPriority=High\n", repr(text)
        print("the settings file holds the change; screenshots in " + artefacts)
    finally:
        if driver is not None:
            driver.quit()
        program.send_signal(signal.SIGTERM)
        try:
            code = program.wait(timeout=60)
        except subprocess.TimeoutExpired:
            program.kill()
            code = "killed"
        shutil.rmtree(work, ignore_errors=True)
    assert code == 0, "the console program ended with %s" % code


if __name__ == "__main__":
    main()
