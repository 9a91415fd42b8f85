// The web build as an app: its manifest and icons as Chromium's installability
// check reads them (over the DevTools protocol), and its service worker: a
// reload plays with the server gone, a new build takes over at the next
// reload and leaves only its own cache, the worker answers only the page's own
// files, and a browser without workers, or one that refuses the registration,
// plays the page as it is. The page is served from a sub-path, as game hosts
// serve it. Every case runs in each engine of VASK_WEB_ENGINES where the
// engine's driver can do what it needs, and says why it skips elsewhere.
//
// node --test app_test.js, with VASK_WEB_DIR (the built page) set;
// scripts/web-test does that.
"use strict";

const assert = require("node:assert/strict");
const { execFileSync } = require("child_process");
const fs = require("fs");
const os = require("os");
const path = require("path");
const { PNG } = require("pngjs");
const { after, before, beforeEach, describe, it } = require("node:test");

const common = require("./common");
const { ENGINES, keepShot, sleep } = common;
const drivers = require("./drivers");
const { urlOf } = require("./fixture_server");
const screen = require("./screen");

const WEB_DIR = process.env.VASK_WEB_DIR;
const MAKE_WORKER = path.join(__dirname, "../../platform/web/make_worker.js");
const SUB_PATH = "/games/vask/";

const START_TIMEOUT_MS = 20000;
const WORKER_TIMEOUT_MS = 20000;
const TEST_TIMEOUT_MS = 300000;

// The page's worker caches, by name.
const CACHE_NAMES = "caches.keys().then((keys) => keys.filter((key) => key.startsWith('vask-game ')))";

// A copy of the built page in a folder of its own, which a case may change.
function copyOfPage() {
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), "vask-app-test-"));
  for (const file of fs.readdirSync(WEB_DIR)) {
    if (fs.statSync(path.join(WEB_DIR, file)).isFile()) fs.copyFileSync(path.join(WEB_DIR, file), path.join(folder, file));
  }
  return folder;
}

// A server of `folder` at SUB_PATH, closed with the engine's run (common.js's
// EngineRun), that can be stopped as a network cut off stops answering: no new
// connection, and the open ones closed.
async function serveAtSubPath(run, folder, options) {
  const server = await run.serve({ [SUB_PATH]: folder }, options);
  return { server, url: `${urlOf(server)}${SUB_PATH.slice(1)}` };
}
function cutOff(server) {
  server.close();
  server.closeAllConnections();
}

