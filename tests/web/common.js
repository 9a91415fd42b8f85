// What the browser test files share: the engines to run, an engine's browser
// and servers opened and closed by the hooks, screenshots kept for looking at a
// failure, the walk up to a tree, by a held key, finger or gamepad, and a fake
// gamepad.
"use strict";

const assert = require("node:assert/strict");
const crypto = require("crypto");
const fs = require("fs");
const os = require("os");
const path = require("path");
const { PNG } = require("pngjs");
const { afterEach, beforeEach } = require("node:test");

const drivers = require("./drivers");
const { serve } = require("./fixture_server");
const screen = require("./screen");

// The seconds from a step until the game reads the keys again, read from the
// game's own constant in game/player.h, so that the tests never hold a copy.
const MOVE_DELAY = (() => {
  const header = fs.readFileSync(path.join(__dirname, "..", "..", "game", "player.h"), "utf8");
  const found = /\bMOVE_DELAY = ([0-9.]+)f;/.exec(header);
  assert.ok(found, "game/player.h defines no MOVE_DELAY = <seconds>f");
  return Number(found[1]);
})();

// The layouts that the cases start the game with, as tests/layouts/layouts.h
// has them, where the unit tests check them against the game's generator:
// the way free for 18 cells right and more, 13 down, up and left to the
// grid's edges, and rows 3 and 4 from x = 7 to 13 (the whole layout is in
// seed-4.txt there); the first tree right of the start 7 cells away, with
// the cells around the start free; and no tree from the start up to the
// grid's top edge and 13 cells right, nor in the grid's top-left cell, so that
// a diagonal walk up and to the right has DIAGONAL_LAYOUT_STEPS free steps.
const OPEN_LAYOUT_SEED = 4;
const OPEN_LAYOUT_FILE = path.join(__dirname, "..", "layouts", "seed-4.txt");
const TREE_LAYOUT_SEED = 2;
const TREE_LAYOUT_TREE_AT = 7;
const DIAGONAL_LAYOUT_SEED = 40;
const DIAGONAL_LAYOUT_STEPS = 12;

// `url` with ?seed=`seed` added, which the page passes to the game as --seed.
function withSeed(url, seed) {
  const seeded = new URL(url);
  seeded.searchParams.set("seed", String(seed));
  return seeded.href;
}

// The rows of a layout file (y = 0 first; "T" a tree, "." none), without its comment lines.
function readLayoutRows(file) {
  return fs.readFileSync(file, "utf8").split("\n").filter((line) => line !== "" && !line.startsWith("#"));
}

// Why `map` (a first frame's, the player on cell (5, 5)) does not show the
// trees of `rows` on every grid cell it sees, or null when it does; at least
// `leastSeen` grid cells must be seen.
function layoutDifference(map, rows, leastSeen) {
  const START = 5;
  let seen = 0;
  for (let dy = map.minDy; dy <= map.maxDy; dy++) {
    for (let dx = map.minDx; dx <= map.maxDx; dx++) {
      const x = START + dx;
      const y = START + dy;
      if (map.at(dx, dy) < 0 || y < 0 || y >= rows.length || x < 0 || x >= rows[y].length) continue;
      seen++;
      if ((rows[y][x] === "T") !== (map.at(dx, dy) === 1)) {
        return `cell ${x}, ${y} shows ${map.at(dx, dy) === 1 ? "a tree where the layout file has none" : "no tree where the layout file has one"}`;
      }
    }
  }
  return seen < leastSeen ? `only ${seen} grid cells were seen, not ${leastSeen}` : null;
}

// The first tree right of the player in its row, in cells (0: none in view).
function firstTreeRight(map) {
  for (let dx = 1; dx <= map.maxDx; dx++) if (map.at(dx, 0) === 1) return dx;
  return 0;
}

// The engines of VASK_WEB_ENGINES (comma-separated), or every engine of drivers.js.
const ENGINES = process.env.VASK_WEB_ENGINES ? process.env.VASK_WEB_ENGINES.split(",") : drivers.ENGINES;
const FAILURE_DIR = process.env.VASK_WEB_FAILURE_DIR || path.join(os.tmpdir(), "vask-web-failures");

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// The limit of the screenshot kept after a failed case: a browser that does
// not answer is said so, and the next case goes on.
const FAILURE_SHOT_TIMEOUT_MS = 20000;

