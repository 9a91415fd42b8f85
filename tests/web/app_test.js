// The web build as an app: its manifest and icons as Chromium's installability
// check reads them (over the DevTools protocol), and its service worker: a
// reload plays with the server gone, the worker answers only the page's own
// files, and a browser without workers, or one that refuses the registration,
// plays the page as it is. Then the page on each host of host.js (redirects,
// scripts cached for hours, immutable files, compression, every file cached
// for minutes, an upload caught half-way, a portal's frame of another site):
// the first visit, a reload, a reload with the host gone and the next
// release all play, each load one release whole, the release arriving
// within two reloads and leaving only its own cache; and a release whose
// download takes seconds, with a reload and a second tab meanwhile, plays
// offline once its worker is active, and so does one whose worker waits
// installed for the older worker's request under way. The page is served from
// a sub-path, as game hosts serve it. Every case runs in each engine of
// VASK_WEB_ENGINES where the engine's driver can do what it needs, and says
// why it skips elsewhere.
//
// node --test app_test.js, with VASK_WEB_DIR (the built page) and
// VASK_WEB_TOOLS_DIR (the test pages, the next release among them) set;
// scripts/web-test does that.
"use strict";

const assert = require("node:assert/strict");
const crypto = require("crypto");
const fs = require("fs");
const os = require("os");
const path = require("path");
const { PNG } = require("pngjs");
const { after, before, beforeEach, describe, it } = require("node:test");

const common = require("./common");
const { ENGINES, keepShot, sleep } = common;
const { urlOf } = require("./fixture_server");
const { PROFILES, serveHost, servePortal, portalUrl } = require("./host");
const screen = require("./screen");
const makePage = require("../../platform/web/make_page");

const WEB_DIR = process.env.VASK_WEB_DIR;
const TOOLS_DIR = process.env.VASK_WEB_TOOLS_DIR;
const SUB_PATH = "/games/vask/";
// The frames that a page draws, once the game runs, before a case takes it that a refusal would have surfaced.
const SETTLING_FRAMES = 20;

const START_TIMEOUT_MS = 20000;
const WORKER_TIMEOUT_MS = 20000;
const TEST_TIMEOUT_MS = 300000;

// The page's worker caches, by name, and the name of a release's.
const CACHE_NAMES = "caches.keys().then((keys) => keys.filter((key) => key.startsWith('vask-game ')))";
// What the page's workers and caches are, and what the page says, in a sentence.
const PAGE_STATE = `(async () => {
  const workers = navigator.serviceWorker;
  if (!workers) return "the page (" + location.href + ") has no service workers";
  const worker = (w) => (w ? new URL(w.scriptURL).searchParams.get("release") + " " + w.state : "none");
  const registration = await workers.getRegistration();
  const held = registration ? "installing " + worker(registration.installing) + ", waiting " + worker(registration.waiting) + ", active " + worker(registration.active) : "none";
  const keys = await caches.keys();
  const message = document.getElementById("message");
  const script = document.getElementById("module").content.querySelector("script").getAttribute("src");
  return "the page of " + script + ", " + Math.round(performance.now() / 1000) + " s old; its worker: " + worker(workers.controller) + "; its registration: " + held + "; its caches: " +
    (keys.join(", ") || "none") + "; it says: " + (message && !message.hidden ? JSON.stringify(message.textContent) : "nothing");
})()`;
const cacheOf = (release) => `vask-game ${SUB_PATH} ${release.version}`;
// Registers the worker of `release` from the page, as the page does when it
// finds that release on the host, and resolves to what became of it:
// "activated", or "redundant" for a worker that did not install.
const registered = (release) => `navigator.serviceWorker.register("service-worker.js?release=${release.version}").then((registration) => {
  const worker = registration.installing || registration.waiting || registration.active;
  return new Promise((resolve) => {
    const settled = () => (worker.state === "activated" || worker.state === "redundant") && resolve(worker.state);
    worker.addEventListener("statechange", settled);
    settled();
  });
})`;

const sha256 = (bytes) => crypto.createHash("sha256").update(bytes).digest("hex");

