// The browsers that the web tests and the benchmark drive, behind one small
// interface. launch(engine, { webgl }) resolves to a browser with version(),
// newPage() and close(); browserCpu(browser) gives its processes' CPU time.
// A page has:
//   goto(url)               load and wait for the load event
//   press(key), release(key) a key down or up ("w", "a", ..., or "ArrowUp",
//                           "ArrowLeft", "ArrowDown", "ArrowRight"), as separate events
//   keyAt(type, { code, key, keyCode }) a "keydown" or "keyup" of the key in
//                           `code`'s place that the layout names `key`, of
//                           legacy `keyCode`: in Chromium a trusted event of the
//                           DevTools protocol; elsewhere one made by page script
//                           (BiDi's and WebDriver's key actions take a character
//                           alone, never a place of the driver's choosing), at
//                           the focused element, as the browser sends one;
//                           trustedKeys says which
//   click(x, y)             a left click at viewport pixels
//   mouseDown(x, y), mouseUp(x, y) the left button down or up there, as separate events
//   touch                   fingers on the page: down(points), move(points) and
//                           up(points), each point { id, x, y } in viewport
//                           pixels (a move lists every finger down; where the
//                           driver can, the fingers of one up lift in one
//                           touchend), and
//                           cancel(), which cancels them all; cancel is null
//                           where the driver cannot send one, with the reason in
//                           noCancel
//   phone(phone)            where the driver emulates a phone (or null), shows
//                           the page on { width, height, scale, angle, type }
//                           (CSS pixels, device pixels to one, screen turn in
//                           degrees, orientation type) with touch points
//                           (none, as a desktop window of that shape, with
//                           touch: false), or with null the desktop viewport again
//   beforeLoad(source)      where the driver offers it (or null), a script that
//                           runs before each document's own
//   screenshot(clip)        the viewport's device pixels in clip (CSS pixels),
//                           { width, height, pixels }
//   evaluate(expression)    the value of a JavaScript expression (promises awaited)
//   errors                  the page's uncaught errors and console errors since
//                           the last goto, or null where the driver cannot see them
//   frame(url)              the document of the page's frame whose address
//                           starts with `url`, for a frame that fills the window
//                           from its top left corner, as a page of its own with
//                           evaluate, press, release and screenshot (the page's)
// and, built on those, canvasBox(), message(), capture() and transferredBytes().
// (No driver has a gamepad: tests/web/common.js's fakeGamepad gives a page one
// through beforeLoad, or evaluate after the load where beforeLoad is null.)
//
// - chromium: Debian's chromium, headless, through puppeteer over the DevTools
//   protocol.
// - firefox: Debian's firefox-esr through puppeteer over WebDriver BiDi. It
//   draws WebGL only with an X display, so it runs windowed on $DISPLAY.
// - webkit: WebKitGTK's MiniBrowser through WebKitWebDriver, which speaks
//   classic W3C WebDriver over HTTP on 127.0.0.1: a few fetch calls. That
//   protocol gives no console, so a WebKit page's errors are null. It too
//   needs $DISPLAY, and a WebKit browser has one page.
"use strict";

const { spawn } = require("child_process");
const fs = require("fs");
const net = require("net");
const { PNG } = require("pngjs");
const puppeteer = require("puppeteer-core");

const ENGINES = ["chromium", "firefox", "webkit"];
const CHROMIUM = process.env.VASK_CHROMIUM || "/usr/bin/chromium";
const FIREFOX = process.env.VASK_FIREFOX || "/usr/bin/firefox-esr";
const WEBKIT_DRIVER = process.env.VASK_WEBKIT_DRIVER || "/usr/bin/WebKitWebDriver";
// The viewport, roomy enough for the 1280 x 720 canvas (CSS pixels).
const VIEWPORT = { width: 1400, height: 900 };
// The limits of a browser's start (with its first tab), of each step of opening
// a page (a load included) and of a browser's close: a browser that does not
// answer fails its step with a sentence naming the engine and the step, and its
// processes are killed, rather than leaving the test to wait.
const LAUNCH_TIMEOUT_MS = 60000;
const STEP_TIMEOUT_MS = 60000;
const CLOSE_TIMEOUT_MS = 10000;
const WEBKIT_DRIVER_TIMEOUT_MS = 10000;
const WEBKIT_SESSION_TIMEOUT_MS = 30000;
const WEBKIT_CALL_TIMEOUT_MS = 60000;
const CLOCK_TICKS = 100; // per second, as /proc/PID/stat counts CPU time on Linux

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// Settles as `promise` does, or rejects after `ms` with "`what` did not answer
// within N s". The timer goes with the promise, so that none is left to keep
// node running.
function within(ms, what, promise) {
  let timer;
  const limit = new Promise((resolve, reject) => {
    timer = setTimeout(() => reject(new Error(`${what} did not answer within ${ms / 1000} s`)), ms);
  });
  return Promise.race([promise, limit]).finally(() => clearTimeout(timer));
}