// The limits of a hook: the inner steps (a launch, a page's opening, a close)
// have limits of their own, which come first and say more; these are the last
// word on a hook as a whole.
const OPEN_TIMEOUT_MS = 240000;
const HOOK_TIMEOUT_MS = 120000;
const CLOSE_TIMEOUT_MS = 60000;
// node's own limit of a hook, which should never be reached: past it node
// gives up on the hook, but what the hook started goes on.
const NODE_HOOK_TIMEOUT_MS = OPEN_TIMEOUT_MS + 60000;

// The browser of an engine's cases, its first page and the servers the cases
// use, as the file's hooks open and close them. node's runner runs no `after`
// hook once a `before` hook has failed (node 18), and does not end while a
// browser or a server is open; so a hook whose work fails or does not answer
// within its limit closes them all at once (the browser's processes killed),
// and every case of the engine after it fails at once with the hook's sentence.
class EngineRun {
  // The runs whose browser is open: the one whose case just failed is among them.
  static open = new Set();

  constructor(engine) {
    this.engine = engine;
    this.browser = null;
    this.page = null;
    this.servers = [];
    this.failure = null;
  }

  // Does `work` of a hook, `what` ("opening the first page"), within `ms`.
  // Nothing more is done once a hook has failed.
  async hook(what, ms, work) {
    if (this.failure) return;
    try {
      await drivers.within(ms, `${this.engine}: ${what}`, work());
    } catch (error) {
      this.failure = error;
      await this.close();
    }
  }

  // Fails a case at once after a hook has failed (a beforeEach hook).
  check() {
    if (this.failure) throw this.failure;
  }

  // A fixture server (fixture_server.js's serve), closed with the run.
  async serve(roots, options) {
    const server = await serve(roots, options);
    if (this.failure) closeServer(server);
    else this.servers.push(server);
    return server;
  }

  // Launches the engine's browser (drivers.js's launch) and opens its first page.
  async open(options) {
    const browser = await drivers.launch(this.engine, options);
    if (this.failure) {
      // The hook gave up meanwhile.
      await browser.close();
      return;
    }
    this.browser = browser;
    this.page = await browser.newPage();
    EngineRun.open.add(this);
  }

  // Closes the browser and the servers.
  async close() {
    EngineRun.open.delete(this);
    const browser = this.browser;
    this.browser = null;
    this.page = null;
    if (browser) {
      await drivers.within(CLOSE_TIMEOUT_MS, `${this.engine}: closing the browser`, browser.close()).catch(() => {});
    }
    for (const server of this.servers.splice(0)) closeServer(server);
  }
}

// Stops a server and drops its connections, kept-alive ones too, so that none
// keeps node running.
function closeServer(server) {
  server.close();
  if (server.closeAllConnections) server.closeAllConnections();
}

// The case that runs now, as a file name: the test file's and the case's
// names (which hold the engine's), in letters, digits and dashes.
let caseFileName = "no-case";
function fileNameOf(testName) {
  const file = path.basename(process.argv[1] || "web", ".js").replace(/_test$/, "");
  const words = `${file}-${testName}`.toLowerCase().replace(/[^a-z0-9]+/g, "-").replace(/^-|-$/g, "");
  return words.length <= 150 ? words : `${words.slice(0, 140)}-${crypto.createHash("sha1").update(words).digest("hex").slice(0, 8)}`;
}
// Every case of a file that requires this one: the pictures it keeps are
// named by it, and once it has failed, whatever the check, the page of each
// browser still open is kept as CASE-at-failure.png. (node's runner says
// whether a case passed from 20.12 on; before, a picture is kept after every
// case, so that none is missing for a failure.)
beforeEach((t) => {
  caseFileName = fileNameOf((t && t.name) || "no-case");
});
afterEach(async (t) => {
  if (t && t.passed === true) return;
  for (const run of EngineRun.open) {
    const page = run.page;
    if (!page) continue;
    const name = EngineRun.open.size > 1 ? `at-failure-${run.engine}` : "at-failure";
    try {
      const shot = await drivers.within(FAILURE_SHOT_TIMEOUT_MS, `${run.engine}: the screenshot after a failed case`, (async () => {
        const view = await page.evaluate("({ width: innerWidth, height: innerHeight })");
        return page.screenshot({ x: 0, y: 0, width: view.width, height: view.height });
      })());
      keepShot(shot, name);
    } catch (error) {
      console.log(`# no screenshot kept after ${caseFileName}: ${error.message}`);
    }
  }
});

