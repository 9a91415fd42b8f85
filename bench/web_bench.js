// The web build beside a bare raylib page built the same way, in each browser
// engine, in the same run: bytes transferred (gzipped), time from navigation
// to the first frame with the player drawn, and the CPU time of the engine's
// own processes that draw the page over a stretch of play at 60 fps. Each
// first visit is one to an origin of its own (a server on a new port), so that
// no service worker of an earlier load serves it; in Chromium, the repeat
// visit, served by the game's service worker, is timed too.
//
// node web_bench.js RESULTS GAME_DIR PAGES_DIR [ENGINES]
// appends "key value" lines to RESULTS. The server serves GAME_DIR at / (the
// game's index.html) and PAGES_DIR at /tools/ (vask-bare-page.html). ENGINES
// is a comma-separated list of drivers.js's engines (default: all of them).
"use strict";

const fs = require("fs");
const drivers = require("../tests/web/drivers");
const screen = require("../tests/web/screen");
const { serve, urlOf } = require("../tests/web/fixture_server");

const [resultsFile, gameDir, pagesDir, engineList] = process.argv.slice(2);
const ENGINES = engineList ? engineList.split(",") : drivers.ENGINES;
const STARTUP_RUNS = 7;
const CPU_PAIRS = 5;
const CPU_SECONDS = 10;
const PLAYER_TIMEOUT_MS = 30000;
const WORKER_TIMEOUT_MS = 30000;

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
const median = (values) => {
  const sorted = [...values].sort((a, b) => a - b);
  const middle = Math.floor(sorted.length / 2);
  return sorted.length % 2 ? sorted[middle] : (sorted[middle - 1] + sorted[middle]) / 2;
};

// Navigates and takes screenshots of the middle of the canvas until the
// player's tint shows there; resolves to the milliseconds from the start of
// the navigation.
async function loadUntilPlayer(page, url) {
  const started = process.hrtime.bigint();
  await page.goto(url);
  const cell = { x: 640 - 16, y: 360 - 16, width: 32, height: 32 };
  const deadline = Date.now() + PLAYER_TIMEOUT_MS;
  for (;;) {
    const box = await page.canvasBox().catch(() => null);
    if (box) {
      const shot = await page.capture(box, cell);
      const whole = { left: 0, top: 0, right: shot.width, bottom: shot.height };
      if (screen.anyPixel(shot, whole, screen.isPlayerShade)) break;
    }
    if (Date.now() > deadline) throw new Error(`${url}: no player drawn within ${PLAYER_TIMEOUT_MS / 1000} s`);
    await sleep(1);
  }
  return Number(process.hrtime.bigint() - started) / 1e6;
}

async function startForCpu(engine, url) {
  const browser = await drivers.launch(engine);
  const page = await browser.newPage();
  await loadUntilPlayer(page, url);
  return { browser, page };
}

// A first visit: the page of `which` ("game" or "base") from a server of its
// own; resolves to the milliseconds to the player and the bytes transferred.
async function firstVisit(page, dirs, which) {
  const server = await serve({ "/": dirs.game, "/tools/": dirs.pages });
  try {
    const ms = await loadUntilPlayer(page, urlsOf(server)[which]);
    await sleep(300); // let the last responses finish
    return { ms, bytes: await page.transferredBytes() };
  } finally {
    server.close();
    server.closeAllConnections();
  }
}

// The game's repeat visits: one first visit, then, once the service worker
// controls the page and has its files, reloads that it serves.
async function repeatVisits(page, dirs) {
  const server = await serve({ "/": dirs.game });
  try {
    const url = urlsOf(server).game;
    await loadUntilPlayer(page, url);
    const deadline = Date.now() + WORKER_TIMEOUT_MS;
    const ready = "!!navigator.serviceWorker.controller && caches.keys().then((keys) => keys.length === 1)";
    while (!(await page.evaluate(ready))) {
      if (Date.now() > deadline) throw new Error(`no service worker took over the game's page within ${WORKER_TIMEOUT_MS / 1000} s`);
      await sleep(50);
    }
    const times = [];
    for (let run = 0; run < STARTUP_RUNS; run++) times.push(await loadUntilPlayer(page, url));
    return times;
  } finally {
    server.close();
  }
}