// The two releases of the update cases: A, the shipped page, and B, the next
// release (tests/web/next_release.cpp), whose module needs a function that
// A's script lacks. B's page is written as scripts/web writes A's, from emcc's
// build beside the shipped page with B's module in place of A's. Each is
// { folder, script (its script's name), hashed (its files named by content),
// version (its worker's) }. `half` is the host's folder half-way through
// B's upload beside A's files: B's files named by content and its worker
// there, A's index.html and manifest still in place.
function makeReleases() {
  const built = path.dirname(WEB_DIR); // build/web, as scripts/web.sh has it
  const next = path.join(TOOLS_DIR, "next-release");
  const work = fs.mkdtempSync(path.join(os.tmpdir(), "vask-app-test-"));
  const build = path.join(work, "build");
  fs.mkdirSync(build);
  for (const entry of makePage.entries()) {
    const name = makePage.builtName(entry);
    if (name !== "service-worker.js") fs.copyFileSync(path.join(built, name), path.join(build, name));
  }
  fs.copyFileSync(path.join(next, "vask-game.html"), path.join(build, "index.html"));
  for (const name of ["vask-game.js", "vask-game.wasm"]) fs.copyFileSync(path.join(next, name), path.join(build, name));
  makePage.writePage(build, path.join(work, "page"));
  const half = path.join(work, "half");
  fs.mkdirSync(half);
  for (const name of fs.readdirSync(WEB_DIR)) fs.copyFileSync(path.join(WEB_DIR, name), path.join(half, name));
  for (const name of fs.readdirSync(path.join(work, "page"))) {
    if (!makePage.entries().includes(name) || name === "service-worker.js") fs.copyFileSync(path.join(work, "page", name), path.join(half, name));
  }
  const release = (folder) => {
    const files = makePage.pageFiles(folder);
    const version = /^const VERSION = "([0-9a-f]+)";$/m.exec(fs.readFileSync(path.join(folder, "service-worker.js"), "utf8"))[1];
    return { folder, script: files.find((f) => f.endsWith(".js") && f !== "service-worker.js"), hashed: files.filter((f) => /\.[0-9a-f]{10}\./.test(f)), version };
  };
  return { work, a: release(WEB_DIR), b: release(path.join(work, "page")), half: { folder: half } };
}