// Keeps a screenshot as FAILURE_DIR/CASE-`name`.png, CASE being the case that
// runs now, for looking at a failure; returns the file.
function keepShot(shot, name) {
  const png = new PNG({ width: shot.width, height: shot.height });
  for (let i = 0, j = 0; j < shot.pixels.length; i += 4, j += 3) {
    png.data[i] = shot.pixels[j];
    png.data[i + 1] = shot.pixels[j + 1];
    png.data[i + 2] = shot.pixels[j + 2];
    png.data[i + 3] = 255;
  }
  const file = path.join(FAILURE_DIR, `${caseFileName}-${name}.png`);
  // Messages are made before their checks: a screenshot that cannot be
  // written is said so, and never fails a check of its own.
  try {
    fs.mkdirSync(FAILURE_DIR, { recursive: true });
    fs.writeFileSync(file, PNG.sync.write(png));
  } catch (error) {
    return `(no screenshot kept: ${error.message})`;
  }
  return file;
}

// Has the page note the time (performance.now(), ms) of every input event it
// receives, and the start of each frame it draws, so that a case judges the
// game by what the page had, not by how fast the driver answered. The game
// draws once per animation frame, and its clock is the page's. Evaluated
// again after every load, by watchPage.
const WATCH_PAGE = `(() => {
  const seen = { frames: 0 };
  for (const type of ["keydown", "keyup", "touchstart", "touchmove", "touchend", "touchcancel"]) {
    seen[type] = [];
    window.addEventListener(type, () => seen[type].push(performance.now()), true);
  }
  const starts = [];
  const frame = (now) => {
    seen.frames++;
    starts.push(now);
    if (starts.length > 2000) starts.shift();
    requestAnimationFrame(frame);
  };
  requestAnimationFrame(frame);
  // The start of the frame before the last one that started by \`time\`.
  window.vaskFrameBefore = (time) => {
    const last = starts.findLastIndex((start) => start <= time);
    return last >= 1 ? starts[last - 1] : null;
  };
  window.vaskSeen = seen;
})()`;

// Clicks the middle of `box` (viewport pixels) in `tab` until the click has
// reached the document of `frame`, or fails once `timeoutMs` have passed. The
// frame of another site is another process in Chromium, and a loaded browser
// may not yet route a click to a frame that has just loaded: a click that
// never reached the frame's document is made again.
async function clickIntoFrame(tab, frame, box, timeoutMs) {
  await frame.evaluate(`(window.vaskClicks = 0, document.addEventListener("mousedown", () => window.vaskClicks++, true), true)`);
  for (const deadline = Date.now() + timeoutMs; ; ) {
    await tab.click(box.x + box.width / 2, box.y + box.height / 2);
    for (const seen = Date.now() + 2000; Date.now() < seen; await sleep(50)) {
      if (await frame.evaluate("window.vaskClicks > 0")) return;
    }
    assert.ok(Date.now() < deadline, `no click reached the game's frame within ${timeoutMs / 1000} s`);
  }
}

// Starts WATCH_PAGE on the page, and waits until it has seen two frames.
async function watchPage(page, timeoutMs = 5000) {
  await page.evaluate(WATCH_PAGE);
  const deadline = Date.now() + timeoutMs;
  while ((await page.evaluate("window.vaskSeen.frames")) < 2) {
    assert.ok(Date.now() < deadline, `the page drew no frames in ${timeoutMs} ms`);
    await sleep(10);
  }
}

// Waits until the page of WATCH_PAGE has drawn `count` frames more: what
// should not happen has had those frames to show, however slow the machine.
async function waitForFramesDrawn(page, count, timeoutMs = 5000 + 250 * count) {
  const first = await page.evaluate("window.vaskSeen.frames");
  const deadline = Date.now() + timeoutMs;
  for (;;) {
    const drawn = (await page.evaluate("window.vaskSeen.frames")) - first;
    if (drawn >= count) return;
    assert.ok(Date.now() < deadline, `the page drew ${drawn} frames in ${timeoutMs} ms, not ${count}`);
    await sleep(10);
  }
}