// `what` (a step of an engine: "firefox: opening a new tab") within `ms`, the
// same limit as puppeteer's own where it has one; its failure says which step
// failed, or that it did not answer.
async function step(ms, what, promise) {
  try {
    return await within(ms, what, promise);
  } catch (error) {
    if (error.message.startsWith(what)) throw error;
    if (error.name === "TimeoutError") throw new Error(`${what} did not answer within ${ms / 1000} s; puppeteer: ${error.message}`);
    throw new Error(`${what} failed: ${error.message}`);
  }
}

// A PNG as { width, height, pixels } with 3 bytes (r, g, b) a pixel, cut to
// `clip` ({ x, y, width, height } in its pixels) when given.
function decodePng(bytes, clip) {
  const png = PNG.sync.read(bytes);
  const c = clip || { x: 0, y: 0, width: png.width, height: png.height };
  const x0 = Math.round(c.x);
  const y0 = Math.round(c.y);
  const width = Math.min(Math.round(c.width), png.width - x0);
  const height = Math.min(Math.round(c.height), png.height - y0);
  const pixels = Buffer.alloc(width * height * 3);
  for (let y = 0; y < height; y++) {
    for (let x = 0; x < width; x++) {
      const i = ((y + y0) * png.width + x + x0) * 4;
      const j = (y * width + x) * 3;
      pixels[j] = png.data[i];
      pixels[j + 1] = png.data[i + 1];
      pixels[j + 2] = png.data[i + 2];
    }
  }
  return { width, height, pixels };
}

// The process `root` and all its descendants, from /proc.
function processTree(root) {
  const children = new Map();
  for (const entry of fs.readdirSync("/proc")) {
    if (!/^\d+$/.test(entry)) continue;
    let stat;
    try {
      stat = fs.readFileSync(`/proc/${entry}/stat`, "utf8");
    } catch {
      continue; // gone meanwhile
    }
    const ppid = Number(stat.slice(stat.lastIndexOf(")") + 2).split(" ")[1]);
    if (!children.has(ppid)) children.set(ppid, []);
    children.get(ppid).push(Number(entry));
  }
  const all = [];
  const queue = [root];
  while (queue.length) {
    const pid = queue.shift();
    all.push(pid);
    queue.push(...(children.get(pid) || []));
  }
  return all;
}

// Sends SIGKILL to each of `pids`, those gone already aside.
function killAll(pids) {
  for (const pid of pids) {
    try {
      process.kill(pid, "SIGKILL");
    } catch {
      // gone already
    }
  }
}

// Each browser's processes carry a mark of their own in their environment, which
// they pass on: it finds those that left the tree too (Firefox's crash helper
// makes itself a child of init).
let launches = 0;
const newMark = () => `${process.pid}-${++launches}`;
const MARK = "VASK_BROWSER";

// The processes whose environment has the mark `mark`.
function marked(mark) {
  const entry = Buffer.from(`${MARK}=${mark}\0`);
  const found = [];
  for (const name of fs.readdirSync("/proc")) {
    if (!/^\d+$/.test(name)) continue;
    try {
      const environ = fs.readFileSync(`/proc/${name}/environ`);
      if (environ.indexOf(entry) === 0 || environ.includes(Buffer.concat([Buffer.from([0]), entry]))) found.push(Number(name));
    } catch {
      // gone meanwhile, or not ours to read
    }
  }
  return found;
}

// What may be left of a child process's tree `tree` (taken while it ran) and
// of its tree now: the child itself only while it has not exited.
function leftovers(child, tree) {
  const running = child.exitCode === null && child.signalCode === null;
  const now = running ? processTree(child.pid) : [];
  return [...new Set([...tree, ...now])].filter((pid) => running || pid !== child.pid);
}

// User + system CPU seconds of one process and the words of its command line,
// or null when it is gone.
function processCpu(pid) {
  try {
    const stat = fs.readFileSync(`/proc/${pid}/stat`, "utf8");
    const fields = stat.slice(stat.lastIndexOf(")") + 2).split(" ");
    const words = fs.readFileSync(`/proc/${pid}/cmdline`, "utf8").split(/[\0\s]+/).filter(Boolean);
    // utime and stime are fields 14 and 15 of the stat line, 12 and 13 after the name.
    return { seconds: (Number(fields[11]) + Number(fields[12])) / CLOCK_TICKS, words };
  } catch {
    return null;
  }
}

// CPU seconds by kind of process under `root`, as `kindOf(words)` names them.
function cpuByKind(root, kindOf) {
  const byKind = {};
  for (const pid of processTree(root)) {
    const cpu = processCpu(pid);
    if (!cpu) continue;
    const kind = kindOf(cpu.words);
    byKind[kind] = (byKind[kind] || 0) + cpu.seconds;
  }
  return byKind;
}

