// The web build on a phone: the page fits the screen held either way, a finger
// steps the player as a held key does, the page itself never pans or zooms, and
// the full-screen button. Debian's headless chromium with a phone's screen and
// touch input emulated over the DevTools protocol, driven by puppeteer-core;
// the stepping also in Debian's Firefox ESR over WebDriver BiDi, which draws
// WebGL only with an X display (VASK_FIREFOX_DISPLAY, VASK_FIREFOX_XAUTHORITY).
//
// node --test touch_test.js, with VASK_WEB_DIR (the built page) set;
// scripts/web-test does that.
"use strict";

const assert = require("node:assert/strict");
const fs = require("fs");
const path = require("path");
const { after, afterEach, before, describe, it } = require("node:test");
const { PNG } = require("pngjs");
const puppeteer = require("puppeteer-core");

const { serve, urlOf } = require("./fixture_server");
const screen = require("./screen");

const WEB_DIR = process.env.VASK_WEB_DIR;
const FAILURE_DIR = process.env.VASK_WEB_FAILURE_DIR || path.join(require("os").tmpdir(), "vask-web-failures");
const CHROMIUM = process.env.VASK_CHROMIUM || "/usr/bin/chromium";
const FIREFOX = process.env.VASK_FIREFOX || "/usr/bin/firefox-esr";
const FIREFOX_DISPLAY = process.env.VASK_FIREFOX_DISPLAY || process.env.DISPLAY || "";
const FIREFOX_XAUTHORITY = process.env.VASK_FIREFOX_XAUTHORITY || process.env.XAUTHORITY || "";

const CANVAS_WIDTH = 1280; // canvas pixels
const CANVAS_HEIGHT = 720; // canvas pixels
const START_TIMEOUT_MS = 20000;
const FRAME_TIMEOUT_MS = 5000;
const TEST_TIMEOUT_MS = 300000;

// A phone held upright and on its side: CSS pixels, 3 device pixels to one.
const PORTRAIT = { name: "portrait", width: 390, height: 844, angle: 0, type: "portraitPrimary" };
const LANDSCAPE = { name: "landscape", width: 844, height: 390, angle: 90, type: "landscapePrimary" };
const DEVICE_SCALE = 3;

// Canvas pixels: the player's centre, points right of and above it, and one
// inside the player's 32 x 32 cell (624 to 655, 344 to 375) but off its centre.
const CENTRE = { x: 640, y: 360 };
const RIGHT = { x: 1000, y: 380 };
const ABOVE = { x: 660, y: 100 };
const IN_CELL = { x: 652, y: 348 };

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

let server;
let browser;
let page;
let cdp;
let gameUrl;
// The page that the stepping cases drive: chromium's, with its DevTools session,
// or Firefox's, whose touches go through puppeteer's touchscreen (one finger).
let driven = null; // { page, cdp, touches }
const fingers = new Map(); // the points down, by id, in CSS pixels

// The flags of the project's other browser tests: SwiftShader draws WebGL, and
// chromium keeps away from its own services.
function chromiumArgs() {
  const args = [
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
  ];
  // Chromium's sandbox refuses to run as root.
  if (process.getuid && process.getuid() === 0) args.push("--no-sandbox");
  return args;
}

// Keeps a screenshot as a PNG, for looking at a failure.
function keep(shot, name) {
  fs.mkdirSync(FAILURE_DIR, { recursive: true });
  const png = new PNG({ width: shot.width, height: shot.height });
  for (let i = 0, j = 0; j < shot.pixels.length; i += 4, j += 3) {
    png.data[i] = shot.pixels[j];
    png.data[i + 1] = shot.pixels[j + 1];
    png.data[i + 2] = shot.pixels[j + 2];
    png.data[i + 3] = 255;
  }
  const file = path.join(FAILURE_DIR, `touch-${name}.png`);
  fs.writeFileSync(file, PNG.sync.write(png));
  return file;
}

