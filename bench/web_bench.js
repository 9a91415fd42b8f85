// The web build beside a bare raylib page built the same way, in the same
// headless chromium, in the same run: bytes transferred (gzipped), time from
// navigation to the first frame with the player drawn, and the CPU time of the
// renderer and GPU processes over a stretch of play at 60 fps.
//
// node web_bench.js RESULTS GAME_DIR PAGES_DIR [GAME_PAGE BASE_PAGE]
// appends "key value" lines to RESULTS. GAME_PAGE (default: GAME_DIR's
// index.html) and BASE_PAGE (default: vask-bare-page.html of PAGES_DIR) are
// paths under the server, which serves GAME_DIR at / and PAGES_DIR at /tools/.
"use strict";

const fs = require("fs");
const { Browser } = require("../tests/web/browser");
const screen = require("../tests/web/screen");
const { serve, urlOf } = require("../tests/web/fixture_server");

const [resultsFile, gameDir, pagesDir, gamePage = "", basePage = "tools/vask-bare-page.html"] = process.argv.slice(2);
const STARTUP_RUNS = 7;
const CPU_PAIRS = 5;
const CPU_SECONDS = 10;

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
const median = (values) => {
  const sorted = [...values].sort((a, b) => a - b);
  const middle = Math.floor(sorted.length / 2);
  return sorted.length % 2 ? sorted[middle] : (sorted[middle - 1] + sorted[middle]) / 2;
};

// Navigates and polls the middle of the canvas until the player's tint shows
// there; resolves to the milliseconds from the navigation, and the bytes the
// page's responses took on the wire.
async function loadUntilPlayer(page, url) {
  const started = process.hrtime.bigint();
  const navigated = page.goto(url);
  const cell = { x: 640 - 16, y: 360 - 16, width: 32, height: 32 };
  const deadline = Date.now() + 30000;
  for (;;) {
    const box = await page.canvasBox().catch(() => null);
    if (box) {
      const shot = await page.capture(box, cell);
      const whole = { left: 0, top: 0, right: shot.width, bottom: shot.height };
      if (screen.anyPixel(shot, whole, screen.isPlayerShade)) break;
    }
    if (Date.now() > deadline) throw new Error(`${url}: no player drawn within 30 s`);
    await sleep(1);
  }
  const ms = Number(process.hrtime.bigint() - started) / 1e6;
  await navigated;
  await sleep(300); // let the last responses finish
  const bytes = page.responses.reduce((sum, r) => sum + r.encodedBytes, 0);
  return { ms, bytes };
}

// Renderer and GPU CPU seconds of a browser showing `url`, over CPU_SECONDS.
async function startForCpu(url) {
  const browser = await Browser.launch();
  const page = await browser.newPage();
  await loadUntilPlayer(page, url);
  return { browser, page };
}

const rendererAndGpu = (cpu) => (cpu.renderer || 0) + (cpu.GPU || cpu.gpu || 0);

async function main() {
  const server = await serve({ "/": gameDir, "/tools/": pagesDir });
  const game = urlOf(server) + gamePage;
  const base = urlOf(server) + basePage;
  const results = [];
  const record = (key, value) => results.push(`${key} ${value}`);

  // Bytes and start-up: one browser, the two pages taking turns, after one untimed load of each.
  const browser = await Browser.launch();
  const page = await browser.newPage();
  await loadUntilPlayer(page, game);
  await loadUntilPlayer(page, base);
  const times = { game: [], base: [] };
  let bytes = {};
  for (let run = 0; run < STARTUP_RUNS; run++) {
    const order = run % 2 ? ["base", "game"] : ["game", "base"];
    for (const which of order) {
      const load = await loadUntilPlayer(page, which === "game" ? game : base);
      times[which].push(load.ms);
      bytes[which] = load.bytes;
    }
  }
  await browser.close();
  record("web_bytes_game", bytes.game);
  record("web_bytes_bare", bytes.base);
  record("web_startup_game_ms", median(times.game).toFixed(1));
  record("web_startup_bare_ms", median(times.base).toFixed(1));
  record("web_startup_runs", STARTUP_RUNS);

  // CPU: both pages at once, each in a browser of its own, so that other load
  // on the machine falls on both alike.
  const ratios = [];
  const cpu = { game: [], base: [] };
  for (let pair = 0; pair < CPU_PAIRS; pair++) {
    const runs = { game: await startForCpu(game), base: await startForCpu(base) };
    const before = {};
    for (const which of ["game", "base"]) before[which] = rendererAndGpu(await runs[which].browser.cpuByProcessType());
    await sleep(CPU_SECONDS * 1000);
    const used = {};
    for (const which of ["game", "base"]) {
      used[which] = rendererAndGpu(await runs[which].browser.cpuByProcessType()) - before[which];
      cpu[which].push(used[which]);
      await runs[which].browser.close();
    }
    ratios.push(used.game / used.base);
  }
  record("web_cpu_game_s", median(cpu.game).toFixed(3));
  record("web_cpu_bare_s", median(cpu.base).toFixed(3));
  record("web_cpu_ratio", median(ratios).toFixed(4));
  record("web_cpu_seconds", CPU_SECONDS);
  record("web_cpu_pairs", CPU_PAIRS);
  record("web_chromium", (await chromiumVersion()).replace(/\s+/g, "_"));

  server.close();
  fs.appendFileSync(resultsFile, results.join("\n") + "\n");
  console.log(results.join("\n"));
}

async function chromiumVersion() {
  const browser = await Browser.launch();
  const { product } = await browser.call("Browser.getVersion");
  await browser.close();
  return product;
}

main().catch((error) => {
  console.error(error.stack || String(error));
  process.exit(1);
});
