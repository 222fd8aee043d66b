#!/usr/bin/env python3
"""The installed Windows client, used as a new user would, under Wine on an X server of its own.

    tst_installed_client.py INSTALL_DIR SANDBOX [--shots DIR]

INSTALL_DIR is the folder the Windows build installs (velmora.exe with every DLL and plugin
beside it), SANDBOX the Linux sandbox program (VELMORA_HOST_SANDBOX, when set, names another). The test starts the sandbox on loopback (every
captcha answered by known digits), an Xvfb display, and a Wine prefix of its own (a new user: an
empty registry and credential store). Driving the client with the keyboard alone (xdotool), it
checks, from the client's application log (a development build prints it) and the sandbox's:

1. the login screen comes up, and signing in with "记住我" reaches the home screen;
2. the first project's "获取号码" rents a number, the client polls it and shows its code;
3. a second start hands over to the running client and ends with 0;
4. after the window is closed, the next start reads the remembered login back from the Windows
   credential store and fills the account in.

With --shots (and ImageMagick's import) it saves a screenshot after each step.
"""

import argparse
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time

ACCOUNT, PASSWORD, CAPTCHA = "demo", "demo123", "2468"


class Failure(Exception):
    pass


class Log:
    """A process's output, written to a file and read as it grows."""

    def __init__(self, path):
        self.path = path
        self.file = open(path, "wb")

    def text(self):
        with open(self.path, "rb") as f:
            return f.read().decode("utf-8", "replace")

    def wait_for(self, pattern, timeout, what):
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            match = re.search(pattern, self.text())
            if match:
                return match
            time.sleep(0.2)
        tail = "\n".join(line for line in self.text().splitlines() if "[" in line)[-3000:]
        raise Failure(f"{what}: no line matching {pattern!r} within {timeout} s in {self.path}\n{tail}")