function decode(base64) {
  const png = PNG.sync.read(Buffer.from(base64, "base64"));
  const pixels = Buffer.alloc(png.width * png.height * 3);
  for (let i = 0, j = 0; i < png.data.length; i += 4, j += 3) {
    pixels[j] = png.data[i];
    pixels[j + 1] = png.data[i + 1];
    pixels[j + 2] = png.data[i + 2];
  }
  return { width: png.width, height: png.height, pixels };
}

// The emulated phone, or with `null` the desktop page of the other tests.
async function holdPhone(phone) {
  if (!phone) {
    await cdp.send("Emulation.clearDeviceMetricsOverride");
    await cdp.send("Emulation.setTouchEmulationEnabled", { enabled: false });
    return;
  }
  await cdp.send("Emulation.setDeviceMetricsOverride", {
    width: phone.width,
    height: phone.height,
    deviceScaleFactor: DEVICE_SCALE,
    mobile: true,
    screenOrientation: { type: phone.type, angle: phone.angle },
  });
  await cdp.send("Emulation.setTouchEmulationEnabled", { enabled: true, maxTouchPoints: 5 });
}

// The canvas's box on the page (CSS pixels), or null while it is hidden.
function canvasBox() {
  return driven.page.evaluate(() => {
    const canvas = document.getElementById("canvas");
    if (!canvas || canvas.hidden) return null;
    const r = canvas.getBoundingClientRect();
    return { x: r.left, y: r.top, width: r.width, height: r.height, pixelWidth: canvas.width, pixelHeight: canvas.height };
  });
}

// The canvas as drawn, in canvas pixels: the screenshot holds it at the page's
// scale in device pixels, and each canvas pixel is read at its centre. Exact
// where the page scales the canvas up, as it does in landscape.
async function capture() {
  const box = await canvasBox();
  if (!box) return null;
  const clip = { x: box.x, y: box.y, width: box.width, height: box.height };
  const data = driven.cdp
    ? (await driven.cdp.send("Page.captureScreenshot", { format: "png", clip: { ...clip, scale: 1 } })).data
    : await driven.page.screenshot({ clip, encoding: "base64" });
  const device = decode(data);
  const pixels = Buffer.alloc(CANVAS_WIDTH * CANVAS_HEIGHT * 3);
  for (let y = 0; y < CANVAS_HEIGHT; y++) {
    const dy = Math.min(device.height - 1, Math.floor(((y + 0.5) * device.height) / CANVAS_HEIGHT));
    for (let x = 0; x < CANVAS_WIDTH; x++) {
      const dx = Math.min(device.width - 1, Math.floor(((x + 0.5) * device.width) / CANVAS_WIDTH));
      device.pixels.copy(pixels, (y * CANVAS_WIDTH + x) * 3, (dy * device.width + dx) * 3, (dy * device.width + dx) * 3 + 3);
    }
  }
  return { width: CANVAS_WIDTH, height: CANVAS_HEIGHT, pixels };
}

// Polls the canvas until `condition` holds for a frame, or the time is up.
async function waitForFrame(condition, timeoutMs = FRAME_TIMEOUT_MS) {
  const deadline = Date.now() + timeoutMs;
  let shot = null;
  for (;;) {
    shot = await capture();
    if (shot && condition(shot)) return { shot, ok: true };
    if (Date.now() >= deadline) return { shot, ok: false };
    await sleep(20);
  }
}

// The frame a little after a finger lifted: a step of the frame that read the
// finger still down may come, none after it.
async function frameAfterLift() {
  await sleep(250);
  const { shot } = await waitForFrame(() => true);
  return shot;
}

async function startGame() {
  await driven.page.goto(gameUrl);
  const { shot, ok } = await waitForFrame(
    (s) => screen.showsPlayerCentred(s) && screen.showsFpsCounter(s),
    START_TIMEOUT_MS,
  );
  assert.ok(ok, `no first frame: ${shot ? keep(shot, "start") : "no canvas"}`);
  return shot;
}

