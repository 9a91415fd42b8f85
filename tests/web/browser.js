// Debian's chromium, headless, driven over the DevTools protocol through a pipe
// (no network port): pages, key events, screenshots and process CPU times.
"use strict";

const { spawn } = require("child_process");
const fs = require("fs");
const os = require("os");
const path = require("path");
const { PNG } = require("pngjs");

const CHROMIUM = process.env.VASK_CHROMIUM || "/usr/bin/chromium";
const CALL_TIMEOUT_MS = 30000;

// Keys by the name the tests use: what raylib's web input reads is keyCode.
const KEYS = {
  w: { key: "w", code: "KeyW", windowsVirtualKeyCode: 87 },
  a: { key: "a", code: "KeyA", windowsVirtualKeyCode: 65 },
  s: { key: "s", code: "KeyS", windowsVirtualKeyCode: 83 },
  d: { key: "d", code: "KeyD", windowsVirtualKeyCode: 68 },
};

// The flags of every test and benchmark browser. Without the networking ones,
// chromium keeps trying to reach its own services.
function chromiumFlags(profile, extra) {
  const flags = [
    "--headless",
    // SwiftShader draws WebGL; there is no GPU to look for.
    "--disable-gpu",
    "--enable-unsafe-swiftshader",
    "--no-first-run",
    "--no-default-browser-check",
    "--disable-background-networking",
    "--disable-component-update",
    "--disable-sync",
    "--disable-quic",
    "--disable-extensions",
    "--disable-breakpad",
    "--mute-audio",
    "--window-size=1400,900",
    "--remote-debugging-pipe",
    `--user-data-dir=${profile}`,
  ];
  // Chromium's sandbox refuses to run as root.
  if (process.getuid && process.getuid() === 0) flags.push("--no-sandbox");
  return flags.concat(extra || [], ["about:blank"]);
}

class Browser {
  // Starts a fresh browser with its own empty profile; `extraFlags` are added.
  static async launch(extraFlags) {
    const profile = fs.mkdtempSync(path.join(os.tmpdir(), "vask-chromium-"));
    const child = spawn(CHROMIUM, chromiumFlags(profile, extraFlags), {
      stdio: ["ignore", "ignore", "pipe", "pipe", "pipe"],
    });
    const browser = new Browser(child, profile);
    await browser.call("Target.setDiscoverTargets", { discover: false });
    return browser;
  }

  constructor(child, profile) {
    this.child = child;
    this.profile = profile;
    this.nextId = 1;
    this.pending = new Map();
    this.listeners = [];
    this.log = "";
    this.exited = false;
    let buffered = Buffer.alloc(0);
    child.stdio[4].on("data", (chunk) => {
      buffered = Buffer.concat([buffered, chunk]);
      let end;
      while ((end = buffered.indexOf(0)) >= 0) {
        this.receive(JSON.parse(buffered.subarray(0, end).toString("utf8")));
        buffered = buffered.subarray(end + 1);
      }
    });
    child.stderr.on("data", (chunk) => {
      this.log = (this.log + chunk.toString()).slice(-20000);
    });
    child.on("exit", () => {
      this.exited = true;
      for (const { reject } of this.pending.values()) reject(new Error(`chromium exited; its log:\n${this.log}`));
      this.pending.clear();
    });
    child.on("error", (error) => {
      this.exited = true;
      for (const { reject } of this.pending.values()) reject(new Error(`could not start ${CHROMIUM}: ${error.message}`));
      this.pending.clear();
    });
  }

  receive(message) {
    if (message.id !== undefined) {
      const waiting = this.pending.get(message.id);
      if (!waiting) return;
      this.pending.delete(message.id);
      clearTimeout(waiting.timer);
      if (message.error) waiting.reject(new Error(`${waiting.method}: ${message.error.message}`));
      else waiting.resolve(message.result);
      return;
    }
    for (const listener of this.listeners) listener(message);
  }

  // One protocol call, to the browser or (with `sessionId`) to a page.
  call(method, params, sessionId) {
    if (this.exited) return Promise.reject(new Error(`chromium is not running; its log:\n${this.log}`));
    const id = this.nextId++;
    const message = { id, method, params: params || {} };
    if (sessionId) message.sessionId = sessionId;
    return new Promise((resolve, reject) => {
      const timer = setTimeout(() => {
        this.pending.delete(id);
        reject(new Error(`${method}: no answer within ${CALL_TIMEOUT_MS} ms`));
      }, CALL_TIMEOUT_MS);
      this.pending.set(id, { resolve, reject, timer, method });
      this.child.stdio[3].write(JSON.stringify(message) + "\0");
    });
  }

  // Calls `listener` with every event; returns a function that stops that.
  on(listener) {
    this.listeners.push(listener);
    return () => {
      this.listeners = this.listeners.filter((l) => l !== listener);
    };
  }

  // A new tab with its own session.
  async newPage() {
    const { targetId } = await this.call("Target.createTarget", { url: "about:blank" });
    const { sessionId } = await this.call("Target.attachToTarget", { targetId, flatten: true });
    const page = new Page(this, targetId, sessionId);
    await page.start();
    return page;
  }