class Session:
    def __init__(self, install_dir, sandbox, shots, work):
        self.install_dir = install_dir
        self.sandbox = sandbox
        self.shots = shots
        self.work = work
        self.processes = []
        self.env = dict(os.environ)
        for name in ("WAYLAND_DISPLAY", "WINEPATH", "WINEQT_QPA_PLATFORM", "WINEQT_PLUGIN_PATH"):
            self.env.pop(name, None)
        self.env.update(WINEPREFIX=os.path.join(work, "prefix"), WINEDEBUG="-all", WINEARCH="win64")

    def start(self, command, log_name, **kwargs):
        log = Log(os.path.join(self.work, log_name))
        process = subprocess.Popen(command, stdout=log.file, stderr=subprocess.STDOUT, env=self.env,
                                   start_new_session=True, **kwargs)
        self.processes.append(process)
        return process, log

    def start_display(self):
        read_end, write_end = os.pipe()
        xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(write_end), "-screen", "0", "1280x800x24",
                                 "-nolisten", "tcp"], pass_fds=(write_end,), stderr=subprocess.DEVNULL,
                                start_new_session=True)
        self.processes.append(xvfb)
        os.close(write_end)
        number = b""
        with os.fdopen(read_end, "rb") as pipe:
            while not number.endswith(b"\n"):
                chunk = pipe.read(1)
                if not chunk:
                    raise Failure("Xvfb did not start")
                number += chunk
        self.env["DISPLAY"] = ":" + number.decode().strip()

    def start_sandbox(self):
        _, log = self.start([self.sandbox, "--host", "127.0.0.1", "--port", "0", "--captcha-answer", CAPTCHA,
                             "--sms-delay", "2"], "sandbox.log")
        port = log.wait_for(r"listening on http://127\.0\.0\.1:(\d+)", 20, "the sandbox").group(1)
        self.env["VELMORA_API_BASE_URL"] = f"http://127.0.0.1:{port}"
        return log

    def prepare_prefix(self):
        subprocess.run(["wineboot", "-i"], env=self.env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                       timeout=180)
        subprocess.run(["wine", "reg", "add", r"HKCU\Software\Wine\WineDbg", "/v", "ShowCrashDialog", "/t",
                        "REG_DWORD", "/d", "0", "/f"], env=self.env, stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL, timeout=60)

    def start_client(self, log_name):
        return self.start(["wine", os.path.join(self.install_dir, "velmora.exe")], log_name, cwd=self.install_dir)

    def xdotool(self, *arguments):
        return subprocess.run(["xdotool", *arguments], env=self.env, capture_output=True, text=True, timeout=30)

    def point_at_window(self):
        """Puts the pointer on the client's window: without a window manager X gives the keyboard
        to the window under the pointer."""
        deadline = time.monotonic() + 30
        while time.monotonic() < deadline:
            found = self.xdotool("search", "--onlyvisible", "--name", "Velmora").stdout.split()
            for window in found:
                geometry = self.xdotool("getwindowgeometry", "--shell", window).stdout
                values = dict(line.split("=", 1) for line in geometry.split() if "=" in line)
                if int(values.get("WIDTH", 0)) > 400:
                    x = int(values["X"]) + int(values["WIDTH"]) // 2
                    y = int(values["Y"]) + int(values["HEIGHT"]) // 2
                    self.xdotool("mousemove", str(x), str(y))
                    return
            time.sleep(0.3)
        raise Failure("the client's window did not appear on the display")

    def keys(self, *keys):
        for key in keys:
            self.xdotool("key", key)
            time.sleep(0.15)

    def type(self, text):
        self.xdotool("type", "--delay", "40", text)
        time.sleep(0.15)

    def shot(self, name):
        if self.shots and shutil.which("import"):
            os.makedirs(self.shots, exist_ok=True)
            subprocess.run(["import", "-window", "root", os.path.join(self.shots, name + ".png")], env=self.env,
                           timeout=30)

    def close(self):
        for process in reversed(self.processes):
            if process.poll() is None:
                try:
                    os.killpg(process.pid, signal.SIGKILL)
                except ProcessLookupError:
                    pass
                process.wait()
        subprocess.run(["wineserver", "-k"], env=self.env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def ended(process, timeout):
    try:
        return process.wait(timeout=timeout)
    except subprocess.TimeoutExpired:
        return None


def run(session):
    session.start_display()
    sandbox_log = session.start_sandbox()
    session.prepare_prefix()

    # 1. The login screen, and signing in from the keyboard with "记住我" on.
    first, first_log = session.start_client("client-1.log")
    first_log.wait_for(r"\[LOGIN\] 验证码ID已更新", 60, "the login screen's captcha")
    session.point_at_window()
    session.shot("1-login")
    session.type(ACCOUNT)
    session.keys("Tab")
    session.type(PASSWORD)
    session.keys("Tab")
    session.type(CAPTCHA)
    # Past the password's eye and the captcha image to "记住我", then to "登录".
    session.keys("Tab", "Tab", "Tab", "space", "Tab", "space")
    first_log.wait_for(r"\[LOGIN\] ✅ 已跳转到主页面", 60, "signing in")
    first_log.wait_for(r"\[InfoReception\] ✅ 项目列表加载成功", 30, "the project catalogue")
    session.shot("2-home")

    # 2. A number for the first project, and its code. From the page's first control: the other two
    # pages' entries, the search field and button, the advanced options, the list, its first button.
    session.keys(*(["Tab"] * 8), "space")
    number = first_log.wait_for(r"\[InfoReceptionScreen\] ✅ 获取手机号成功: (\d+)", 30, "renting a number").group(1)
    code = first_log.wait_for(r"\[CodeCheck\] ✅ 收到验证码: " + number + r" -> (\d+)", 30, "the code").group(1)
    sandbox_log.wait_for(r"/api/v1/phone", 5, "the sandbox's request log")
    time.sleep(0.5)
    session.shot("3-code")
    print(f"signed in, rented {number}, its code {code} shown")

    # 3. A second start hands over to the running client and ends with 0.
    second, second_log = session.start_client("client-2.log")
    status = ended(second, 60)
    if status != 0:
        # Its hand-over lines first (they come before the window, far from the log's end).
        handover = "\n".join(line for line in second_log.text().splitlines() if "SINGLE_INSTANCE" in line)
        raise Failure(f"the second start ended with {status}, expected 0\n{handover}\n{second_log.text()[-2000:]}")
    second_log.wait_for(r"\[SINGLE_INSTANCE\] 客户端已在运行，已交给它打开窗口", 5, "the second start's hand-over")
    first_log.wait_for(r"\[SINGLE_INSTANCE\] 另一次启动请求显示窗口", 10, "the running client taking the hand-over")
    if first.poll() is not None:
        raise Failure("the running client ended when the second start handed over")
    print("a second start handed over and ended with 0")

    # 4. Closed, and started again: the remembered login comes back from the credential store.
    session.point_at_window()
    session.keys("alt+F4")
    if ended(first, 30) is None:
        raise Failure("the client did not end when its window was closed (Alt+F4)")
    third, third_log = session.start_client("client-3.log")
    third_log.wait_for(r"\[STORAGE\] 读取保存的登录信息: 记住我=true, 账户=" + ACCOUNT, 60,
                       "the remembered login read back")
    third_log.wait_for(r"\[LOGIN\] 验证码ID已更新", 30, "the login screen")
    session.point_at_window()
    session.shot("4-remembered")
    session.keys("alt+F4")
    if ended(third, 30) is None:
        raise Failure("the client did not end when its window was closed (Alt+F4)")
    print("the next start read the remembered login back from the credential store")


def main(argv):
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("install_dir")
    parser.add_argument("sandbox")
    parser.add_argument("--shots")
    arguments = parser.parse_args(argv)
    arguments.sandbox = os.environ.get("VELMORA_HOST_SANDBOX") or arguments.sandbox
    if not os.path.isfile(os.path.join(arguments.install_dir, "velmora.exe")):
        print(f"{arguments.install_dir} holds no velmora.exe: install the Windows build first (./dev windows)",
              file=sys.stderr)
        return 1
    if not os.access(arguments.sandbox, os.X_OK):
        print(f"{arguments.sandbox} is not the Linux sandbox program: build it first (./dev build)", file=sys.stderr)
        return 1
    for program in ("wine", "wineboot", "wineserver", "Xvfb", "xdotool"):
        if not shutil.which(program):
            print(f"{program} is not installed (./dev windows installs it)", file=sys.stderr)
            return 1
    work = tempfile.mkdtemp(prefix="velmora-installed-client-")
    session = Session(os.path.abspath(arguments.install_dir), os.path.abspath(arguments.sandbox), arguments.shots,
                      work)
    try:
        run(session)
    except Failure as failure:
        print(f"FAIL: {failure}", file=sys.stderr)
        print(f"(logs kept in {work})", file=sys.stderr)
        session.close()
        return 1
    session.close()
    shutil.rmtree(work, ignore_errors=True)
    print("PASS")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