// A fresh game whose first frame shows every cell of `cells` ([dx, dy] from
// the player's) free of trees.
async function startGameWithFreeCells(cells) {
  const ATTEMPTS = 40;
  for (let attempt = 0; attempt < ATTEMPTS; attempt++) {
    const shot = await startGame();
    const map = screen.treeMap(shot);
    if (cells.every(([dx, dy]) => map.at(dx, dy) === 0)) return shot;
  }
  assert.fail(`no layout with ${cells.length} cells free came up in ${ATTEMPTS} loads`);
}

const row = (from, to) => Array.from({ length: to - from + 1 }, (_, i) => [from + i, 0]);

// One finger event at canvas pixels: `points` are { x, y, id }, sent in the CSS
// pixels of the page's layout. A touchEnd lifts the points it lists; a touchCancel lists none and cancels them all.
async function touch(type, points) {
  const box = await canvasBox();
  const touchPoints = points.map((p) => ({
    x: box.x + (p.x * box.width) / CANVAS_WIDTH,
    y: box.y + (p.y * box.height) / CANVAS_HEIGHT,
    id: p.id || 0,
  }));
  if (driven.cdp) {
    await driven.cdp.send("Input.dispatchTouchEvent", { type, touchPoints });
  } else {
    const [p] = touchPoints;
    assert.ok(touchPoints.length <= 1 && type !== "touchCancel", `${type} of ${touchPoints.length} points in Firefox`);
    if (type === "touchStart") await driven.page.touchscreen.touchStart(p.x, p.y);
    if (type === "touchMove") await driven.page.touchscreen.touchMove(p.x, p.y);
    if (type === "touchEnd") await driven.page.touchscreen.touchEnd();
  }
  if (type === "touchStart") touchPoints.forEach((p) => fingers.set(p.id, p));
  if (type === "touchEnd") touchPoints.forEach((p) => fingers.delete(p.id));
  if (type === "touchCancel") fingers.clear();
}

// Lifts the fingers that a failed case left down, so that they do not walk the next one.
async function liftFingers() {
  if (fingers.size === 0) return;
  const touchPoints = [...fingers.values()];
  fingers.clear();
  if (driven.cdp) await driven.cdp.send("Input.dispatchTouchEvent", { type: "touchEnd", touchPoints });
  else await driven.page.touchscreen.touchEnd().catch(() => {});
}

// Watches for `ms` that the world stays where `map` shows it; returns the last frame.
async function expectStill(map, ms, name) {
  const deadline = Date.now() + ms;
  let shot;
  do {
    ({ shot } = await waitForFrame(() => true));
    assert.equal(screen.playerShift(map, screen.treeMap(shot), 1, 0, 0), 0, `the player moved: ${keep(shot, name)}`);
  } while (Date.now() < deadline);
  return shot;
}

// The cells (right, up) by which the player went right and then up between two
// maps: the one pair under which every cell seen in both agrees, with a tree
// among them; null when none or several fit.
function rightThenUp(before, after, mostRight, mostUp) {
  let found = null;
  for (let right = 0; right <= mostRight; right++) {
    for (let up = 0; up <= mostUp; up++) {
      let fits = true;
      let trees = 0;
      for (let dy = after.minDy; dy <= after.maxDy && fits; dy++) {
        for (let dx = after.minDx; dx <= after.maxDx && fits; dx++) {
          const now = after.at(dx, dy);
          const then = before.at(dx + right, dy - up);
          if (now < 0 || then < 0) continue;
          fits = now === then;
          trees += now;
        }
      }
      if (!fits || trees === 0) continue;
      if (found) return null;
      found = { right, up };
    }
  }
  return found;
}

before(async () => {
  assert.ok(WEB_DIR, "VASK_WEB_DIR must name the built page");
  server = await serve({ "/": WEB_DIR });
  gameUrl = urlOf(server);
  browser = await puppeteer.launch({
    executablePath: CHROMIUM,
    headless: true,
    pipe: true,
    // The window of the other browser tests, which holds the canvas at 1280 x 720.
    defaultViewport: null,
    args: chromiumArgs().concat(["--window-size=1400,900"]),
  });
  page = await browser.newPage();
  cdp = await page.createCDPSession();
  driven = { page, cdp };
});