// The kinds of each engine's processes, from the words of their command lines
// (chromium rewrites its processes' command lines into one string), and the
// kinds that draw the page.
const PROCESS_KINDS = {
  chromium: {
    kindOf: (words) => {
      const type = words.find((w) => w.startsWith("--type="));
      return type ? type.slice("--type=".length) : "browser";
    },
    counted: ["renderer", "gpu-process"],
  },
  firefox: {
    // Children are "firefox-esr -contentproc ... TYPE"; a tab's says -isForBrowser.
    kindOf: (words) => {
      if (!words.includes("-contentproc")) return "parent";
      return words.includes("-isForBrowser") ? "tab" : words[words.length - 1];
    },
    // Where Firefox runs no GPU process (as on Linux with a software
    // renderer), WebGL and compositing run in the parent process: it is counted.
    counted: ["tab", "gpu", "parent"],
  },
  webkit: {
    kindOf: (words) => {
      const name = (words[0] || "").split("/").pop();
      return { WebKitWebProcess: "web", WebKitGPUProcess: "gpu", WebKitNetworkProcess: "network" }[name] || name;
    },
    counted: ["web", "gpu"],
  },
};

// What the pages of every engine share: the canvas, the message line and
// screenshots of the canvas.
class BasePage {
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

  // A screenshot of the canvas at `box`, or of `part` of it ({x, y, width,
  // height} in canvas pixels), decoded.
  async capture(box, part) {
    const clip = part || { x: 0, y: 0, width: box.width, height: box.height };
    return this.screenshot({ x: box.x + clip.x, y: box.y + clip.y, width: clip.width, height: clip.height });
  }

  // A key event made in the page, where the driver cannot send one of a
  // place and a letter of its choosing.
  keyAt(type, { code, key, keyCode }) {
    return this.evaluate(`(() => {
      const event = new KeyboardEvent(${JSON.stringify(type)}, { code: ${JSON.stringify(code)}, key: ${JSON.stringify(key)},
        keyCode: ${Number(keyCode)}, bubbles: true, cancelable: true });
      // An engine that takes no keyCode in the event's init.
      if (event.keyCode !== ${Number(keyCode)}) Object.defineProperty(event, "keyCode", { value: ${Number(keyCode)}, configurable: true });
      (document.activeElement || document.body).dispatchEvent(event);
      return true;
    })()`);
  }

  get trustedKeys() {
    return false;
  }

  // The bytes that the page's document and its resources took on the wire.
  async transferredBytes() {
    return this.evaluate(`performance.getEntriesByType("navigation").concat(performance.getEntriesByType("resource"))
      .reduce((sum, e) => sum + e.transferSize, 0)`);
  }
}

// Chromium's fingers: touch events sent over the DevTools protocol as they are
// listed. A touchEnd lifts exactly the points it lists, each in a touchend of
// its own (so do a touchStart of several and a pinch); a touchMove with fewer
// points than are down delays the lift of the others.
class ChromiumTouch {
  constructor(page) {
    this.page = page;
    this.noCancel = null;
  }

  async send(type, points) {
    const cdp = await this.page.cdp();
    await cdp.send("Input.dispatchTouchEvent", { type, touchPoints: points.map(({ id, x, y }) => ({ x, y, id: id || 0 })) });
  }

  down(points) {
    return this.send("touchStart", points);
  }

  move(points) {
    return this.send("touchMove", points);
  }

  up(points) {
    return this.send("touchEnd", points);
  }

  cancel() {
    return this.send("touchCancel", []);
  }
}

// Fingers as WebDriver pointer actions (BiDi's and classic WebDriver's are
// alike) of pointerType "touch", one input source a finger, each kind of event
// a call of its own so that a finger stays down between them. A driver's
// perform(sources) sends them.
class ActionFingers {
  send(points, action) {
    return this.perform(
      points.map((p) => ({
        type: "pointer",
        id: `finger${p.id || 0}`,
        parameters: { pointerType: "touch" },
        actions: action(p),
      })),
    );
  }

  down(points) {
    return this.send(points, ({ x, y }) => [
      { type: "pointerMove", x: Math.round(x), y: Math.round(y), origin: "viewport" },
      { type: "pointerDown", button: 0 },
    ]);
  }

  move(points) {
    return this.send(points, ({ x, y }) => [{ type: "pointerMove", x: Math.round(x), y: Math.round(y), origin: "viewport" }]);
  }

  up(points) {
    return this.send(points, () => [{ type: "pointerUp", button: 0 }]);
  }
}

// Firefox's fingers: WebDriver BiDi's input.performActions. The fingers of one
// up() lift in one action tick, which Firefox sends as touchends that list them all (puppeteer's
// touchscreen lifts one finger a call). BiDi refuses a "pointerCancel" action,
// so there is no cancel.
class FirefoxTouch extends ActionFingers {
  constructor(page) {
    super();
    this.page = page;
    this.cancel = null;
    this.noCancel = "Firefox's WebDriver BiDi refuses a pointerCancel action";
  }