// The most steps that a key or finger may make which the page of WATCH_PAGE
// had down from `from` to `to` (ms, the page's clock): one at once, then one
// per move delay. The game's first delay counts the frame that ended before
// it read the key, and that frame started no earlier than the one before the
// last frame to start by `from`.
async function mostSteps(page, from, to) {
  const start = await page.evaluate(`window.vaskFrameBefore(${from})`);
  assert.notEqual(start, null, "the page drew no frames before the key or finger came");
  return 1 + Math.floor((to - start) / (MOVE_DELAY * 1000));
}

// Waits until the page of WATCH_PAGE has received `count` events of `type`
// and then drawn three frames: the first reads them, and a screenshot taken
// after the third shows a frame drawn since. Returns the times of the events
// (ms, the page's clock).
async function afterEvents(page, type, count, timeoutMs = 5000) {
  const deadline = Date.now() + timeoutMs;
  let frames = null;
  for (;;) {
    const seen = await page.evaluate(`({ times: window.vaskSeen.${type}, frames: window.vaskSeen.frames })`);
    if (frames === null && seen.times.length >= count) frames = seen.frames;
    if (frames !== null && seen.frames >= frames + 3) return seen.times;
    assert.ok(
      Date.now() < deadline,
      frames === null
        ? `the page received ${seen.times.length} ${type} events in ${timeoutMs} ms, not ${count}`
        : `the page drew no frame in ${timeoutMs} ms after its ${type} events`,
    );
    await sleep(10);
  }
}

// Polls `page` for the game's first frame (the player centred, the counter
// drawn) for `timeoutMs`, through a reload: the driver's calls may fail while
// a new document loads. Resolves to { shot, ok, says }, `says` being the
// page's message line when no such frame came.
async function firstFrameAfterLoad(page, timeoutMs) {
  const deadline = Date.now() + timeoutMs;
  let shot = null;
  for (;;) {
    shot = await page
      .canvasBox()
      .then((box) => box && page.capture(box))
      .catch(() => null);
    if (shot && screen.showsPlayerCentred(shot) && screen.showsFpsCounter(shot)) return { shot, ok: true, says: "" };
    if (Date.now() >= deadline) return { shot, ok: false, says: await page.message().catch(() => "") };
    await sleep(50);
  }
}

// Polls frames until two in a row agree but for the counter: the game has drawn
// all that follows from the input so far. Returns `waitForFrame`'s { shot, ok }.
function settledFrame(waitForFrame) {
  let last = null;
  return waitForFrame((s) => {
    const settled = last !== null && screen.sameBesideCounter(s, last);
    last = s;
    return settled;
  });
}

// expectStill(map, ms, name) for a test file's own `waitForFrame` and `keep`:
// watches for `ms` that the world stays where `map` shows it.
function stillWatcher(waitForFrame, keep) {
  return async (map, ms, name) => {
    const deadline = Date.now() + ms;
    do {
      const { shot } = await waitForFrame(() => true);
      const moved = screen.playerShift(map, screen.treeMap(shot), 1, 0, 0) !== 0;
      if (moved) assert.fail(`the player moved: ${keep(shot, name)}`);
    } while (Date.now() < deadline);
  };
}

// Holds the way right (`hold`) until the player stands beside the tree `treeAt`
// cells right of where the map `start` shows it, checks every frame for
// `stayMs` that it stays there, and lets go (`letGo`). `waitForFrame` and
// `keep` are the test file's own; returns the last frame.
async function walkUpToTree({ start, treeAt, hold, letGo, stayMs, waitForFrame, keep }) {
  await hold();
  const arrived = await waitForFrame(
    (s) => screen.playerShift(start, screen.treeMap(s), 1, 0, treeAt) === treeAt - 1,
    // Twice the held-key pace and more, for a loaded machine's slow frames.
    2000 + 500 * treeAt,
  );
  let shot = arrived.shot;
  const deadline = Date.now() + stayMs;
  while (arrived.ok && Date.now() < deadline) {
    ({ shot } = await waitForFrame(() => true));
    const at = screen.playerShift(start, screen.treeMap(shot), 1, 0, treeAt);
    // The screenshot is kept only for a failure: a message is made before the check.
    if (at !== treeAt - 1) assert.fail(`the player left the cell beside the tree (${at} steps): ${keep(shot, "tree")}`);
  }
  await letGo();
  if (!arrived.ok) assert.fail(`the player did not reach the tree ${treeAt} cells away: ${keep(shot, "tree")}`);
  assert.equal(screen.treeMap(shot).at(1, 0), 1);
  return shot;
}