after(async () => {
  if (browser) await browser.close();
  if (server) server.close();
});

describe("the page on a phone", { timeout: TEST_TIMEOUT_MS }, () => {
  afterEach(liftFingers);
  for (const phone of [PORTRAIT, LANDSCAPE]) {
    it(`shows the whole frame, counter and status line included, unzoomed in ${phone.name}`, async () => {
      await holdPhone(phone);
      await startGame();
      const view = await page.evaluate(() => ({
        width: innerWidth,
        height: innerHeight,
        scale: visualViewport.scale,
        scrollX,
        scrollY,
      }));
      assert.deepEqual(view, { width: phone.width, height: phone.height, scale: 1, scrollX: 0, scrollY: 0 });
      const box = await canvasBox();
      assert.deepEqual([box.pixelWidth, box.pixelHeight], [CANVAS_WIDTH, CANVAS_HEIGHT]);
      // The largest 16:9 box that fits, centred.
      const width = Math.min(phone.width, (phone.height * 16) / 9);
      const near = (a, b) => Math.abs(a - b) <= 0.5;
      assert.ok(near(box.width, width) && near(box.height, (width * 9) / 16), `the canvas is ${box.width} x ${box.height}`);
      assert.ok(near(box.x, (phone.width - box.width) / 2) && near(box.y, (phone.height - box.height) / 2), `at ${box.x}, ${box.y}`);

      // The viewport as the phone shows it: the counter and the status line are in it.
      const { data } = await cdp.send("Page.captureScreenshot", { format: "png" });
      const shot = decode(data);
      const scale = (box.width * DEVICE_SCALE) / CANVAS_WIDTH; // device pixels per canvas pixel
      const band = (top, bottom) => ({
        left: Math.floor(box.x * DEVICE_SCALE),
        top: Math.floor((box.y + (top * box.height) / CANVAS_HEIGHT) * DEVICE_SCALE),
        right: Math.ceil((box.x * DEVICE_SCALE) + screen.TEXT_RIGHT * scale),
        bottom: Math.ceil((box.y + (bottom * box.height) / CANVAS_HEIGHT) * DEVICE_SCALE),
      });
      const counter = band(5, screen.STATUS_TOP);
      const status = band(screen.STATUS_TOP, screen.TEXT_BOTTOM);
      assert.ok(counter.top >= 0 && status.bottom <= shot.height, `the text lies outside the viewport: ${keep(shot, phone.name)}`);
      const counterColours = [[0, 158, 47], [255, 161, 0], [230, 41, 55]];
      const inCounter = (c) => counterColours.some((f) => screen.same(c, f));
      assert.ok(screen.anyPixel(shot, counter, inCounter), `no counter: ${keep(shot, phone.name)}`);
      assert.ok(screen.anyPixel(shot, status, (c) => screen.same(c, screen.STATUS_RED)), `no status line: ${keep(shot, phone.name)}`);
    });
  }

  it("keeps the cells sharp where it scales the canvas up", async () => {
    await holdPhone(LANDSCAPE);
    await page.goto(gameUrl);
    await page.waitForFunction(() => !document.getElementById("canvas").hidden, { timeout: START_TIMEOUT_MS });
    // The player's cell on the page, in device pixels: scaled without
    // smoothing it holds only the few colours of the figure's own pixels,
    // smoothed many blends of them. The game's exact colours are not looked
    // for, since smoothing changes them.
    const box = await canvasBox();
    const scale = (box.width * DEVICE_SCALE) / CANVAS_WIDTH;
    const cell = screen.cellBox({ width: CANVAS_WIDTH, height: CANVAS_HEIGHT }, 0, 0);
    const left = Math.ceil(box.x * DEVICE_SCALE + cell.left * scale);
    const right = Math.floor(box.x * DEVICE_SCALE + cell.right * scale);
    const top = Math.ceil(box.y * DEVICE_SCALE + cell.top * scale);
    const bottom = Math.floor(box.y * DEVICE_SCALE + cell.bottom * scale);
    const deadline = Date.now() + START_TIMEOUT_MS;
    let shot;
    let colours;
    for (;;) {
      shot = decode((await cdp.send("Page.captureScreenshot", { format: "png" })).data);
      colours = new Set();
      for (let y = top; y < bottom; y++) {
        for (let x = left; x < right; x++) colours.add(screen.at(shot, x, y).join(" "));
      }
      // Until the figure is drawn, the cell is black.
      if (colours.size > 1 || Date.now() >= deadline) break;
      await sleep(50);
    }
    assert.ok(colours.size > 1, `the player is not drawn: ${keep(shot, "sharp")}`);
    assert.ok(colours.size <= 8, `${colours.size} colours in the player's cell: ${keep(shot, "sharp")}`);
  });

  it("does not zoom on a two-finger spread, on the canvas or beside it", async () => {
    await holdPhone(PORTRAIT);
    await startGame();
    const box = await canvasBox();
    // Canvas pixels halfway down the black under the canvas that portrait leaves, and on the canvas.
    const below = (((PORTRAIT.height + box.y + box.height) / 2 - box.y) * CANVAS_HEIGHT) / box.height;
    for (const y of [below, 500]) {
      await touch("touchStart", [{ x: 560, y, id: 1 }, { x: 720, y, id: 2 }]);
      for (let step = 1; step <= 10; step++) {
        await touch("touchMove", [{ x: 560 - step * 50, y, id: 1 }, { x: 720 + step * 50, y, id: 2 }]);
        await sleep(16);
      }
      await touch("touchEnd", [{ x: 60, y, id: 1 }, { x: 1220, y, id: 2 }]);
      await sleep(300);
      const view = await page.evaluate(() => ({ scale: visualViewport.scale, x: scrollX, y: scrollY }));
      assert.deepEqual(view, { scale: 1, x: 0, y: 0 }, `after a spread at canvas y ${y}`);
    }
  });

  it("offers full screen beside the frame, enters it on a tap and shows the frame whole there", async () => {
    for (const phone of [PORTRAIT, LANDSCAPE]) {
      await holdPhone(phone);
      await startGame();
      const place = await page.evaluate(() => {
        const button = document.getElementById("fullscreen");
        const r = button.getBoundingClientRect();
        return { hidden: button.hidden, x: r.left, y: r.top, width: r.width, height: r.height };
      });
      const box = await canvasBox();
      assert.equal(place.hidden, false, "no full-screen button");
      const apart =
        place.x >= box.x + box.width || place.x + place.width <= box.x || place.y >= box.y + box.height || place.y + place.height <= box.y;
      assert.ok(apart, `${phone.name}: the button ${JSON.stringify(place)} lies on the frame ${JSON.stringify(box)}`);
    }
    // A tap is a trusted user gesture, which a browser asks for before full screen.
    const tap = await page.evaluate(() => {
      const r = document.getElementById("fullscreen").getBoundingClientRect();
      return { x: r.left + r.width / 2, y: r.top + r.height / 2 };
    });
    await cdp.send("Input.dispatchTouchEvent", { type: "touchStart", touchPoints: [tap] });
    await cdp.send("Input.dispatchTouchEvent", { type: "touchEnd", touchPoints: [tap] });
    const entered = await page
      .waitForFunction(() => document.fullscreenElement === document.documentElement, { timeout: FRAME_TIMEOUT_MS })
      .then(() => true, () => false);
    assert.ok(entered, "the page did not enter full screen");
    // The button goes once the browser has said that the page is full screen.
    await page.waitForFunction(() => document.getElementById("fullscreen").hidden, { timeout: FRAME_TIMEOUT_MS });
    const box = await canvasBox();
    const view = await page.evaluate(() => ({ width: innerWidth, height: innerHeight }));
    assert.deepEqual([box.pixelWidth, box.pixelHeight], [CANVAS_WIDTH, CANVAS_HEIGHT]);
    assert.ok(box.x >= 0 && box.y >= 0 && box.x + box.width <= view.width + 0.5 && box.y + box.height <= view.height + 0.5);
    const { shot, ok } = await waitForFrame((s) => screen.showsPlayerCentred(s) && screen.showsFpsCounter(s));
    assert.ok(ok, `no frame in full screen: ${keep(shot, "fullscreen")}`);
    await page.evaluate(() => document.exitFullscreen());
    await page.waitForFunction(() => !document.fullscreenElement && !document.getElementById("fullscreen").hidden, {
      timeout: FRAME_TIMEOUT_MS,
    });
  });

  it("shows no full-screen button where the browser has no full-screen API", async () => {
    await holdPhone(PORTRAIT);
    const bare = await browser.newPage();
    try {
      // As iPhone Safari: no requestFullscreen on elements, fullscreenEnabled unset.
      await bare.evaluateOnNewDocument(() => {
        delete Element.prototype.requestFullscreen;
        delete Element.prototype.webkitRequestFullscreen;
        Object.defineProperty(Document.prototype, "fullscreenEnabled", { get: () => undefined });
      });
      await bare.goto(gameUrl);
      await bare.waitForFunction(() => !document.getElementById("canvas").hidden, { timeout: START_TIMEOUT_MS });
      assert.equal(await bare.evaluate(() => document.getElementById("fullscreen").hidden), true);
    } finally {
      await bare.close();
    }
  });
});