  // puppeteer 24 keeps the BiDi browsing context of a frame, whose performActions
  // its own touchscreen calls, as the frame's browsingContext.
  perform(sources) {
    return this.page.page.mainFrame().browsingContext.performActions(sources);
  }
}

// A puppeteer page of chromium or firefox.
class PuppeteerPage extends BasePage {
  constructor(page, engine) {
    super();
    this.page = page;
    this.engine = engine;
    this.errors = []; // uncaught exceptions and console errors
    this.console = [];
    this.session = null;
    this.touch = engine === "chromium" ? new ChromiumTouch(this) : new FirefoxTouch(this);
    page.on("pageerror", (error) => this.errors.push(String(error && error.message ? error.message : error)));
    page.on("console", (message) => {
      this.console.push(message.text());
      // A browser fetches the tab's icon (the page's icon-192, under its
      // hashed name, or a favicon.ico where a page names none) on its own,
      // after the page has settled, even from a server that a case has
      // stopped since.
      const from = (message.location() && message.location().url) || "";
      if (message.type() === "error" && !/\/(favicon\.ico|icon-192(\.[0-9a-f]+)?\.png)$/.test(from)) this.errors.push(message.text());
    });
  }

  async start() {
    // Firefox's first tab keeps its own size whatever the launch asked for.
    await step(STEP_TIMEOUT_MS, `${this.engine}: setting the page's viewport`, this.setViewport(VIEWPORT));
    // No cache: every load fetches the files anew, as a first visit does.
    await within(STEP_TIMEOUT_MS, `${this.engine}: switching the page's cache off`, this.page.setCacheEnabled(false).catch(() => {}));
  }

  // puppeteer's viewport. Over WebDriver BiDi puppeteer sends a screen
  // orientation with every viewport, which Firefox ESR 140 does not know (it
  // answers "unknown command"): there the size and scale go alone, by BiDi's
  // browsingContext.setViewport, which it knows. Such a Firefox has no touch
  // emulation either (puppeteer passes over its refusal), so that is all.
  async setViewport(viewport) {
    try {
      await this.page.setViewport(viewport);
    } catch (error) {
      if (this.engine !== "firefox" || !/unknown command emulation\.setScreenOrientationOverride/.test(error.message)) throw error;
      await this.page.mainFrame().browsingContext.setViewport({
        viewport: { width: viewport.width, height: viewport.height },
        devicePixelRatio: viewport.deviceScaleFactor || null,
      });
    }
  }

  // Chromium's DevTools session of the page, for what puppeteer does not offer.
  async cdp() {
    if (!this.session) this.session = await this.page.createCDPSession();
    return this.session;
  }

  async phone(phone) {
    if (this.engine === "firefox") {
      const viewport = phone
        ? { width: phone.width, height: phone.height, deviceScaleFactor: phone.scale, isMobile: true, hasTouch: true }
        : VIEWPORT;
      await step(STEP_TIMEOUT_MS, `${this.engine}: setting the page's viewport`, this.setViewport(viewport));
      return;
    }
    // The DevTools session of puppeteer's own viewport would outrank this
    // one's, so puppeteer lets go of it while a phone is shown.
    const cdp = await this.cdp();
    if (!phone) {
      await cdp.send("Emulation.clearDeviceMetricsOverride");
      await cdp.send("Emulation.setTouchEmulationEnabled", { enabled: false });
      await this.page.setViewport(VIEWPORT);
      return;
    }
    const touch = phone.touch !== false;
    await this.page.setViewport(null);
    await cdp.send("Emulation.setDeviceMetricsOverride", {
      width: phone.width,
      height: phone.height,
      deviceScaleFactor: phone.scale,
      mobile: touch,
      screenOrientation: { type: phone.type, angle: phone.angle },
    });
    await cdp.send("Emulation.setTouchEmulationEnabled", touch ? { enabled: true, maxTouchPoints: 5 } : { enabled: false });
  }

  async goto(url) {
    this.errors = [];
    this.console = [];
    // Chromium may never tell puppeteer of the load of a navigation that the
    // host redirects into a service worker's scope (an address of the folder
    // without its slash, on a host with pretty URLs): the page has loaded, its
    // document complete, while goto waits on. So the new document is also
    // watched for: the old one carries a mark, a new one lacks it.
    const marked = await this.page.evaluate("window.vaskLeftByGoto = true").then(() => true, () => false);
    let watching = marked;
    const navigation = this.page.goto(url, { waitUntil: "load", timeout: STEP_TIMEOUT_MS });
    const documentLoaded = (async () => {
      while (watching) {
        await sleep(100);
        const loaded = await this.page
          .evaluate("!window.vaskLeftByGoto && document.readyState === 'complete'")
          .catch(() => false);
        if (loaded) return;
      }
      await navigation;
    })();
    try {
      await step(STEP_TIMEOUT_MS, `${this.engine}: loading ${url}`, marked ? Promise.race([navigation, documentLoaded]) : navigation);
    } catch (error) {
      // Where the document is, and whether it loaded, tells a page that did
      // not load from a driver that missed its load.
      const where = await within(CLOSE_TIMEOUT_MS, "", this.page.evaluate("location.href + ' ' + document.readyState")).catch(() => "no answer");
      error.message += ` (the page's document: ${where})`;
      throw error;
    } finally {
      watching = false;
      // goto's own end, which may come after the document's, is no one's to wait for.
      navigation.catch(() => {});
      documentLoaded.catch(() => {});
    }
  }

