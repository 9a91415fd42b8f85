// What the browser test files share: the engines to run, screenshots kept for
// looking at a failure, the walk up to a tree, by a held key, finger or
// gamepad, and a fake gamepad.
"use strict";

const assert = require("node:assert/strict");
const fs = require("fs");
const os = require("os");
const path = require("path");
const { PNG } = require("pngjs");

const drivers = require("./drivers");
const screen = require("./screen");

// The engines of VASK_WEB_ENGINES (comma-separated), or every engine of drivers.js.
const ENGINES = process.env.VASK_WEB_ENGINES ? process.env.VASK_WEB_ENGINES.split(",") : drivers.ENGINES;
const FAILURE_DIR = process.env.VASK_WEB_FAILURE_DIR || path.join(os.tmpdir(), "vask-web-failures");

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// Keeps a screenshot as FAILURE_DIR/`name`.png, for looking at a failure; returns the file.
function keepShot(shot, name) {
  fs.mkdirSync(FAILURE_DIR, { recursive: true });
  const png = new PNG({ width: shot.width, height: shot.height });
  for (let i = 0, j = 0; j < shot.pixels.length; i += 4, j += 3) {
    png.data[i] = shot.pixels[j];
    png.data[i + 1] = shot.pixels[j + 1];
    png.data[i + 2] = shot.pixels[j + 2];
    png.data[i + 3] = 255;
  }
  const file = path.join(FAILURE_DIR, `${name}.png`);
  fs.writeFileSync(file, PNG.sync.write(png));
  return file;
}

// Holds the way right (`hold`) until the player stands beside the tree `treeAt`
// cells right of where the map `start` shows it, checks every frame for
// `stayMs` that it stays there, and lets go (`letGo`). `waitForFrame` and
// `keep` are the test file's own; returns the last frame.
async function walkUpToTree({ start, treeAt, hold, letGo, stayMs, waitForFrame, keep }) {
  await hold();
  const arrived = await waitForFrame(
    (s) => screen.playerShift(start, screen.treeMap(s), 1, 0, treeAt) === treeAt - 1,
    1000 + 300 * treeAt,
  );
  let shot = arrived.shot;
  const deadline = Date.now() + stayMs;
  while (arrived.ok && Date.now() < deadline) {
    ({ shot } = await waitForFrame(() => true));
    assert.equal(screen.playerShift(start, screen.treeMap(shot), 1, 0, treeAt), treeAt - 1, keep(shot, "tree"));
  }
  await letGo();
  assert.ok(arrived.ok, `the player did not reach the tree ${treeAt} cells away: ${keep(shot, "tree")}`);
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

module.exports = { ENGINES, sleep, keepShot, walkUpToTree, fakeGamepad };