async function measureEngine(engine, dirs, record) {
  // Start-up: one browser, the two pages taking turns, after one untimed load of each.
  const browser = await drivers.launch(engine);
  const version = await browser.version();
  const page = await browser.newPage();
  await firstVisit(page, dirs, "game");
  await firstVisit(page, dirs, "base");
  const times = { game: [], base: [] };
  const bytes = {};
  for (let run = 0; run < STARTUP_RUNS; run++) {
    const order = run % 2 ? ["base", "game"] : ["game", "base"];
    for (const which of order) {
      const visit = await firstVisit(page, dirs, which);
      times[which].push(visit.ms);
      bytes[which] = visit.bytes;
    }
  }
  const repeat = engine === "chromium" ? await repeatVisits(page, dirs) : null;
  await browser.close();
  const key = `web_${engine}`;
  record(`${key}_version`, version.replace(/\s+/g, "_"));
  record(`${key}_bytes_game`, bytes.game);
  record(`${key}_bytes_bare`, bytes.base);
  record(`${key}_startup_game_ms`, median(times.game).toFixed(1));
  record(`${key}_startup_bare_ms`, median(times.base).toFixed(1));
  if (repeat) record(`${key}_repeat_game_ms`, median(repeat).toFixed(1));

  // CPU: both pages at once, each in a browser of its own, so that other load
  // on the machine falls on both alike.
  const ratios = [];
  const cpu = { game: [], base: [] };
  const kinds = new Set();
  const server = await serve({ "/": dirs.game, "/tools/": dirs.pages });
  const urls = urlsOf(server);
  for (let pair = 0; pair < CPU_PAIRS; pair++) {
    const runs = { game: await startForCpu(engine, urls.game), base: await startForCpu(engine, urls.base) };
    const before = {};
    for (const which of ["game", "base"]) before[which] = drivers.browserCpu(runs[which].browser).drawing;
    await sleep(CPU_SECONDS * 1000);
    const used = {};
    for (const which of ["game", "base"]) {
      const now = drivers.browserCpu(runs[which].browser);
      for (const [kind, seconds] of Object.entries(now.byKind)) if (seconds > 0) kinds.add(kind);
      used[which] = now.drawing - before[which];
      cpu[which].push(used[which]);
    }
    for (const which of ["game", "base"]) await runs[which].browser.close();
    ratios.push(used.game / used.base);
  }
  server.close();
  record(`${key}_cpu_game_s`, median(cpu.game).toFixed(3));
  record(`${key}_cpu_bare_s`, median(cpu.base).toFixed(3));
  record(`${key}_cpu_ratio`, median(ratios).toFixed(4));
  const counted = drivers.PROCESS_KINDS[engine].counted;
  record(`${key}_cpu_counted`, counted.filter((k) => kinds.has(k)).join(",") || "none");
  record(`${key}_cpu_other`, [...kinds].filter((k) => !counted.includes(k)).join(",") || "none");
}

const urlsOf = (server) => ({ game: urlOf(server), base: `${urlOf(server)}tools/vask-bare-page.html` });

async function main() {
  const results = [];
  const record = (key, value) => {
    results.push(`${key} ${value}`);
    console.log(`${key} ${value}`);
  };
  for (const engine of ENGINES) await measureEngine(engine, { game: gameDir, pages: pagesDir }, record);
  record("web_startup_runs", STARTUP_RUNS);
  record("web_cpu_seconds", CPU_SECONDS);
  record("web_cpu_pairs", CPU_PAIRS);
  fs.appendFileSync(resultsFile, results.join("\n") + "\n");
}

main().catch((error) => {
  console.error(error.stack || String(error));
  process.exit(1);
});