  evaluate(expression) {
    return this.page.evaluate(expression);
  }

  press(key) {
    return this.page.keyboard.down(key);
  }

  release(key) {
    return this.page.keyboard.up(key);
  }

  // Chromium's key events of a place and a letter, over the DevTools protocol.
  async keyAt(type, place) {
    if (this.engine !== "chromium") return super.keyAt(type, place);
    const cdp = await this.cdp();
    const { code, key, keyCode } = place;
    await cdp.send("Input.dispatchKeyEvent", {
      type: type === "keydown" ? "rawKeyDown" : "keyUp",
      code,
      key,
      windowsVirtualKeyCode: keyCode,
    });
    return true;
  }

  get trustedKeys() {
    return this.engine === "chromium";
  }

  click(x, y) {
    return this.page.mouse.click(x, y);
  }

  async mouseDown(x, y) {
    await this.page.mouse.move(x, y);
    await this.page.mouse.down();
  }

  async mouseUp(x, y) {
    await this.page.mouse.move(x, y);
    await this.page.mouse.up();
  }

  beforeLoad(source) {
    return this.page.evaluateOnNewDocument(source);
  }

  // A screenshot of `clip` ({ x, y, width, height }, CSS pixels) of the
  // viewport, decoded, in device pixels.
  async screenshot(clip) {
    if (this.engine === "chromium") {
      // Through the session that emulates the phone, if one is shown: another
      // session shoots its screen in CSS pixels. Not beyond the viewport, or
      // Chromium resizes the page to take it.
      const cdp = await this.cdp();
      const { data } = await cdp.send("Page.captureScreenshot", {
        format: "png",
        clip: { ...clip, scale: 1 },
        captureBeyondViewport: false,
      });
      return decodePng(Buffer.from(data, "base64"));
    }
    const bytes = await this.page.screenshot({ type: "png", clip });
    return decodePng(Buffer.from(bytes));
  }

  // Closes the tab; one that does not close in time is left to the browser's close.
  close() {
    return within(CLOSE_TIMEOUT_MS, `${this.engine}: closing a tab`, this.page.close()).catch(() => {});
  }

  // Lets the page use the browser's HTTP cache again (start() turned it off),
  // as a player's browser does.
  useHttpCache() {
    return this.page.setCacheEnabled(true);
  }

  // The document of the page's frame whose address starts with `url`, as a
  // page of its own, for a frame that fills the window from its top left
  // corner: the screenshots are the page's.
  frame(url) {
    return new FramePage(this, url);
  }
}

// A frame of a puppeteer page (PuppeteerPage.frame).
class FramePage extends BasePage {
  constructor(outer, url) {
    super();
    this.outer = outer;
    this.url = url;
  }

  get errors() {
    return this.outer.errors;
  }

  evaluate(expression) {
    const frame = this.outer.page.frames().find((f) => f.url().startsWith(this.url));
    if (!frame) return Promise.reject(new Error(`the page has no frame at ${this.url}`));
    return frame.evaluate(expression);
  }

  // The browser sends the page's keys to the frame that holds the focus.
  press(key) {
    return this.outer.press(key);
  }

  release(key) {
    return this.outer.release(key);
  }

  screenshot(clip) {
    return this.outer.screenshot(clip);
  }
}

