// What the browser test files share: the engines to run, screenshots kept for
// looking at a failure, and the walk up to a tree, by a held key or finger.
"use strict";

const assert = require("node:assert/strict");
const fs = require("fs");
const os = require("os");
const path = require("path");
const { PNG } = require("pngjs");

const drivers = require("./drivers");
const screen = require("./screen");

// The seconds from a step until the game reads the keys again, as game/player.h has it.
const MOVE_DELAY = 0.15;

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

// Has the page note the time (performance.now(), ms) of every input event it
// receives and count the frames it draws, so that a case judges the game by
// what the page had received when a screenshot was taken, not by how fast the
// driver answered. The game draws once per animation frame, as these counters
// do. Evaluated again after every load.
const WATCH_PAGE = `(() => {
  const seen = { frames: 0 };
  for (const type of ["keydown", "keyup", "touchstart", "touchmove", "touchend", "touchcancel"]) {
    seen[type] = [];
    window.addEventListener(type, () => seen[type].push(performance.now()), true);
  }
  const frame = () => {
    seen.frames++;
    requestAnimationFrame(frame);
  };
  requestAnimationFrame(frame);
  window.vaskSeen = seen;
})()`;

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

module.exports = { ENGINES, MOVE_DELAY, WATCH_PAGE, afterEvents, sleep, keepShot, walkUpToTree };