// The stepping cases in one browser: `open` makes `driven` a page with the
// phone held sideways, `close` gives chromium's page back.
function steppingCases(browserName, { skip, open, close, cancel }) {
  describe(`touch stepping on a phone in ${browserName}`, { timeout: TEST_TIMEOUT_MS, skip }, () => {
    before(open);
    after(close);
    afterEach(liftFingers);

    it("walks right at the held-key pace while a finger is held right of the player, and stops when it lifts", async () => {
      // The way is free well beyond where the walk ends, so that a walk that goes on shows.
      const start = screen.treeMap(await startGameWithFreeCells(row(1, 18)));
      const pressed = Date.now();
      await touch("touchStart", [RIGHT]);
      await sleep(1500 - (Date.now() - pressed));
      await touch("touchEnd", [RIGHT]);
      const held = (Date.now() - pressed) / 1000;
      const shot = await frameAfterLift();
      const steps = screen.playerShift(start, screen.treeMap(shot), 1, 0, 18);
      assert.notEqual(steps, null, `the world did not move right by whole cells: ${keep(shot, "hold")}`);
      // As the held key: one step at once, then at most one per 9 frames at 60
      // frames a second; a loaded machine makes fewer frames.
      const most = 1 + Math.floor((held * 60) / 9);
      assert.ok(steps >= 5 && steps <= most, `${steps} steps in ${held} s`);
      await expectStill(screen.treeMap(shot), 800, "lifted");
    });

    it("turns upward when the held finger slides above the player", async () => {
      // Free cells right of the player and above where the slide can find it.
      const free = row(1, 5).concat([2, 3, 4].flatMap((dx) => [[dx, -1], [dx, -2]]));
      const start = screen.treeMap(await startGameWithFreeCells(free));
      await touch("touchStart", [RIGHT]);
      const walked = await waitForFrame((s) => screen.playerShift(start, screen.treeMap(s), 1, 0, 5) >= 2);
      await touch("touchMove", [ABOVE]);
      const turned = await waitForFrame((s) => {
        const moved = rightThenUp(start, screen.treeMap(s), 5, 3);
        return moved !== null && moved.up >= 2;
      });
      await touch("touchEnd", [ABOVE]);
      assert.ok(walked.ok, `no walk right: ${keep(walked.shot, "slide-right")}`);
      assert.ok(turned.ok, `no turn upward: ${keep(turned.shot, "slide-up")}`);
      const moved = rightThenUp(start, screen.treeMap(turned.shot), 5, 3);
      assert.ok(moved.right >= 2 && moved.right <= 4, `${moved.right} steps right before the turn`);
    });

    it("stops when the touch is cancelled", { skip: cancel }, async () => {
      const start = screen.treeMap(await startGameWithFreeCells(row(1, 12)));
      await touch("touchStart", [RIGHT]);
      const walking = await waitForFrame((s) => screen.playerShift(start, screen.treeMap(s), 1, 0, 12) >= 1);
      await touch("touchCancel", []);
      assert.ok(walking.ok, `no walk right: ${keep(walking.shot, "cancel")}`);
      const shot = await frameAfterLift();
      await expectStill(screen.treeMap(shot), 800, "cancelled");
    });

    it("moves nothing for a finger held inside the player's cell", async () => {
      for (const point of [IN_CELL, CENTRE]) {
        const start = screen.treeMap(await startGameWithFreeCells(row(1, 4).concat([[0, -1], [-1, 0], [0, 1]])));
        await touch("touchStart", [point]);
        await expectStill(start, 800, "in-cell");
        await touch("touchEnd", [point]);
      }
    });

    it("is stopped by a tree as a held key is", async () => {
      let treeAt = 0;
      let start;
      for (let attempt = 0; attempt < 20 && treeAt === 0; attempt++) {
        start = screen.treeMap(await startGame());
        for (let dx = 1; dx <= 12 && dx <= start.maxDx && treeAt === 0; dx++) if (start.at(dx, 0) === 1) treeAt = dx;
      }
      assert.ok(treeAt > 0, "no tree in the player's row in 20 loads");
      await touch("touchStart", [RIGHT]);
      const arrived = await waitForFrame(
        (s) => screen.playerShift(start, screen.treeMap(s), 1, 0, treeAt) === treeAt - 1,
        1000 + 300 * treeAt,
      );
      let shot = arrived.shot;
      const deadline = Date.now() + 600;
      while (arrived.ok && Date.now() < deadline) {
        ({ shot } = await waitForFrame(() => true));
        assert.equal(screen.playerShift(start, screen.treeMap(shot), 1, 0, treeAt), treeAt - 1, keep(shot, "tree"));
      }
      await touch("touchEnd", [RIGHT]);
      assert.ok(arrived.ok, `the player did not reach the tree ${treeAt} cells away: ${keep(shot, "tree")}`);
      assert.equal(screen.treeMap(shot).at(1, 0), 1);
    });
  });
}