class PuppeteerBrowser {
  static async launch(engine, { webgl = true } = {}) {
    const mark = newMark();
    const options = {
      defaultViewport: VIEWPORT,
      timeout: LAUNCH_TIMEOUT_MS,
      protocolTimeout: LAUNCH_TIMEOUT_MS,
      handleSIGINT: false,
      handleSIGTERM: false,
      handleSIGHUP: false,
    };
    if (engine === "chromium") {
      Object.assign(options, {
        browser: "chrome",
        executablePath: CHROMIUM,
        headless: true,
        pipe: true,
        args: [
          // SwiftShader draws WebGL; there is no GPU to look for.
          "--disable-gpu",
          "--enable-unsafe-swiftshader",
          "--disable-quic",
          "--mute-audio",
          `--window-size=${VIEWPORT.width},${VIEWPORT.height}`,
          // Chromium's sandbox refuses to run as root.
          ...(process.getuid && process.getuid() === 0 ? ["--no-sandbox"] : []),
          ...(webgl ? [] : ["--disable-webgl"]),
        ],
        // Headless chromium needs no display, and is kept off any there is.
        env: {
          ...Object.fromEntries(Object.entries(process.env).filter(([k]) => k !== "DISPLAY" && k !== "XAUTHORITY")),
          [MARK]: mark,
        },
      });
    } else {
      if (!process.env.DISPLAY) throw new Error("Firefox draws WebGL only on an X display, and DISPLAY is not set");
      Object.assign(options, {
        browser: "firefox",
        executablePath: FIREFOX,
        headless: false,
        args: [`--width=${VIEWPORT.width}`, `--height=${VIEWPORT.height}`],
        env: { ...process.env, [MARK]: mark },
        extraPrefsFirefox: {
          "webgl.disabled": !webgl,
          "media.volume_scale": "0.0",
          "browser.shell.checkDefaultBrowser": false,
        },
      });
    }
    // A start that fails or does not answer leaves no process behind: puppeteer
    // is told to give up, and every process with the browser's mark is killed.
    const abort = new AbortController();
    options.signal = abort.signal;
    const launching = puppeteer.launch(options);
    try {
      return new PuppeteerBrowser(engine, await step(LAUNCH_TIMEOUT_MS, `${engine}: starting the browser`, launching), mark);
    } catch (error) {
      abort.abort();
      launching.then((late) => late.close().catch(() => {}), () => {});
      killAll(marked(mark));
      throw error;
    }
  }

  constructor(engine, browser, mark) {
    this.engine = engine;
    this.browser = browser;
    this.mark = mark;
    this.firstTab = true;
  }

  // "Chrome/156.0..." or "firefox/153.9.0esr".
  version() {
    return step(STEP_TIMEOUT_MS, `${this.engine}: asking the browser's version`, this.browser.version());
  }

  // A tab: the one the browser opened first, then new ones.
  async newPage() {
    let page = null;
    if (this.firstTab) {
      this.firstTab = false;
      page = (await step(STEP_TIMEOUT_MS, `${this.engine}: finding the first tab`, this.browser.pages()))[0] || null;
    }
    if (!page) page = await step(STEP_TIMEOUT_MS, `${this.engine}: opening a new tab`, this.browser.newPage());
    const wrapped = new PuppeteerPage(page, this.engine);
    await wrapped.start();
    return wrapped;
  }

  pid() {
    return this.browser.process().pid;
  }

  // Closes the browser, or kills its processes where it does not close in time.
  async close() {
    const child = this.browser.process();
    const tree = child && child.pid ? processTree(child.pid) : [];
    await within(CLOSE_TIMEOUT_MS, `${this.engine}: closing the browser`, this.browser.close()).catch(() => {});
    // puppeteer starts the browser in a process group of its own.
    if (child && child.pid) killAll([-child.pid, ...leftovers(child, tree)]);
    killAll(marked(this.mark));
  }
}

// A free TCP port on 127.0.0.1.
function freePort() {
  return new Promise((resolve, reject) => {
    const probe = net.createServer();
    probe.once("error", reject);
    probe.listen(0, "127.0.0.1", () => {
      const { port } = probe.address();
      probe.close(() => resolve(port));
    });
  });
}

// One classic WebDriver session of WebKitWebDriver.
class WebKitBrowser {
  static async launch({ webgl = true } = {}) {
    if (!process.env.DISPLAY) {
      throw new Error("WebKitGTK draws WebGL only on an X display, and DISPLAY is not set");
    }
    const port = await freePort();
    const mark = newMark();
    const child = spawn(WEBKIT_DRIVER, [`--port=${port}`, "--host=127.0.0.1"], {
      stdio: ["ignore", "pipe", "pipe"],
      // With DMA-BUF buffers the page runs at half speed on a software renderer.
      env: { ...process.env, WEBKIT_DISABLE_DMABUF_RENDERER: "1", [MARK]: mark },
    });
    const browser = new WebKitBrowser(child, `http://127.0.0.1:${port}`, mark);
    try {
      await browser.waitForDriver();
      await browser.startSession(webgl);
    } catch (error) {
      await browser.close();
      throw error;
    }
    return browser;
  }

  constructor(child, base, mark) {
    this.engine = "webkit";
    this.mark = mark;
    this.child = child;
    this.base = base;
    this.log = "";
    this.session = null;
    this.pageOpened = false;
    const keep = (chunk) => {
      this.log = (this.log + chunk.toString()).slice(-20000);
    };
    child.stdout.on("data", keep);
    child.stderr.on("data", keep);
    this.exited = new Promise((resolve) => child.once("exit", resolve));
    child.once("error", (error) => {
      this.log += `could not start ${WEBKIT_DRIVER}: ${error.message}`;
    });
  }