// Which release the page in `target` runs: its script's name and, from B's
// module, its mark. Resolves to "A" or "B", or fails when they disagree.
async function releaseOf(target, releases, what) {
  const seen = await target.evaluate(`(() => {
    const script = document.getElementById("module").content.querySelector("script").getAttribute("src");
    return { script, next: !!window.Module && Module.vaskRelease === "next" };
  })()`);
  if (seen.script === releases.a.script && !seen.next) return "A";
  if (seen.script === releases.b.script && seen.next) return "B";
  assert.fail(`${what} ran two builds: the script ${seen.script} with ${seen.next ? "B's" : "not B's"} module`);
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

    // Polls `expression` until it is true; fails with `what` when the time is
    // up, and with what the page's workers, caches and message were then.
    async function waitUntil(target, expression, what, timeoutMs = WORKER_TIMEOUT_MS) {
      const deadline = Date.now() + timeoutMs;
      for (;;) {
        // A page that is loading anew may not answer for a moment.
        if (await target.evaluate(expression).catch(() => false)) return;
        if (Date.now() >= deadline) {
          const state = await target.evaluate(PAGE_STATE).catch((error) => `the page did not answer (${error.message})`);
          assert.fail(`${what} within ${timeoutMs / 1000} s; ${state}`);
        }
        await sleep(50);
      }
    }

    // Waits for the game's first frame; `what` says which load it is.
    async function firstFrame(target, what) {
      const { shot, ok, says } = await common.firstFrameAfterLoad(target, START_TIMEOUT_MS);
      // The screenshot is kept only for a failure, with what the page's
      // workers and caches were then: a message is made before the check.
      if (!ok) {
        const state = await target.evaluate(PAGE_STATE).catch((error) => `the page did not answer (${error.message})`);
        assert.fail(`${what}: no first frame within ${START_TIMEOUT_MS / 1000} s; the page says "${says}"; ${state}${shot ? `: ${keep(shot, "start")}` : ""}`);
      }
      return shot;
    }

    // Loads `url` (or reloads, without it) and waits for the game's first
    // frame in the new document.
    async function startGame(target, url, what = "the load") {
      await target.evaluate("window.vaskOldDocument = true").catch(() => {});
      if (url) await target.goto(url);
      else await target.evaluate("location.reload()").catch(() => {});
      await waitUntil(target, "!window.vaskOldDocument", `${what}: no new document came`, START_TIMEOUT_MS);
      return firstFrame(target, what);
    }

    // Waits until the page has drawn `count` frames since watchPage.
    async function framesDrawn(target, count) {
      await common.watchPage(target);
      await waitUntil(target, `window.vaskSeen.frames >= ${count}`, `the page drew fewer than ${count} frames`, START_TIMEOUT_MS);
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
        const files = makePage.pageFiles(WEB_DIR).filter((file) => file !== "service-worker.js");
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
        const { url } = await serveAtSubPath(run, WEB_DIR);
        const bare = await browser.newPage();
        try {
          await bare.beforeLoad(refusing.script);
          await startGame(bare, url);
          await framesDrawn(bare, SETTLING_FRAMES); // time for a refusal to surface as an error, if it were one
          assert.equal(await bare.message(), "");
          assert.equal(await bare.evaluate("!!(navigator.serviceWorker && navigator.serviceWorker.controller)"), false);
          assert.deepEqual(bare.errors, []);
        } finally {
          await bare.close();
        }
      });
    }

    // A page whose requests for its script and .wasm pass the workers, as
    // Firefox may send them while a new release's worker takes over, to a
    // host that no longer has the files: the page takes them from the
    // worker's cache. Here no worker at all, and a cache that holds them.
    it(`${engine}: takes its script and .wasm from the worker's cache where the host no longer has them`, async (t) => {
      if (workers) {
        t.skip(workers);
        return;
      }
      if (!page.beforeLoad) {
        t.skip(`${engine}'s driver runs no script before the page's own, which would keep the worker out`);
        return;
      }
      const files = makePage.pageFiles(WEB_DIR).filter((file) => file.endsWith(".wasm") || /^vask-game\.[0-9a-f]+\.js$/.test(file));
      const bare = await browser.newPage();
      try {
        await bare.beforeLoad(() => delete Navigator.prototype.serviceWorker);
        const { server, url } = await serveAtSubPath(run, WEB_DIR);
        await startGame(bare, url, "the first visit");
        assert.equal(files.length, 2, `the page's script and .wasm: ${files}`);
        await bare.evaluate(`caches.open("vask-game ${SUB_PATH} kept").then((cache) => cache.addAll(${JSON.stringify(files)}))`);
        const port = server.address().port;
        cutOff(server);
        await run.serve({ [SUB_PATH]: WEB_DIR }, { port, missing: files.map((file) => SUB_PATH + file) });
        await startGame(bare, null, "a reload with the script and the .wasm gone from the host");
      } finally {
        await bare.close();
      }
    });

    // The page on each kind of host: the same steps on each, and each load
    // one release whole.
    describe(`${engine}: on each host`, () => {
      let releases;
      before(() => {
        assert.ok(TOOLS_DIR, "VASK_WEB_TOOLS_DIR must name the test pages");
        releases = makeReleases();
      });
      after(() => releases && fs.rmSync(releases.work, { recursive: true, force: true }));

      // In a portal's frame: a click on the game gives it the keys, and the
      // full-screen button is hidden where the frame may not go full screen,
      // or puts it in full screen.
      async function keysAndFullScreen(tab, frame) {
        await common.watchPage(frame);
        const box = await frame.canvasBox();
        // The portal's page has the keys until the player clicks the game.
        const portalHasKeys = await tab.evaluate(`(() => { document.getElementById("portal").focus(); return document.activeElement.id === "portal"; })()`);
        assert.ok(portalHasKeys, "the portal's page could not take the keyboard's focus from the game's frame");
        await common.clickIntoFrame(tab, frame, box, WORKER_TIMEOUT_MS);
        await waitUntil(
          frame,
          `document.hasFocus() && document.activeElement === document.getElementById("canvas")`,
          "the click on the game did not give its frame the keyboard's focus",
        );
        await frame.press("d");
        await frame.release("d");
        await common.afterEvents(frame, "keydown", 1);
        const button = await frame.evaluate(`(() => { const b = document.getElementById("fullscreen"); const r = b.getBoundingClientRect();
          return { hidden: b.hidden, enabled: !!(document.fullscreenEnabled || document.webkitFullscreenEnabled), x: r.left + r.width / 2, y: r.top + r.height / 2 }; })()`);
        if (button.hidden) {
          assert.equal(button.enabled, false, "the full-screen button is hidden in a frame that may go full screen");
          return;
        }
        await tab.click(button.x, button.y);
        await waitUntil(frame, "!!(document.fullscreenElement || document.webkitFullscreenElement)", "the full-screen button did not put the frame in full screen");
        await frame.evaluate("document.exitFullscreen()");
        await waitUntil(frame, "!document.fullscreenElement", "the frame did not leave full screen");
      }

      // A host of `profile` serving `release` (with serveHost's `options`), closed with the run.
      async function host(release, profile, options) {
        const server = await serveHost(release.folder, SUB_PATH, profile, options);
        run.servers.push(server);
        return server;
      }

      // Each host with the page's worker, and in a browser without one, as
      // at a first visit after a release.
      const WAYS = [
        { name: "with its worker", worker: true },
        { name: "without a worker", worker: false },
      ];
      for (const profile of PROFILES) {
        for (const way of WAYS) {
          it(`${engine}: ${profile.name}, ${way.name}: the first visit, a reload, one with the host gone and the next release each play one release whole`, async (t) => {
            if (way.worker && workers) {
              t.skip(workers);
              return;
            }
            if (!way.worker && !page.beforeLoad) {
              t.skip(`${engine}'s driver runs no script before the page's own, which would take the worker away`);
              return;
            }
            const noWorker = !way.worker;
            const tab = (await browser.newPage().catch(() => null)) || page;
            try {
              if (noWorker) await tab.beforeLoad(() => delete Navigator.prototype.serviceWorker);
              // As a player's browser: the HTTP cache on, so that the host's headers count.
              if (tab.useHttpCache) await tab.useHttpCache();
              let server = await host(releases.a, profile);
              const port = server.address().port;
              const folder = `http://127.0.0.1:${port}${SUB_PATH}`;
              let target = tab;
              let portal = null;
              if (profile.framed) {
                portal = await servePortal(folder);
                run.servers.push(portal);
                target = tab.frame(folder);
              }
              // Each address of the page: the folder, its index.html and, where the host redirects it, the folder without its slash.
              const addresses = profile.framed ? [folder] : [folder, `${folder}index.html`, ...(profile.slash ? [folder.slice(0, -1)] : [])];
              const visit = (address) => (profile.framed ? portalUrl(portal) : address);
              const play = async (url, what, expected) => {
                if (profile.framed && url) {
                  await tab.goto(url);
                  await firstFrame(target, what);
                } else {
                  await startGame(target, url, what);
                }
                const release = await releaseOf(target, releases, what);
                if (expected) assert.equal(release, expected, `${what} played release ${release}`);
                return release;
              };

              for (const address of addresses) await play(visit(address), `the first visit of ${address}`, "A");
              if (profile.framed) await keysAndFullScreen(tab, target);
              await play(null, "a reload", "A");
              if (!noWorker) {
                await waitForWorker(target);
                await play(null, "a reload that the worker answers", "A");
                cutOff(server);
                await play(null, "a reload with the host gone", "A");
                // The folder without its slash is outside the worker's folder: only the host's redirect answers it.
                for (const address of addresses.slice(0, 2)) await play(visit(address), `a visit of ${address} with the host gone`, "A");
              }

              // The next release, at the same address.
              cutOff(server);
              if (profile.halfUploaded) {
                // B's worker beside A's index.html: every load plays A whole,
                // and B's worker refuses a release of mixed files.
                server = await host(releases.half, profile, { port });
                await play(null, "a reload during the upload", "A");
                if (!noWorker) {
                  assert.equal(await target.evaluate(registered(releases.b)), "redundant", "B's worker installed beside A's index.html");
                  assert.equal(await target.evaluate(`caches.has(${JSON.stringify(cacheOf(releases.b))})`), false, "B's worker left a cache of a mixed release");
                  await play(null, "a reload after B's worker was refused", "A");
                }
                cutOff(server);
              }
              server = await host(releases.b, profile, { port });
              let release = await play(null, "the first reload after the release");
              if (release === "A" && !noWorker) {
                // The page that found the release registered its worker, which
                // took over the page; while a page of A may still be loading,
                // its files are A's, from A's cache, with the host gone too.
                await waitUntil(
                  target,
                  `navigator.serviceWorker.controller && new URL(navigator.serviceWorker.controller.scriptURL).searchParams.get("release") === ${JSON.stringify(releases.b.version)}`,
                  "the next release's worker did not take over the page",
                );
                cutOff(server);
                for (const name of releases.a.hashed) {
                  const digest = await target.evaluate(`fetch(${JSON.stringify(name)})
                    .then((r) => (r.ok ? r.arrayBuffer() : Promise.reject(new Error(String(r.status)))))
                    .then((b) => crypto.subtle.digest("SHA-256", b))
                    .then((d) => Array.from(new Uint8Array(d), (x) => x.toString(16).padStart(2, "0")).join(""), (e) => "failed: " + e.message)`);
                  assert.equal(digest, sha256(fs.readFileSync(path.join(releases.a.folder, name))), `a page of A under B's worker got another ${name}`);
                }
                server = await host(releases.b, profile, { port });
              }
              if (release !== "B") release = await play(null, "the second reload after the release");
              assert.equal(release, "B", "the next release did not arrive within two reloads");
              if (!noWorker) {
                await onlyTheNextReleasesCacheLeft(target);
              }
            } finally {
              if (tab !== page) await tab.close();
            }
          });
        }
      }

      // Waits until release B's cache is the only one of `target`'s origin:
      // A's went once no page used it.
      function onlyTheNextReleasesCacheLeft(target) {
        return waitUntil(
          target,
          `${CACHE_NAMES}.then((names) => names.length === 1 && names[0] === ${JSON.stringify(cacheOf(releases.b))})`,
          "the old release's cache was not deleted once no page used it",
        );
      }

      // Waits until B's worker is the active one of `target`'s registration,
      // with none installing or waiting; `what` says what did not happen.
      function nextReleasesWorkerActive(target, what) {
        return waitUntil(
          target,
          `navigator.serviceWorker.getRegistration().then((r) => !!r && !!r.active && !r.installing && !r.waiting &&
            new URL(r.active.scriptURL).searchParams.get("release") === ${JSON.stringify(releases.b.version)})`,
          what,
        );
      }

      // Loads `url` in `target` (or reloads it) and resolves to the release that plays there.
      async function played(target, url, what) {
        await startGame(target, url, what);
        return releaseOf(target, releases, what);
      }

      // The start of an update race: release A played at a first visit in
      // `tab`, from a host of its own whose port the next release keeps, with
      // A's worker active.
      async function firstVisitOfA(tab) {
        if (tab.useHttpCache) await tab.useHttpCache();
        const profile = PROFILES[0];
        const server = await host(releases.a, profile);
        const port = server.address().port;
        const folder = `http://127.0.0.1:${port}${SUB_PATH}`;
        assert.equal(await played(tab, folder, "the first visit"), "A");
        await waitForWorker(tab);
        return { profile, server, port, folder };
      }

      // A download of the next release that takes seconds, as on a phone: the
      // host holds B's .wasm back while a reload and a second tab load A under
      // A's worker, which is still the active one. Once B's worker is active,
      // B plays, and plays with the host gone: its cache is whole.
      it(`${engine}: an update whose download takes seconds, with a reload and a second tab meanwhile, plays and plays offline once it is active`, async (t) => {
        if (workers) {
          t.skip(workers);
          return;
        }
        const fresh = await browser.newPage().catch(() => null);
        const tab = fresh || page;
        let second = null;
        let letGo = () => {};
        try {
          const { profile, server: first, port, folder } = await firstVisitOfA(tab);
          cutOff(first);

          const wasm = releases.b.hashed.find((name) => name.endsWith(".wasm"));
          const held = new Promise((resolve) => (letGo = resolve));
          let asked = 0;
          const hold = (name) => (name === wasm ? (asked++, held) : null);
          let server = await host(releases.b, profile, { port, hold });
          // A check of A's worker's address, as the browser's own update check
          // makes one, finds B's worker there, which does not install under
          // A's address. The check is made by registering that address anew
          // (with another updateViaCache, which the register algorithm checks
          // as an update): Chromium holds a registration.update() back for
          // seconds to a minute after the worker's install, by no rule of the
          // page's or the host's.
          const checked = await tab.evaluate(`navigator.serviceWorker.getRegistration().then((registration) => new Promise((resolve) => {
            setTimeout(() => resolve("no answer: " + JSON.stringify([registration.installing, registration.waiting, registration.active].map((w) => w && w.state))), ${WORKER_TIMEOUT_MS});
            registration.addEventListener("updatefound", () => {
              const worker = registration.installing;
              const settled = () => (worker.state === "activated" || worker.state === "redundant") && resolve(worker.state);
              worker.addEventListener("statechange", settled);
              settled();
            });
            const address = "service-worker.js" + new URL(registration.active.scriptURL).search;
            navigator.serviceWorker.register(address, { updateViaCache: "none" }).catch((error) => resolve("no check: " + error.message));
          }))`);
          assert.equal(checked, "redundant", "B's worker installed under A's worker's address");
          assert.equal(await played(tab, null, "the reload that finds the release"), "A");
          for (const deadline = Date.now() + WORKER_TIMEOUT_MS; asked === 0; await sleep(50)) {
            assert.ok(Date.now() < deadline, `the next release's worker did not ask for ${wasm} within ${WORKER_TIMEOUT_MS / 1000} s`);
          }
          assert.equal(await played(tab, null, "a reload while the release downloads"), "A");
          second = fresh && (await browser.newPage());
          if (second) {
            if (second.useHttpCache) await second.useHttpCache();
            assert.equal(await played(second, folder, "a second tab while the release downloads"), "A");
          } else {
            t.diagnostic(`${engine}'s driver opens no second page: the reload alone while the release downloads`);
          }
          letGo();

          await nextReleasesWorkerActive(tab, "the next release's worker did not become the active one");
          // A tab in the background draws no frames in Firefox.
          if (second) await second.close();
          second = null;
          assert.equal(await played(tab, null, "a reload once the release's worker is active"), "B");
          cutOff(server);
          assert.equal(await played(tab, null, "a reload with the host gone once the release's worker is active"), "B");
          await onlyTheNextReleasesCacheLeft(tab);
        } finally {
          letGo();
          if (second) await second.close();
          if (fresh) await fresh.close();
        }
      });

      // The next release's worker waits, installed, while the older worker
      // still answers a request (a browser activates a worker only once the
      // one before has no event under way): the host holds back a request
      // that the older worker passes to it, a file named by content that no
      // cache holds. A reload meanwhile plays A under A's worker, which must
      // leave B's cache alone. The network then goes, ending the held
      // request, and B's worker takes over with no host to fetch from: its
      // cache alone must play B offline.
      it(`${engine}: an update kept waiting by a request of the older worker's page keeps its cache, and plays offline once it is active`, async (t) => {
        if (workers) {
          t.skip(workers);
          return;
        }
        const fresh = await browser.newPage().catch(() => null);
        const tab = fresh || page;
        let letGo = () => {};
        try {
          const { profile, server: first, port } = await firstVisitOfA(tab);
          assert.equal(await played(tab, null, "a reload that A's worker answers"), "A");
          cutOff(first);

          const slow = "slow.0123456789.png";
          const held = new Promise((resolve) => (letGo = resolve));
          let asked = 0;
          const hold = (name) => (name === slow ? (asked++, held) : null);
          let server = await host(releases.b, profile, { port, hold });
          await tab.evaluate(`(window.vaskSlow = fetch(${JSON.stringify(slow)}).then((r) => r.status, () => "failed")) && true`);
          for (const deadline = Date.now() + WORKER_TIMEOUT_MS; asked === 0; await sleep(50)) {
            assert.ok(Date.now() < deadline, `A's worker did not pass the page's request for ${slow} to the host within ${WORKER_TIMEOUT_MS / 1000} s`);
          }
          await tab.evaluate(`navigator.serviceWorker.register("service-worker.js?release=${releases.b.version}").then(() => true)`);
          const waitingB = `navigator.serviceWorker.getRegistration().then((r) => !!r && !!r.waiting &&
            new URL(r.waiting.scriptURL).searchParams.get("release") === ${JSON.stringify(releases.b.version)})`;
          await waitUntil(tab, waitingB, "the next release's worker did not install and wait while A's worker answered a request");
          assert.equal(await played(tab, null, "a reload while the next release's worker waits"), "A");
          assert.equal(await tab.evaluate(waitingB), true, "the next release's worker did not wait for A's worker's request");
          cutOff(server);

          await nextReleasesWorkerActive(
            tab,
            "the next release's worker did not become the active one once A's worker's request had ended",
          );
          assert.equal(await played(tab, null, "a reload with the host gone once the release's worker is active"), "B");
          await onlyTheNextReleasesCacheLeft(tab);
        } finally {
          letGo();
          if (fresh) await fresh.close();
        }
      });
    });
  });
}

for (const engine of ENGINES) engineCases(engine);