function engineCases(engine) {
  describe(engine, { timeout: TEST_TIMEOUT_MS }, () => {
    let browser;
    let page;
    let workers = null; // why the engine's driver cannot run the worker cases, or null
    const keep = (shot, name) => keepShot(shot, `app-${engine}-${name}`);

    // Polls `expression` until it is true; fails with `what` when the time is up.
    async function waitUntil(target, expression, what, timeoutMs = WORKER_TIMEOUT_MS) {
      const deadline = Date.now() + timeoutMs;
      for (;;) {
        // A page that is loading anew may not answer for a moment.
        if (await target.evaluate(expression).catch(() => false)) return;
        assert.ok(Date.now() < deadline, `${what} within ${timeoutMs / 1000} s`);
        await sleep(50);
      }
    }

    // Loads `url` (or reloads, without it) and waits for the game's first frame.
    async function startGame(target, url) {
      if (url) await target.goto(url);
      else await target.evaluate("location.reload()").catch(() => {});
      const { shot, ok, says } = await common.firstFrameAfterLoad(target, START_TIMEOUT_MS);
      // The screenshot is kept only for a failure: a message is made before the check.
      if (!ok) assert.fail(`no first frame; the page says "${says}"${shot ? `: ${keep(shot, "start")}` : ""}`);
      return shot;
    }

    // Waits until a worker controls the page and has its cache filled; resolves to the cache's name.
    async function waitForWorker(target) {
      await waitUntil(target, "!!navigator.serviceWorker.controller", "no service worker took over the page");
      await waitUntil(target, `${CACHE_NAMES}.then((names) => names.length === 1)`, "the worker filled no cache");
      return (await target.evaluate(CACHE_NAMES))[0];
    }

    const run = new common.EngineRun(engine);
    before(
      () =>
        run.hook("opening the first page and asking it for service workers", common.OPEN_TIMEOUT_MS, async () => {
          assert.ok(WEB_DIR, "VASK_WEB_DIR must name the built page");
          await run.open();
          ({ browser, page } = run);
          const probe = await serveAtSubPath(run, WEB_DIR);
          await page.goto(probe.url);
          const has = await page.evaluate("'serviceWorker' in navigator && !!navigator.serviceWorker && typeof caches === 'object'");
          if (!has) workers = `${engine} offers no service workers to the page under its driver`;
          cutOff(probe.server);
        }),
      { timeout: common.NODE_HOOK_TIMEOUT_MS },
    );
    beforeEach(() => run.check());
    after(() => run.close(), { timeout: common.NODE_HOOK_TIMEOUT_MS });

    it(`${engine}: is installable from a sub-path: no installability errors, a manifest without errors or warnings, and its icons`, async (t) => {
      if (engine !== "chromium") {
        t.skip("only Chromium's DevTools protocol reports installability and the parsed manifest");
        return;
      }
      const { server, url } = await serveAtSubPath(run, WEB_DIR);
      await startGame(page, url);
      const cdp = await page.cdp();
      const manifest = await cdp.send("Page.getAppManifest");
      assert.equal(manifest.url, `${url}manifest.webmanifest`);
      assert.deepEqual(manifest.errors, [], "the manifest's errors and warnings");
      const { installabilityErrors } = await cdp.send("Page.getInstallabilityErrors");
      assert.deepEqual(installabilityErrors, []);

      const data = JSON.parse(manifest.data);
      assert.equal(data.name, "Vask game");
      assert.deepEqual([data.display, data.orientation], ["fullscreen", "landscape"]);
      assert.deepEqual([data.background_color, data.theme_color], ["#000000", "#000000"]);
      // Relative, so that the app is the folder it is served from.
      for (const key of ["start_url", "scope"]) {
        assert.doesNotMatch(data[key], /^(\/|[a-z]+:)/, `${key} is not relative`);
        assert.equal(new URL(data[key], manifest.url).href, url, `${key} is not the page's folder`);
      }

      // Each icon is a PNG of its stated size: the player's figure in its tint,
      // and for a maskable icon, opaque black with the figure inside the
      // middle circle of 80% that a phone may cut it to.
      const wanted = [
        ["192x192", "any"],
        ["512x512", "any"],
        ["512x512", "maskable"],
      ];
      const icons = data.icons.map((icon) => [icon.sizes, icon.purpose || "any"]);
      for (const want of wanted) assert.ok(icons.some((i) => i.join() === want.join()), `no ${want.join(" ")} icon: ${JSON.stringify(data.icons)}`);
      const touchIcon = await page.evaluate(`document.querySelector("link[rel=apple-touch-icon]").getAttribute("href")`);
      const images = data.icons.map((icon) => ({ src: icon.src, size: Number(icon.sizes.split("x")[0]), maskable: icon.purpose === "maskable" }));
      images.push({ src: touchIcon, size: 180, opaque: true });
      for (const image of images) {
        const response = await fetch(new URL(image.src, manifest.url));
        assert.equal(response.status, 200, image.src);
        const png = PNG.sync.read(Buffer.from(await response.arrayBuffer()));
        assert.deepEqual([png.width, png.height], [image.size, image.size], image.src);
        let tinted = 0;
        const centre = image.size / 2;
        for (let y = 0; y < png.height; y++) {
          for (let x = 0; x < png.width; x++) {
            const i = (y * png.width + x) * 4;
            const [r, g, b, a] = png.data.subarray(i, i + 4);
            if (a > 0 && screen.isPlayerShade([r, g, b])) tinted++;
            if (image.maskable || image.opaque) {
              assert.equal(a, 255, `${image.src}: pixel ${x}, ${y} is not opaque`);
              const figure = r + g + b > 0;
              const inside = Math.hypot(x + 0.5 - centre, y + 0.5 - centre) <= 0.4 * image.size;
              if (image.maskable) assert.ok(!figure || inside, `${image.src}: the figure reaches pixel ${x}, ${y}, outside the safe circle`);
            }
          }
        }
        assert.ok(tinted > (png.width * png.height) / 20, `${image.src}: no player's figure in its tint`);
      }
    });

    it(`${engine}: plays on a reload with the server gone, after a first visit, and its worker answers only the page's own files`, async (t) => {
      if (workers) {
        t.skip(workers);
        return;
      }
      // Beside the page: a file in its folder that is not one of its files, and another origin.
      const other = await run.serve({ "/": WEB_DIR });
      const foreignUrl = JSON.stringify(`${urlOf(other)}index.html`);
      const { server, url } = await serveAtSubPath(run, WEB_DIR, { replaced: { [`${SUB_PATH}extra.txt`]: "not the page's" } });
      const fresh = await browser.newPage().catch(() => null);
      const target = fresh || page;
      try {
        await startGame(target, url);
        const cache = await waitForWorker(target);
        const names = await target.evaluate(`caches.open(${JSON.stringify(cache)}).then((c) => c.keys())
          .then((requests) => requests.map((r) => new URL(r.url).pathname).sort())`);
        const files = fs
          .readFileSync(path.join(__dirname, "../../platform/web/files.txt"), "utf8")
          .split("\n")
          .filter((line) => line && !line.startsWith("#") && line !== "service-worker.js");
        assert.deepEqual(names, files.map((file) => SUB_PATH + file).sort(), "the worker's cache is not the page's files");

        // Fetched once online: a worker that kept whatever passed through would have it.
        assert.equal(await target.evaluate(`fetch("extra.txt").then((r) => r.text())`), "not the page's");
        cutOff(server);
        await startGame(target);
        assert.equal(await target.evaluate("!!navigator.serviceWorker.controller"), true);
        // Files that are not the page's are not answered from the cache:
        // the folder's other file fails with the server gone, and another
        // origin's file comes from that origin.
        const extra = await target.evaluate(`fetch("extra.txt").then(() => "answered", () => "failed")`);
        assert.equal(extra, "failed", "the worker answered a file that is not the page's");
        const foreign = await target.evaluate(`fetch(${foreignUrl}, { mode: "no-cors" }).then(() => "answered", () => "failed")`);
        assert.equal(foreign, "answered");
        cutOff(other);
        const gone = await target.evaluate(`fetch(${foreignUrl}, { mode: "no-cors" }).then(() => "answered", () => "failed")`);
        assert.equal(gone, "failed", "the worker answered another origin's file");
        if (target.errors !== null) assert.deepEqual(target.errors.filter((e) => !/ERR_CONNECTION_REFUSED|NetworkError/.test(e)), []);
      } finally {
        if (fresh) await fresh.close();
      }
    });

    it(`${engine}: plays a new build at the reload after the one that found it, and keeps only the new build's cache`, async (t) => {
      if (workers) {
        t.skip(workers);
        return;
      }
      const folder = copyOfPage();
      const { server, url } = await serveAtSubPath(run, folder);
      const fresh = await browser.newPage().catch(() => null);
      const target = fresh || page;
      try {
        await startGame(target, url);
        const first = await waitForWorker(target);

        // Build B: one file changed, and the worker made for it as the build makes it.
        const index = path.join(folder, "index.html");
        fs.writeFileSync(index, fs.readFileSync(index, "utf8").replace("</head>", '<meta name="vask-build" content="B">\n</head>'));
        execFileSync(process.execPath, [MAKE_WORKER, folder]);

        // The reload that finds B: B's worker takes over and deletes A's cache.
        await startGame(target);
        await waitUntil(
          target,
          `${CACHE_NAMES}.then((names) => names.length === 1 && names[0] !== ${JSON.stringify(first)})`,
          "the new build's worker did not replace the old build's cache",
        );
        await startGame(target);
        const build = await target.evaluate(`(document.querySelector("meta[name=vask-build]") || {}).content || "A"`);
        assert.equal(build, "B", "the reload after the update shows the old build");
        const names = await target.evaluate(CACHE_NAMES);
        assert.equal(names.length, 1, `caches left: ${names.join(", ")}`);
        assert.notEqual(names[0], first);
        if (target.errors !== null) assert.deepEqual(target.errors, []);
      } finally {
        if (fresh) await fresh.close();
        fs.rmSync(folder, { recursive: true, force: true });
      }
    });

    // Browsers that give the page no worker: each stands in for one, before the page's own script.
    const REFUSING = [
      { name: "has no service workers", script: () => delete Navigator.prototype.serviceWorker },
      {
        name: "refuses the registration",
        script: () => {
          ServiceWorkerContainer.prototype.register = () => Promise.reject(new DOMException("refused", "SecurityError"));
        },
      },
      {
        name: "throws at the registration",
        script: () => {
          ServiceWorkerContainer.prototype.register = () => {
            throw new DOMException("refused", "SecurityError");
          };
        },
      },
    ];
    for (const refusing of REFUSING) {
      it(`${engine}: plays as it is in a browser that ${refusing.name}`, async (t) => {
        if (!page.beforeLoad) {
          t.skip(`${engine}'s driver runs no script before the page's own`);
          return;
        }
        if (workers && refusing.name !== REFUSING[0].name) {
          t.skip(workers);
          return;
        }
        // A fresh origin, which no worker of an earlier case controls.
        const { server, url } = await serveAtSubPath(run, WEB_DIR);
          const bare = await browser.newPage();
        try {
          await bare.beforeLoad(refusing.script);
          await startGame(bare, url);
          await sleep(300); // time for a refusal to surface as an error, if it were one
          assert.equal(await bare.message(), "");
          assert.equal(await bare.evaluate("!!(navigator.serviceWorker && navigator.serviceWorker.controller)"), false);
          assert.deepEqual(bare.errors, []);
        } finally {
          await bare.close();
        }
      });
    }
  });
}

for (const engine of ENGINES) engineCases(engine);