// A fake gamepad: a standard-mapping pad (17 buttons { pressed, touched, value },
// 4 axes) that navigator.getGamepads returns in place of any real one. raylib's
// web platform samples navigator.getGamepads every frame, and counts a pad
// once a "gamepadconnected" event names it. Only a page loaded at
// fakeGamepad.url(...) gets the pad, so that the other cases of the same page
// see the browser's own navigator.
const FAKE_GAMEPAD_QUERY = "fake-gamepad";
// The standard mapping's d-pad buttons.
const DPAD = { up: 12, down: 13, left: 14, right: 15 };

// Runs in the page: puts the pad in place of navigator's.
function installFakeGamepad(query) {
  if (!new URLSearchParams(location.search).has(query) || window.vaskPad) return;
  const pad = {
    id: "Vask test pad",
    index: 0,
    connected: true,
    mapping: "standard",
    timestamp: performance.now(),
    buttons: Array.from({ length: 17 }, () => ({ pressed: false, touched: false, value: 0 })),
    axes: [0, 0, 0, 0],
  };
  window.vaskPad = pad;
  navigator.getGamepads = () => [pad, null, null, null];
}

const fakeGamepad = {
  DPAD,

  // The address of the game at `url` with the fake pad.
  url: (url) => `${url}${url.includes("?") ? "&" : "?"}${FAKE_GAMEPAD_QUERY}`,

  // Once for a page, before it loads the game: where the driver runs a script
  // before a document's own, the pad is there from the start, as a pad plugged
  // in before the page opened.
  async prepare(page) {
    if (page.beforeLoad) await page.beforeLoad(`(${installFakeGamepad})(${JSON.stringify(FAKE_GAMEPAD_QUERY)})`);
  },

  // After the game has started at fakeGamepad.url: puts the pad in place where
  // no script ran before load (WebKit's driver), then tells the page that it
  // is connected. Returns why the page cannot read the pad, or null.
  async connect(page) {
    if (!page.beforeLoad) await page.evaluate(`(${installFakeGamepad})(${JSON.stringify(FAKE_GAMEPAD_QUERY)})`);
    return page.evaluate(`(() => {
      if (!window.vaskPad) return "the fake gamepad was not put in place before the page loaded";
      if (navigator.getGamepads()[0] !== window.vaskPad) return "this browser keeps its own navigator.getGamepads";
      const event = new Event("gamepadconnected");
      Object.defineProperty(event, "gamepad", { value: window.vaskPad });
      window.dispatchEvent(event);
      return null;
    })()`);
  },

  // Holds exactly the buttons `buttons` (standard indices) and puts the left
  // stick at `stick` ([x, y], -1 to 1, y downwards). Returns the page's clock
  // (ms) at the change, which raylib reads from the next frame on.
  hold(page, { buttons = [], stick = [0, 0] } = {}) {
    return page.evaluate(`(() => {
      const pad = window.vaskPad;
      const held = ${JSON.stringify(buttons)};
      pad.buttons.forEach((button, i) => {
        const down = held.includes(i);
        Object.assign(button, { pressed: down, touched: down, value: down ? 1 : 0 });
      });
      pad.axes[0] = ${Number(stick[0])};
      pad.axes[1] = ${Number(stick[1])};
      pad.timestamp = performance.now();
      return pad.timestamp;
    })()`);
  },
};

module.exports = {
  ENGINES,
  clickIntoFrame,
  MOVE_DELAY,
  OPEN_LAYOUT_SEED,
  OPEN_LAYOUT_FILE,
  TREE_LAYOUT_SEED,
  TREE_LAYOUT_TREE_AT,
  DIAGONAL_LAYOUT_SEED,
  DIAGONAL_LAYOUT_STEPS,
  withSeed,
  readLayoutRows,
  layoutDifference,
  firstTreeRight,
  watchPage,
  waitForFramesDrawn,
  mostSteps,
  afterEvents,
  EngineRun,
  OPEN_TIMEOUT_MS,
  HOOK_TIMEOUT_MS,
  CLOSE_TIMEOUT_MS,
  NODE_HOOK_TIMEOUT_MS,
  sleep,
  keepShot,
  walkUpToTree,
  settledFrame,
  stillWatcher,
  firstFrameAfterLoad,
  fakeGamepad,
};
