"""Headless Chromium for the report's tests and benchmark: Debian's chromium and chromedriver,
driven by python3-selenium, with a fresh profile that is removed afterwards."""

import os
import shutil
import tempfile

from selenium import webdriver
from selenium.webdriver.chrome.service import Service

CHROMIUM = os.environ.get("DISKCAT_CHROMIUM", "/usr/bin/chromium")
CHROMEDRIVER = os.environ.get("DISKCAT_CHROMEDRIVER", "/usr/bin/chromedriver")


def start():
    """A headless browser that logs its console; close it with stop()."""
    profile = tempfile.mkdtemp(prefix="diskcat-chromium-")
    options = webdriver.ChromeOptions()
    options.binary_location = CHROMIUM
    for argument in ("--headless", "--disable-gpu", "--no-first-run", "--disable-background-networking",
                     "--disable-component-update", "--disable-sync", "--window-size=1280,1000", "--user-data-dir=" + profile):
        options.add_argument(argument)
    if os.geteuid() == 0:
        options.add_argument("--no-sandbox")  # the sandbox refuses to run as root
    options.set_capability("goog:loggingPrefs", {"browser": "ALL"})
    try:
        driver = webdriver.Chrome(service=Service(CHROMEDRIVER), options=options)
    except Exception:
        shutil.rmtree(profile, True)
        raise
    driver.diskcat_profile = profile
    return driver


def stop(driver):
    try:
        driver.quit()
    finally:
        shutil.rmtree(driver.diskcat_profile, True)


def file_url(path, fragment=""):
    from urllib.parse import quote
    return "file://" + quote(os.path.abspath(path)) + fragment