  // CPU time (seconds) of the browser's processes by type ("renderer", "gpu", ...).
  async cpuByProcessType() {
    const { processInfo } = await this.call("SystemInfo.getProcessInfo");
    const byType = {};
    for (const info of processInfo) byType[info.type] = (byType[info.type] || 0) + info.cpuTime;
    return byType;
  }

  async close() {
    if (!this.exited) {
      const exited = new Promise((resolve) => this.child.once("exit", resolve));
      this.call("Browser.close").catch(() => {});
      const timeout = new Promise((resolve) => setTimeout(resolve, 5000));
      await Promise.race([exited, timeout]);
      if (!this.exited) this.child.kill("SIGKILL");
    }
    fs.rmSync(this.profile, { recursive: true, force: true });
  }
}

class Page {
  constructor(browser, targetId, sessionId) {
    this.browser = browser;
    this.targetId = targetId;
    this.sessionId = sessionId;
    this.errors = []; // uncaught exceptions and console errors
    this.console = [];
    this.responses = []; // { url, status, encodedBytes }
    browser.on((message) => {
      if (message.sessionId !== sessionId) return;
      const p = message.params;
      if (message.method === "Runtime.exceptionThrown") {
        this.errors.push(p.exceptionDetails.exception ? p.exceptionDetails.exception.description : p.exceptionDetails.text);
      } else if (message.method === "Runtime.consoleAPICalled") {
        const text = p.args.map((a) => (a.value !== undefined ? String(a.value) : a.description)).join(" ");
        this.console.push(text);
        if (p.type === "error") this.errors.push(text);
      } else if (message.method === "Network.responseReceived") {
        this.responses.push({ id: p.requestId, url: p.response.url, status: p.response.status, encodedBytes: 0 });
      } else if (message.method === "Network.loadingFinished") {
        const response = this.responses.find((r) => r.id === p.requestId);
        if (response) response.encodedBytes = p.encodedDataLength;
      }
    });
  }

  call(method, params) {
    return this.browser.call(method, params, this.sessionId);
  }

  async start() {
    await this.call("Page.enable");
    await this.call("Runtime.enable");
    await this.call("Network.enable");
    // No cache: every load fetches the files anew, as a first visit does.
    await this.call("Network.setCacheDisabled", { cacheDisabled: true });
  }

  // Navigates and waits for the load event.
  async goto(url) {
    this.errors = [];
    this.console = [];
    this.responses = [];
    const loaded = new Promise((resolve) => {
      const stop = this.browser.on((message) => {
        if (message.sessionId !== this.sessionId || message.method !== "Page.loadEventFired") return;
        stop();
        resolve();
      });
    });
    const { errorText } = await this.call("Page.navigate", { url });
    if (errorText) throw new Error(`navigating to ${url}: ${errorText}`);
    await loaded;
  }

  async evaluate(expression) {
    const { result, exceptionDetails } = await this.call("Runtime.evaluate", {
      expression,
      returnByValue: true,
      awaitPromise: true,
    });
    if (exceptionDetails) throw new Error(`${expression}: ${exceptionDetails.text}`);
    return result.value;
  }

  // The canvas's place on the page (CSS pixels), or null while it is hidden.
  async canvasBox() {
    return this.evaluate(`(() => {
      const canvas = document.getElementById("canvas");
      if (!canvas || canvas.hidden) return null;
      const r = canvas.getBoundingClientRect();
      return { x: r.left, y: r.top, width: r.width, height: r.height,
               pixelWidth: canvas.width, pixelHeight: canvas.height };
    })()`);
  }

  // What the message line says, or "" when it is hidden.
  async message() {
    return this.evaluate(`(() => { const m = document.getElementById("message");
      return m && !m.hidden ? m.textContent : ""; })()`);
  }

  // A screenshot of the canvas, or of `part` of it ({x, y, width, height} in canvas
  // pixels), decoded: { width, height, pixels } with 3 bytes a pixel.
  async capture(box, part) {
    const clip = part || { x: 0, y: 0, width: box.width, height: box.height };
    const { data } = await this.call("Page.captureScreenshot", {
      format: "png",
      clip: { x: box.x + clip.x, y: box.y + clip.y, width: clip.width, height: clip.height, scale: 1 },
    });
    const png = PNG.sync.read(Buffer.from(data, "base64"));
    const pixels = Buffer.alloc(png.width * png.height * 3);
    for (let i = 0, j = 0; i < png.data.length; i += 4, j += 3) {
      pixels[j] = png.data[i];
      pixels[j + 1] = png.data[i + 1];
      pixels[j + 2] = png.data[i + 2];
    }
    return { width: png.width, height: png.height, pixels };
  }

  async key(type, name) {
    const k = KEYS[name];
    await this.call("Input.dispatchKeyEvent", {
      type,
      key: k.key,
      code: k.code,
      windowsVirtualKeyCode: k.windowsVirtualKeyCode,
      nativeVirtualKeyCode: k.windowsVirtualKeyCode,
    });
  }

  press(name) {
    return this.key("keyDown", name);
  }

  release(name) {
    return this.key("keyUp", name);
  }

  async close() {
    await this.browser.call("Target.closeTarget", { targetId: this.targetId }).catch(() => {});
  }
}

module.exports = { Browser, Page, KEYS };
