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

// Starts WATCH_PAGE on the page, and waits until it has seen two frames.
async function watchPage(page, timeoutMs = 5000) {
  await page.evaluate(WATCH_PAGE);
  const deadline = Date.now() + timeoutMs;
  while ((await page.evaluate("window.vaskSeen.frames")) < 2) {
    assert.ok(Date.now() < deadline, `the page drew no frames in ${timeoutMs} ms`);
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

module.exports = { ENGINES, MOVE_DELAY, afterEvents, keepShot, mostSteps, sleep, walkUpToTree, watchPage };