  // One WebDriver command; resolves to its value, throws its error.
  async call(method, path, body, timeoutMs = WEBKIT_CALL_TIMEOUT_MS) {
    const url = this.session ? `${this.base}/session/${this.session}${path}` : `${this.base}${path}`;
    let response;
    try {
      response = await fetch(url, {
        method,
        headers: body === undefined ? {} : { "Content-Type": "application/json; charset=utf-8" },
        body: body === undefined ? undefined : JSON.stringify(body),
        signal: AbortSignal.timeout(timeoutMs),
      });
    } catch (error) {
      if (error.name === "TimeoutError") {
        throw new Error(`webkit: WebKitWebDriver's ${method} ${path || "/"} did not answer within ${timeoutMs / 1000} s`);
      }
      throw new Error(`webkit: WebKitWebDriver's ${method} ${path || "/"}: ${error.message}; its log:\n${this.log}`);
    }
    const answer = await response.json().catch(() => ({}));
    const value = answer.value;
    if (!response.ok || (value && value.error)) {
      throw new Error(`webkit: WebKitWebDriver's ${method} ${path || "/"}: ${(value && (value.message || value.error)) || response.status}`);
    }
    return value;
  }

  async waitForDriver() {
    const deadline = Date.now() + WEBKIT_DRIVER_TIMEOUT_MS;
    for (;;) {
      const ready = await this.call("GET", "/status", undefined, 1000).then(
        (v) => v && v.ready,
        () => false,
      );
      if (ready) return;
      if (this.child.exitCode !== null || Date.now() > deadline) {
        const why = this.child.exitCode !== null ? `did not start (exit status ${this.child.exitCode})` : `did not answer within ${WEBKIT_DRIVER_TIMEOUT_MS / 1000} s`;
        throw new Error(`webkit: starting WebKitWebDriver ${why}; its log:\n${this.log}`);
      }
      await sleep(50);
    }
  }

  async startSession(webgl) {
    // These arguments replace the driver's own, so --automation is among them:
    // without it MiniBrowser never answers the driver.
    const args = ["--automation", ...(webgl ? [] : ["--enable-webgl=false"])];
    let value;
    try {
      value = await this.call(
        "POST",
        "/session",
        { capabilities: { alwaysMatch: { "webkitgtk:browserOptions": { args } } } },
        WEBKIT_SESSION_TIMEOUT_MS,
      );
    } catch (error) {
      throw new Error(
        `webkit: starting MiniBrowser did not answer within ${WEBKIT_SESSION_TIMEOUT_MS / 1000} s (it hangs so when it ` +
          `cannot reach the X display DISPLAY=${process.env.DISPLAY}): ${error.message}`,
      );
    }
    this.session = value.sessionId;
    this.capabilities = value.capabilities || {};
    // The window opens at 1024 x 730.
    await this.call("POST", "/window/rect", { width: VIEWPORT.width, height: VIEWPORT.height }, STEP_TIMEOUT_MS);
  }

  async version() {
    return `WebKitGTK/${this.capabilities.browserVersion || "unknown"}`;
  }

  // The session's one window. Screenshots of a second window hang in
  // WebKitWebDriver, so a browser has one page; launch another for more.
  async newPage() {
    if (this.pageOpened) throw new Error("a WebKit browser here has one page; launch another browser for more");
    this.pageOpened = true;
    return new WebKitPage(this);
  }

  pid() {
    return this.child.pid;
  }

  // Ends the session and the driver; MiniBrowser and the driver are killed
  // where they do not end in time.
  async close() {
    const tree = this.child.pid ? processTree(this.child.pid) : [];
    if (this.session) {
      await this.call("DELETE", "", undefined, CLOSE_TIMEOUT_MS).catch(() => {});
      this.session = null;
    }
    if (this.child.exitCode === null && this.child.signalCode === null) {
      this.child.kill("SIGTERM");
      await within(CLOSE_TIMEOUT_MS / 2, "webkit: stopping WebKitWebDriver", this.exited).catch(() => {});
    }
    if (this.child.pid) killAll(leftovers(this.child, tree));
    killAll(marked(this.mark));
    // Its output pipes go with it; node waits for nothing more of it.
    this.child.stdout.destroy();
    this.child.stderr.destroy();
  }
}

// WebKit's fingers: classic W3C WebDriver's actions.
class WebKitTouch extends ActionFingers {
  constructor(page) {
    super();
    this.page = page;
    this.cancel = null;
    this.noCancel = "WebKitWebDriver 2.50.6 takes a pointerCancel action but sends a mousedown for it";
  }

  perform(sources) {
    return this.page.call("POST", "/actions", { actions: sources });
  }
}

// Classic WebDriver names a key that types no character by a code point of its
// own; puppeteer takes the key's name.
const WEBDRIVER_KEYS = { ArrowLeft: "\uE012", ArrowUp: "\uE013", ArrowRight: "\uE014", ArrowDown: "\uE015" };

