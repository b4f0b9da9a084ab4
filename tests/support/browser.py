"""tiledit's page in headless Chromium through Selenium, for the browser
tests and the page's benchmark: a server of the page's folder that logs what
it was asked for, a browser with a fresh profile, and the page's canvas,
text screen and storage read back.

Debian's packages: chromium, chromium-driver, python3-selenium (for
/usr/bin/python3).
"""
import base64
import http.server
import os
import shutil
import tempfile
import threading
import time

CHROMIUM = "/usr/bin/chromium"
CHROMEDRIVER = "/usr/bin/chromedriver"


def missing():
    """Why the page cannot be driven here, or None."""
    try:
        import selenium  # noqa: F401
    except ImportError:
        return "Selenium is not installed for /usr/bin/python3 (Debian: python3-selenium)"
    for path, package in ((CHROMIUM, "chromium"), (CHROMEDRIVER, "chromium-driver")):
        if not os.access(path, os.X_OK):
            return "%s is missing (Debian: %s)" % (path, package)
    return None


class Server:
    """The page's folder over HTTP on a free port of 127.0.0.1, in a thread;
    `asked` is every path a browser asked for."""

    def __init__(self, folder):
        self.asked = []
        server = self

        class Handler(http.server.SimpleHTTPRequestHandler):
            def __init__(self, *args, **kwargs):
                super().__init__(*args, directory=folder, **kwargs)

            def do_GET(self):
                server.asked.append(self.path)
                super().do_GET()

            def log_message(self, *args):
                pass

        self.httpd = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
        self.url = "http://127.0.0.1:%d/" % self.httpd.server_address[1]
        threading.Thread(target=self.httpd.serve_forever, daemon=True).start()

    def close(self):
        self.httpd.shutdown()
        self.httpd.server_close()


class Browser:
    """Headless Chromium with a profile of its own (the page's storage
    lives there, so a reload or a new tab sees what was stored)."""

    def __init__(self, downloads=None):
        from selenium import webdriver
        from selenium.webdriver.chrome.options import Options
        from selenium.webdriver.chrome.service import Service
        self.profile = tempfile.mkdtemp(prefix="tiledit-chromium-")
        options = Options()
        options.binary_location = CHROMIUM
        flags = ["--headless", "--disable-gpu", "--no-first-run", "--disable-background-networking",
                 "--disable-component-update", "--disable-sync", "--user-data-dir=" + self.profile]
        # Chromium refuses to run its sandbox as root, and only then.
        if os.geteuid() == 0:
            flags.append("--no-sandbox")
        for flag in flags:
            options.add_argument(flag)
        if downloads is not None:
            options.add_experimental_option("prefs", {"download.default_directory": downloads,
                                                      "download.prompt_for_download": False})
        self.driver = webdriver.Chrome(service=Service(CHROMEDRIVER), options=options)
        if downloads is not None:
            self.driver.execute_cdp_cmd("Browser.setDownloadBehavior", {"behavior": "allow", "downloadPath": downloads})

    def close(self):
        try:
            self.driver.quit()
        finally:
            shutil.rmtree(self.profile, ignore_errors=True)

    def js(self, script, *args):
        return self.driver.execute_script(script, *args)

    def until(self, script, seconds=60, what=None):
        """Polls the page until `script` returns something true; that value,
        or None when the deadline passed."""
        end = time.monotonic() + seconds
        while True:
            value = self.js(script)
            if value or time.monotonic() > end:
                return value or None
            time.sleep(0.05)

    def open(self, url):
        """Loads the page; True once it takes keys."""
        self.driver.get(url)
        return self.until("return document.body.dataset.ready === '1'") is not None

    def keys(self, *keys):
        """Real key events on the screen element, which has the focus (no
        click: that would reach the program too), one after the other; a
        tuple is a chord (modifier held, key, modifier let go)."""
        from selenium.webdriver.common.action_chains import ActionChains
        self.js("document.getElementById('screen').focus()")
        for key in keys:
            actions = ActionChains(self.driver)
            if isinstance(key, tuple):
                modifier, key = key
                actions.key_down(modifier).send_keys(key).key_up(modifier)
            else:
                actions.send_keys(key)
            actions.perform()

    def text(self):
        return self.js("return document.getElementById('text').textContent")

    def canvas(self):
        """The canvas's 320x200 RGBA pixels."""
        encoded = self.js("""
            const data = document.getElementById('canvas').getContext('2d').getImageData(0, 0, 320, 200).data;
            let s = '';
            for (let i = 0; i < data.length; i += 8192) s += String.fromCharCode.apply(null, data.subarray(i, i + 8192));
            return btoa(s);""")
        return base64.b64decode(encoded)

    def stored(self, path):
        """A file of the page's folder as the program sees it, or None."""
        encoded = self.js("""
            const path = arguments[0];
            if (!FS.analyzePath(path).exists) return null;
            const data = FS.readFile(path);
            let s = '';
            for (let i = 0; i < data.length; i += 8192) s += String.fromCharCode.apply(null, data.subarray(i, i + 8192));
            return btoa(s);""", path)
        return None if encoded is None else base64.b64decode(encoded)

    def in_storage(self, folder, path):
        """Whether the browser's own storage (IndexedDB, where the page
        keeps `folder`) holds the file `path`, as a later visit finds it."""
        return self.driver.execute_async_script("""
            const [folder, path, done] = arguments;
            const asked = indexedDB.open(folder);
            asked.onerror = () => done(false);
            asked.onsuccess = () => {
                const db = asked.result;
                const get = db.transaction('FILE_DATA', 'readonly').objectStore('FILE_DATA').getKey(path);
                get.onsuccess = () => { db.close(); done(get.result !== undefined); };
                get.onerror = () => { db.close(); done(false); };
            };""", folder, path)

    def settled(self):
        """True once every change of the folder is in the browser's storage."""
        return self.until("const t = Module.tiledit; return !t.dirty && !t.syncing && t.syncs > 0") is not None