steppingCases("chromium", {
  open: () => holdPhone(LANDSCAPE),
  close: () => {},
});

// Firefox draws WebGL only with an X display; puppeteer's touchscreen has no cancel.
let firefox;
steppingCases("Firefox", {
  skip: !fs.existsSync(FIREFOX)
    ? `no ${FIREFOX}`
    : !FIREFOX_DISPLAY
      ? "no X display for Firefox's WebGL (scripts/test gives its own)"
      : false,
  cancel: "puppeteer's touchscreen for Firefox sends no touchcancel",
  open: async () => {
    firefox = await puppeteer.launch({
      browser: "firefox",
      executablePath: FIREFOX,
      headless: true,
      defaultViewport: null,
      env: { ...process.env, DISPLAY: FIREFOX_DISPLAY, XAUTHORITY: FIREFOX_XAUTHORITY },
    });
    const firefoxPage = await firefox.newPage();
    await firefoxPage.setViewport({
      width: LANDSCAPE.width,
      height: LANDSCAPE.height,
      deviceScaleFactor: DEVICE_SCALE,
      isMobile: true,
      hasTouch: true,
    });
    driven = { page: firefoxPage, cdp: null };
  },
  close: async () => {
    driven = { page, cdp };
    if (firefox) await firefox.close();
  },
});

describe("the mouse on the desktop page", { timeout: TEST_TIMEOUT_MS }, () => {
  it("never steps the player, held right of it or clicked", async () => {
    await holdPhone(null);
    const start = screen.treeMap(await startGameWithFreeCells(row(1, 4)));
    const box = await canvasBox();
    const x = box.x + RIGHT.x;
    const y = box.y + RIGHT.y;
    await page.mouse.move(x, y);
    await page.mouse.down();
    await expectStill(start, 800, "mouse-held");
    await page.mouse.up();
    await page.mouse.click(x, y);
    await expectStill(start, 400, "mouse-click");
  });
});