class WebKitPage extends BasePage {
  constructor(browser) {
    super();
    this.browser = browser;
    this.errors = null; // classic WebDriver tells nothing of the console
    this.console = null;
    this.touch = new WebKitTouch(this);
    this.phone = null; // WebKitGTK emulates no phone
    this.beforeLoad = null; // classic WebDriver runs no script before a page's own
  }

  call(method, path, body) {
    return this.browser.call(method, path, body);
  }

  // Navigates and waits for the load event.
  goto(url) {
    return this.call("POST", "/url", { url });
  }

  evaluate(expression) {
    return this.call("POST", "/execute/sync", { script: `return (${expression});`, args: [] });
  }

  // One action at a time: a keyDown and its keyUp sent in one call reach the
  // page within the same frame.
  key(type, key) {
    const value = WEBDRIVER_KEYS[key] || key;
    return this.call("POST", "/actions", { actions: [{ type: "key", id: "keyboard", actions: [{ type, value }] }] });
  }

  press(key) {
    return this.key("keyDown", key);
  }

  release(key) {
    return this.key("keyUp", key);
  }

  mouse(x, y, ...buttons) {
    return this.call("POST", "/actions", {
      actions: [
        {
          type: "pointer",
          id: "mouse",
          parameters: { pointerType: "mouse" },
          actions: [
            { type: "pointerMove", x: Math.round(x), y: Math.round(y), origin: "viewport" },
            ...buttons.map((type) => ({ type, button: 0 })),
          ],
        },
      ],
    });
  }

  click(x, y) {
    return this.mouse(x, y, "pointerDown", "pointerUp");
  }

  mouseDown(x, y) {
    return this.mouse(x, y, "pointerDown");
  }

  mouseUp(x, y) {
    return this.mouse(x, y, "pointerUp");
  }

  // The viewport's screenshot, cut to `clip` (CSS pixels).
  async screenshot(clip) {
    const data = await this.call("GET", "/screenshot");
    return decodePng(Buffer.from(data, "base64"), clip);
  }

  // The document of the page's frame whose address starts with `url`, as
  // PuppeteerPage.frame gives one.
  frame(url) {
    return new WebKitFramePage(this, url);
  }

  // The window goes with the session, when the browser closes.
  async close() {}
}

// A frame of a WebKit page (WebKitPage.frame). Classic WebDriver runs a script
// in the frame that it is switched to, and WebKitGTK sends key actions to that
// frame's document too, not to the frame that holds the focus. Each script
// switches into the frame and back to the page, so that the page's own calls
// stay the page's; a key held down keeps the driver in the frame until its
// release, since switching back lets the key go.
class WebKitFramePage extends BasePage {
  constructor(outer, url) {
    super();
    this.outer = outer;
    this.url = url;
    this.errors = null;
    this.held = 0; // keys down, with the driver switched into the frame
  }

  // Switches the driver into the frame.
  async enter() {
    const frames = await this.outer.call("POST", "/elements", { using: "css selector", value: "iframe" });
    for (const element of frames) {
      await this.outer.call("POST", "/frame", { id: element });
      if ((await this.outer.evaluate("location.href")).startsWith(this.url)) return;
      await this.outer.call("POST", "/frame/parent", {});
    }
    throw new Error(`the page has no frame at ${this.url}`);
  }

  leave() {
    return this.outer.call("POST", "/frame/parent", {});
  }

  async evaluate(expression) {
    if (this.held > 0) return this.outer.evaluate(expression);
    await this.enter();
    try {
      return await this.outer.evaluate(expression);
    } finally {
      await this.leave();
    }
  }

  async press(key) {
    if (this.held === 0) await this.enter();
    this.held++;
    await this.outer.press(key);
  }

  async release(key) {
    await this.outer.release(key);
    this.held = Math.max(0, this.held - 1);
    if (this.held === 0) await this.leave();
  }

  screenshot(clip) {
    return this.outer.screenshot(clip);
  }
}

// A fresh browser of `engine` ("chromium", "firefox" or "webkit") with its own
// empty profile; `webgl: false` starts it with WebGL switched off.
async function launch(engine, options) {
  if (engine === "webkit") return WebKitBrowser.launch(options);
  if (engine === "chromium" || engine === "firefox") return PuppeteerBrowser.launch(engine, options);
  throw new Error(`no such browser engine: ${engine} (one of ${ENGINES.join(", ")})`);
}

// CPU seconds of a launched browser's processes by kind, and the sum over the
// kinds that draw the page.
function browserCpu(browser) {
  const { kindOf, counted } = PROCESS_KINDS[browser.engine];
  const byKind = cpuByKind(browser.pid(), kindOf);
  const drawing = counted.reduce((sum, kind) => sum + (byKind[kind] || 0), 0);
  return { byKind, drawing };
}

module.exports = { ENGINES, PROCESS_KINDS, launch, browserCpu, within };
