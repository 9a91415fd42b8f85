// The web build under fingers: on an emulated phone the page fits the screen
// held either way, never pans or zooms, and offers full screen; a finger steps
// the player as a held key does; a desktop mouse never steps it. Every engine
// of VASK_WEB_ENGINES (drivers.js's engines; all of them when unset) runs the
// cases its driver can, through drivers.js, and each test names its engine.
// Only Chromium emulates a phone's screen (over the DevTools protocol).
// Firefox's fingers go through puppeteer's touchscreen over WebDriver BiDi,
// WebKit's through W3C WebDriver touch actions; both draw WebGL only on an X
// display (DISPLAY).
//
// node --test touch_test.js, with VASK_WEB_DIR (the built page) set;
// scripts/web-test does that.
"use strict";

const assert = require("node:assert/strict");
const { after, afterEach, before, beforeEach, describe, it } = require("node:test");

const common = require("./common");
const { ENGINES, MOVE_DELAY, afterEvents, keepShot, mostSteps, sleep, walkUpToTree, watchPage } = common;
const { urlOf } = require("./fixture_server");
const screen = require("./screen");

const WEB_DIR = process.env.VASK_WEB_DIR;

const CANVAS_WIDTH = 1280; // canvas pixels
const CANVAS_HEIGHT = 720; // canvas pixels
const START_TIMEOUT_MS = 20000;
const FRAME_TIMEOUT_MS = 5000;
const TEST_TIMEOUT_MS = 300000;

// A phone held upright and on its side: CSS pixels, 3 device pixels to one.
const DEVICE_SCALE = 3;
const PORTRAIT = { name: "portrait", width: 390, height: 844, scale: DEVICE_SCALE, angle: 0, type: "portraitPrimary" };
const LANDSCAPE = { name: "landscape", width: 844, height: 390, scale: DEVICE_SCALE, angle: 90, type: "landscapePrimary" };
// A desktop window of a phone's shape held upright: a mouse, no touch points.
const TALL_DESKTOP = { name: "a tall desktop window", width: 600, height: 900, scale: 1, angle: 0, type: "portraitPrimary", touch: false };

// Canvas pixels: the player's centre, points right of and above it, and one
// inside the player's 32 x 32 cell (624 to 655, 344 to 375) but off its centre.
const CENTRE = { x: 640, y: 360 };
const RIGHT = { x: 1000, y: 380 };
const ABOVE = { x: 660, y: 100 };
const IN_CELL = { x: 652, y: 348 };
// Points farther right, and left of the player.
const FAR_RIGHT = { x: 1150, y: 330 };
const LEFT = { x: 250, y: 380 };
const FAR_LEFT = { x: 120, y: 340 };

// Where a driver cannot show the page as a phone does.
const NO_PHONE = "only Chromium's DevTools protocol emulates a phone's screen, zoom and trusted taps here";

const row = (from, to) => Array.from({ length: to - from + 1 }, (_, i) => [from + i, 0]);

// The cells (right, up) by which the player went right and then up between two
// maps, at most `mostRight` and `mostUp`: the one pair that fits; null when none
// or several fit.
function rightThenUp(before, after, mostRight, mostUp) {
  const pairs = [];
  for (let right = 0; right <= mostRight; right++) {
    for (let up = 0; up <= mostUp; up++) pairs.push({ right, up });
  }
  const found = screen.onlyShift(before, after, pairs.map(({ right, up }) => [right, -up]));
  return found === null ? null : pairs[found];
}

// The cases, in a browser of `engine`.
function engineCases(engine) {
  describe(engine, () => {
    let server;
    let browser;
    let page;
    let gameUrl;
    const fingers = new Map(); // the points down, by id, in CSS pixels

    // Keeps a screenshot as a PNG, for looking at a failure.
    const keep = (shot, name) => keepShot(shot, `touch-${engine}-${name}`);

    // The page's viewport as the screen shows it, in device pixels.
    async function viewportShot() {
      const view = await page.evaluate("({ width: innerWidth, height: innerHeight })");
      return page.screenshot({ x: 0, y: 0, width: view.width, height: view.height });
    }

    // Polls the page until `expression` is true, or the time is up; says whether it came true.
    async function waitUntil(expression, timeoutMs = FRAME_TIMEOUT_MS) {
      const deadline = Date.now() + timeoutMs;
      for (;;) {
        if (await page.evaluate(expression)) return true;
        if (Date.now() >= deadline) return false;
        await sleep(20);
      }
    }

    // The canvas as drawn, in canvas pixels: the screenshot holds it at the page's
    // scale in device pixels, and each canvas pixel is read at its centre. Exact
    // where the page scales the canvas up, as it does in landscape. The shot is
    // taken of whole CSS pixels around the canvas's box, which need not lie on them.
    async function capture() {
      const box = await page.canvasBox();
      if (!box) return null;
      const clip = { x: Math.floor(box.x), y: Math.floor(box.y) };
      clip.width = Math.ceil(box.x + box.width) - clip.x;
      clip.height = Math.ceil(box.y + box.height) - clip.y;
      const device = await page.screenshot(clip);
      const scale = device.width / clip.width; // device pixels per CSS pixel
      const pixels = Buffer.alloc(CANVAS_WIDTH * CANVAS_HEIGHT * 3);
      for (let y = 0; y < CANVAS_HEIGHT; y++) {
        const cssY = box.y - clip.y + ((y + 0.5) * box.height) / CANVAS_HEIGHT;
        const dy = Math.min(device.height - 1, Math.floor(cssY * scale));
        for (let x = 0; x < CANVAS_WIDTH; x++) {
          const cssX = box.x - clip.x + ((x + 0.5) * box.width) / CANVAS_WIDTH;
          const dx = Math.min(device.width - 1, Math.floor(cssX * scale));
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

    // A frame drawn after the page had `count` of the fingers' `type` events
    // since the game's load (a lift or a cancel), and after a frame that read
    // the last: a step of a frame that read the finger still down may come
    // before it, none after it.
    async function frameAfter(type, count = 1) {
      await afterEvents(page, type, count);
      const { shot } = await waitForFrame(() => true);
      return shot;
    }

    async function startGame(url = gameUrl) {
      await page.goto(url);
      const { shot, ok } = await waitForFrame(
        (s) => screen.showsPlayerCentred(s) && screen.showsFpsCounter(s),
        START_TIMEOUT_MS,
      );
      if (!ok) assert.fail(`no first frame: ${shot ? keep(shot, "start") : "no canvas"}`);
      await watchPage(page);
      return shot;
    }

    // A fresh game of the layout of `seed` (OPEN_LAYOUT_SEED unless named), whose
    // first frame is checked to show every cell of `cells` ([dx, dy] from the
    // player's) free of trees.
    async function startGameWithFreeCells(cells, seed = common.OPEN_LAYOUT_SEED) {
      const shot = await startGame(common.withSeed(gameUrl, seed));
      const map = screen.treeMap(shot);
      const taken = cells.find(([dx, dy]) => map.at(dx, dy) !== 0);
      if (taken) assert.fail(`the layout of seed ${seed} does not show the cell at (${taken.join(", ")}) from the player free: ${keep(shot, "seeded")}`);
      return shot;
    }

    // One finger event at canvas pixels: `points` are { x, y, id }, sent in the
    // CSS pixels of the page's layout. A touchEnd lifts the points it lists; a
    // touchCancel lists none and cancels them all.
    async function touch(type, points) {
      const box = await page.canvasBox();
      const touchPoints = points.map((p) => ({
        x: box.x + (p.x * box.width) / CANVAS_WIDTH,
        y: box.y + (p.y * box.height) / CANVAS_HEIGHT,
        id: p.id || 0,
      }));
      if (type === "touchStart") await page.touch.down(touchPoints);
      if (type === "touchMove") await page.touch.move(touchPoints);
      if (type === "touchEnd") await page.touch.up(touchPoints);
      if (type === "touchCancel") await page.touch.cancel();
      if (type === "touchStart") touchPoints.forEach((p) => fingers.set(p.id, p));
      if (type === "touchEnd") touchPoints.forEach((p) => fingers.delete(p.id));
      if (type === "touchCancel") fingers.clear();
    }

    // Lifts the fingers that a failed case left down, so that they do not walk the next one.
    async function liftFingers() {
      if (fingers.size === 0) return;
      const touchPoints = [...fingers.values()];
      fingers.clear();
      await page.touch.up(touchPoints).catch(() => {});
    }

    const expectStill = common.stillWatcher(waitForFrame, keep);

    // Why the driver's fingers cannot step the player, or null when they can:
    // a finger held on the player's cell must reach the page as touch events,
    // which is what raylib reads touch points from.
    async function touchEventsMissing() {
      await startGame();
      await page.evaluate(`(() => {
        window.vaskEvents = [];
        for (const type of ["touchstart", "touchend", "pointerdown", "mousedown"]) {
          window.addEventListener(type, (e) => window.vaskEvents.push(e.pointerType ? type + " (" + e.pointerType + ")" : type), true);
        }
      })()`);
      await touch("touchStart", [CENTRE]);
      await touch("touchEnd", [CENTRE]);
      // However late the driver's events come; a driver that sends mouse events
      // for fingers takes the whole wait.
      await waitUntil(`window.vaskEvents.includes("touchend")`);
      const events = await page.evaluate("window.vaskEvents");
      if (events.includes("touchstart") && events.includes("touchend")) return null;
      return `${engine}'s driver sends a finger as ${events.join(", ") || "no events"}, no touchstart and touchend`;
    }

    // Keeps in the page a record of the touchstarts and touchends that the
    // browser sends (not the page's own) and counts its display frames, so that
    // a case can look at the frames after them.
    async function recordTouches() {
      await page.evaluate(`(() => {
        window.vaskFrames = 0;
        const count = () => { window.vaskFrames++; requestAnimationFrame(count); };
        requestAnimationFrame(count);
        window.vaskTouches = [];
        for (const type of ["touchstart", "touchend"]) {
          window.addEventListener(type, (e) => {
            if (e.isTrusted) window.vaskTouches.push({ type, changed: e.changedTouches.length, down: e.touches.length, frame: window.vaskFrames });
          }, true);
        }
      })()`);
    }

    // Waits until the page has had a `type` event that leaves `down` fingers on
    // the screen and two frames after it, so that a whole frame has read what
    // it left; resolves to the page's record of the `type` events.
    async function touchesThenFrames(type, down) {
      const had = await waitUntil(`(() => {
        const last = window.vaskTouches[window.vaskTouches.length - 1];
        return !!last && last.type === "${type}" && last.down === ${down} && window.vaskFrames >= last.frame + 2;
      })()`);
      assert.ok(had, `the page had no ${type} leaving ${down} fingers down, or no two frames after it`);
      return page.evaluate(`window.vaskTouches.filter((e) => e.type === "${type}")`);
    }

    // Why the driver cannot lift two fingers in one touchend (as iOS does), or
    // null when it can: two fingers on the player's cell, lifted by one call.
    async function liftTogetherMissing() {
      await startGame();
      await recordTouches();
      const both = [{ ...IN_CELL, id: 1 }, { ...CENTRE, id: 2 }];
      await touch("touchStart", both);
      await touchesThenFrames("touchstart", 2);
      await touch("touchEnd", both);
      const ends = await touchesThenFrames("touchend", 0);
      if (ends.some((e) => e.changed === 2)) return null;
      return `${engine}'s driver lifts two fingers of one call as ${ends.length} touchends of ${ends.map((e) => e.changed).join(", ")} finger(s)`;
    }

    const run = new common.EngineRun(engine);
    before(
      () =>
        run.hook("opening the first page", common.OPEN_TIMEOUT_MS, async () => {
          assert.ok(WEB_DIR, "VASK_WEB_DIR must name the built page");
          server = await run.serve({ "/": WEB_DIR });
          gameUrl = urlOf(server);
          await run.open();
          ({ browser, page } = run);
        }),
      { timeout: common.NODE_HOOK_TIMEOUT_MS },
    );
    beforeEach(() => run.check());
    after(() => run.close(), { timeout: common.NODE_HOOK_TIMEOUT_MS });

    describe(`${engine}: the page on a phone`, { timeout: TEST_TIMEOUT_MS, skip: engine === "chromium" ? false : NO_PHONE }, () => {
      afterEach(liftFingers);
      for (const phone of [PORTRAIT, LANDSCAPE]) {
        it(`${engine}: shows the whole frame, counter and status line included, unzoomed in ${phone.name}`, async () => {
          await page.phone(phone);
          await startGame();
          const view = await page.evaluate(`({ width: innerWidth, height: innerHeight, scale: visualViewport.scale, scrollX, scrollY })`);
          assert.deepEqual(view, { width: phone.width, height: phone.height, scale: 1, scrollX: 0, scrollY: 0 });
          const box = await page.canvasBox();
          assert.deepEqual([box.pixelWidth, box.pixelHeight], [CANVAS_WIDTH, CANVAS_HEIGHT]);
          // The largest 16:9 box that fits, centred.
          const width = Math.min(phone.width, (phone.height * 16) / 9);
          const near = (a, b) => Math.abs(a - b) <= 0.5;
          assert.ok(near(box.width, width) && near(box.height, (width * 9) / 16), `the canvas is ${box.width} x ${box.height}`);
          assert.ok(near(box.x, (phone.width - box.width) / 2) && near(box.y, (phone.height - box.height) / 2), `at ${box.x}, ${box.y}`);

          // The viewport as the phone shows it: the counter and the status line are in it.
          const shot = await viewportShot();
          const scale = (box.width * DEVICE_SCALE) / CANVAS_WIDTH; // device pixels per canvas pixel
          const band = (top, bottom) => ({
            left: Math.floor(box.x * DEVICE_SCALE),
            top: Math.floor((box.y + (top * box.height) / CANVAS_HEIGHT) * DEVICE_SCALE),
            right: Math.ceil(box.x * DEVICE_SCALE + screen.TEXT_RIGHT * scale),
            bottom: Math.ceil((box.y + (bottom * box.height) / CANVAS_HEIGHT) * DEVICE_SCALE),
          });
          const counter = band(5, screen.STATUS_TOP);
          const status = band(screen.STATUS_TOP, screen.TEXT_BOTTOM);
          if (counter.top < 0 || status.bottom > shot.height) assert.fail(`the text lies outside the viewport: ${keep(shot, phone.name)}`);
          if (!screen.anyPixel(shot, counter, screen.isCounterColour)) assert.fail(`no counter: ${keep(shot, phone.name)}`);
          if (!screen.anyPixel(shot, status, (c) => screen.same(c, screen.STATUS_RED))) assert.fail(`no status line: ${keep(shot, phone.name)}`);
        });
      }

      it(`${engine}: keeps the cells sharp where it scales the canvas up`, async () => {
        await page.phone(LANDSCAPE);
        await page.goto(gameUrl);
        assert.ok(await waitUntil(`!document.getElementById("canvas").hidden`, START_TIMEOUT_MS), "the canvas stays hidden");
        // The player's cell on the page, in device pixels: scaled without
        // smoothing it holds only the few colours of the figure's own pixels,
        // smoothed many blends of them. The game's exact colours are not looked
        // for, since smoothing changes them.
        const box = await page.canvasBox();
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
          shot = await viewportShot();
          colours = new Set();
          for (let y = top; y < bottom; y++) {
            for (let x = left; x < right; x++) colours.add(screen.at(shot, x, y).join(" "));
          }
          // Until the figure is drawn, the cell is black.
          if (colours.size > 1 || Date.now() >= deadline) break;
          await sleep(50);
        }
        if (colours.size <= 1) assert.fail(`the player is not drawn: ${keep(shot, "sharp")}`);
        if (colours.size > 8) assert.fail(`${colours.size} colours in the player's cell: ${keep(shot, "sharp")}`);
      });

      it(`${engine}: does not zoom on a two-finger spread, on the canvas or beside it`, async () => {
        await page.phone(PORTRAIT);
        await startGame();
        const box = await page.canvasBox();
        // Canvas pixels halfway down the black under the canvas that portrait leaves, and on the canvas.
        const below = (((PORTRAIT.height + box.y + box.height) / 2 - box.y) * CANVAS_HEIGHT) / box.height;
        for (const y of [below, 500]) {
          await touch("touchStart", [{ x: 560, y, id: 1 }, { x: 720, y, id: 2 }]);
          for (let step = 1; step <= 10; step++) {
            await touch("touchMove", [{ x: 560 - step * 50, y, id: 1 }, { x: 720 + step * 50, y, id: 2 }]);
            await sleep(16);
          }
          await touch("touchEnd", [{ x: 60, y, id: 1 }, { x: 1220, y, id: 2 }]);
          // Time for a zoom or a scroll that the spread began to show.
          await common.waitForFramesDrawn(page, 20);
          const view = await page.evaluate("({ scale: visualViewport.scale, x: scrollX, y: scrollY })");
          assert.deepEqual(view, { scale: 1, x: 0, y: 0 }, `after a spread at canvas y ${y}`);
        }
      });

      it(`${engine}: offers full screen beside the frame, enters it on a tap and shows the frame whole there`, async () => {
        const BUTTON = `(() => { const r = document.getElementById("fullscreen").getBoundingClientRect();
          return { hidden: document.getElementById("fullscreen").hidden, x: r.left, y: r.top, width: r.width, height: r.height }; })()`;
        for (const phone of [PORTRAIT, LANDSCAPE]) {
          await page.phone(phone);
          await startGame();
          const place = await page.evaluate(BUTTON);
          const box = await page.canvasBox();
          assert.equal(place.hidden, false, "no full-screen button");
          const apart =
            place.x >= box.x + box.width || place.x + place.width <= box.x || place.y >= box.y + box.height || place.y + place.height <= box.y;
          assert.ok(apart, `${phone.name}: the button ${JSON.stringify(place)} lies on the frame ${JSON.stringify(box)}`);
        }
        // A tap is a trusted user gesture, which a browser asks for before full screen.
        const place = await page.evaluate(BUTTON);
        const tap = [{ x: place.x + place.width / 2, y: place.y + place.height / 2, id: 0 }];
        await page.touch.down(tap);
        await page.touch.up(tap);
        const entered = await waitUntil("document.fullscreenElement === document.documentElement");
        assert.ok(entered, "the page did not enter full screen");
        // The button goes once the browser has said that the page is full screen.
        assert.ok(await waitUntil(`document.getElementById("fullscreen").hidden`), "the button stays in full screen");
        const box = await page.canvasBox();
        const view = await page.evaluate("({ width: innerWidth, height: innerHeight })");
        assert.deepEqual([box.pixelWidth, box.pixelHeight], [CANVAS_WIDTH, CANVAS_HEIGHT]);
        assert.ok(box.x >= 0 && box.y >= 0 && box.x + box.width <= view.width + 0.5 && box.y + box.height <= view.height + 0.5);
        const { shot, ok } = await waitForFrame((s) => screen.showsPlayerCentred(s) && screen.showsFpsCounter(s));
        if (!ok) assert.fail(`no frame in full screen: ${keep(shot, "fullscreen")}`);
        await page.evaluate("document.exitFullscreen()");
        assert.ok(
          await waitUntil(`!document.fullscreenElement && !document.getElementById("fullscreen").hidden`),
          "the page did not leave full screen, or the button did not come back",
        );
      });

      it(`${engine}: says under the frame to turn the phone in portrait, and nothing of it in landscape or on a desktop`, async () => {
        const TURN = `(() => { const t = document.getElementById("turn"); const r = t.getBoundingClientRect();
          return { shown: getComputedStyle(t).display !== "none" && r.height > 0, text: t.textContent, top: r.top, bottom: r.bottom }; })()`;
        await page.phone(PORTRAIT);
        await startGame();
        const line = await page.evaluate(TURN);
        const box = await page.canvasBox();
        assert.ok(line.shown, "no line in portrait");
        assert.match(line.text, /^Turn the phone sideways/);
        assert.ok(line.top >= box.y + box.height && line.bottom <= PORTRAIT.height, `the line (${line.top} to ${line.bottom}) is not under the frame (to ${box.y + box.height})`);
        for (const [name, phone] of [["landscape", LANDSCAPE], [TALL_DESKTOP.name, TALL_DESKTOP], ["the desktop viewport", null]]) {
          await page.phone(phone);
          await page.goto(gameUrl);
          assert.ok(await waitUntil(`!document.getElementById("canvas").hidden`, START_TIMEOUT_MS), `${name}: the canvas stays hidden`);
          assert.equal((await page.evaluate(TURN)).shown, false, `the line shows in ${name}`);
        }
      });

      it(`${engine}: asks for landscape on entering full screen, and plays on when the browser refuses`, async () => {
        const locking = await browser.newPage();
        try {
          // As a browser that refuses the lock: the page's asks are recorded.
          await locking.beforeLoad(() => {
            window.vaskLocks = [];
            screen.orientation.lock = (type) => {
              window.vaskLocks.push(type);
              return Promise.reject(new DOMException("no lock here", "NotSupportedError"));
            };
          });
          await locking.phone(PORTRAIT);
          await locking.goto(gameUrl);
          const deadline = Date.now() + START_TIMEOUT_MS;
          while (!(await locking.canvasBox()) && Date.now() < deadline) await sleep(20);
          assert.ok(await locking.canvasBox(), "the canvas stays hidden");
          const place = await locking.evaluate(`(() => { const r = document.getElementById("fullscreen").getBoundingClientRect();
            return { x: r.left + r.width / 2, y: r.top + r.height / 2 }; })()`);
          await locking.touch.down([{ ...place, id: 0 }]);
          await locking.touch.up([{ ...place, id: 0 }]);
          const entered = Date.now() + FRAME_TIMEOUT_MS;
          while (!(await locking.evaluate("window.vaskLocks.length > 0")) && Date.now() < entered) await sleep(20);
          assert.deepEqual(await locking.evaluate("window.vaskLocks"), ["landscape"], "no lock asked for on entering full screen");
          // Time for a refusal to surface as an error, if it were one.
          await watchPage(locking);
          await common.waitForFramesDrawn(locking, 12);
          assert.equal(await locking.message(), "", "the page shows a message after the refusal");
          assert.deepEqual(locking.errors, []);
          await locking.evaluate("document.fullscreenElement && document.exitFullscreen()");
        } finally {
          await locking.close();
        }
      });

      it(`${engine}: shows no full-screen button where the browser has no full-screen API`, async () => {
        await page.phone(PORTRAIT);
        const bare = await browser.newPage();
        try {
          // As iPhone Safari: no requestFullscreen on elements, fullscreenEnabled unset.
          await bare.beforeLoad(() => {
            delete Element.prototype.requestFullscreen;
            delete Element.prototype.webkitRequestFullscreen;
            Object.defineProperty(Document.prototype, "fullscreenEnabled", { get: () => undefined });
          });
          await bare.goto(gameUrl);
          const deadline = Date.now() + START_TIMEOUT_MS;
          while (!(await bare.canvasBox()) && Date.now() < deadline) await sleep(20);
          assert.ok(await bare.canvasBox(), "the canvas stays hidden");
          assert.equal(await bare.evaluate(`document.getElementById("fullscreen").hidden`), true);
        } finally {
          await bare.close();
        }
      });
    });

    describe(`${engine}: touch stepping`, { timeout: TEST_TIMEOUT_MS }, () => {
      // Why no case here can run, or null.
      let missing = null;
      // Why no case of fingers lifted together can run, or null.
      let notTogether = null;
      before(
        () =>
          run.hook("showing the page for fingers and sending a first touch", common.HOOK_TIMEOUT_MS, async () => {
            // A phone held sideways where the driver emulates one; WebKit's desktop window otherwise.
            if (page.phone) await page.phone(LANDSCAPE);
            missing = await touchEventsMissing();
            // Only WebKit's driver has been seen to send its touch actions as mouse events.
            assert.ok(engine === "webkit" || missing === null, missing);
            // Chromium's DevTools protocol sends a touchend for each finger it lifts.
            notTogether = missing || (await liftTogetherMissing());
            assert.ok(engine !== "firefox" || notTogether === null, notTogether);
          }),
        { timeout: common.NODE_HOOK_TIMEOUT_MS },
      );
      afterEach(liftFingers);

      // A case that runs where the driver's fingers step the player.
      const stepping = (name, options, body) =>
        it(`${engine}: ${name}`, options, async (t) => {
          if (missing) {
            t.skip(missing);
            return;
          }
          await body(t);
        });

      stepping("walks right at the held-key pace while a finger is held right of the player, and stops when it lifts", {}, async () => {
        // The way is free well beyond where the walk ends, so that a walk that goes on shows.
        const start = screen.treeMap(await startGameWithFreeCells(row(1, 18)));
        await touch("touchStart", [RIGHT]);
        // Held for 1.5 s after the page had the finger and drew frames with it,
        // however slowly the driver sends and answers.
        const [down] = await afterEvents(page, "touchstart", 1);
        await sleep(1500);
        await touch("touchEnd", [RIGHT]);
        const shot = await frameAfter("touchend");
        const [up] = await afterEvents(page, "touchend", 1);
        const steps = screen.playerShift(start, screen.treeMap(shot), 1, 0, 18);
        if (steps === null) assert.fail(`the world did not move right by whole cells: ${keep(shot, "hold")}`);
        // As the held key. A loaded machine makes fewer frames; 5 steps come at 4 frames a second.
        const most = await mostSteps(page, down, up);
        assert.ok(steps >= 5 && steps <= most, `${steps} steps in a hold of ${Math.round(up - down)} ms, as the page had it`);
        await expectStill(screen.treeMap(shot), 800, "lifted");
      });

      stepping("turns upward when the held finger slides above the player", {}, async () => {
        // Free cells right of the player, and two above each where the turn may
        // come: the slide reaches the game some steps after the test sent it.
        const MOST_RIGHT = 8;
        // Up to where the view still holds enough of the first frame's trees: a
        // loaded machine's screenshots may come a second or more apart.
        const MOST_UP = 16;
        // Where a loaded machine's driver brings the slide only beyond those cells.
        const ATTEMPTS = 3;
        const free = row(1, MOST_RIGHT).concat(row(2, MOST_RIGHT).flatMap(([dx]) => [[dx, -1], [dx, -2]]));
        for (let attempt = 1; ; attempt++) {
          const start = screen.treeMap(await startGameWithFreeCells(free));
          const moved = (shot) => rightThenUp(start, screen.treeMap(shot), MOST_RIGHT, MOST_UP);
          await touch("touchStart", [RIGHT]);
          // Two steps or more at the held-key pace, however late the driver sends.
          const [down] = await afterEvents(page, "touchstart", 1);
          await sleep(2 * MOVE_DELAY * 1000);
          await touch("touchMove", [ABOVE]);
          // The right steps: no more than the pace allows while the page had the
          // finger right, and all in the first frame drawn after the page had the
          // slide, but for one of a frame drawn before the slide that the
          // screenshot may not show yet. After that frame, only upward steps.
          const [slide] = await afterEvents(page, "touchmove", 1);
          let { shot } = await waitForFrame(() => true);
          const paced = await mostSteps(page, down, slide);
          const held = `the finger was right for ${Math.round(slide - down)} ms as the page had it, time for ${paced} steps`;
          const atSlide = moved(shot);
          const onward = screen.playerShift(start, screen.treeMap(shot), 1, 0, 20);
          if (atSlide === null && onward !== null && onward > paced) {
            assert.fail(`the player walked on right after the slide: ${onward} steps right, where ${held}: ${keep(shot, "slide")}`);
          }
          if (atSlide === null && attempt < ATTEMPTS) {
            await touch("touchEnd", [ABOVE]);
            continue;
          }
          if (atSlide === null) assert.fail(`the world did not move right, then up, by the slide: ${keep(shot, "slide")}`);
          let m = atSlide;
          const deadline = Date.now() + FRAME_TIMEOUT_MS;
          for (;;) {
            const right = m === null ? `not ${MOST_RIGHT} steps right or fewer, then up` : `${m.right} steps right`;
            if (m === null || m.right > paced || m.right > atSlide.right + 1) {
              assert.fail(
                `the player walked on right after the slide: ${right}, where ${held}, and the first frame after ` +
                  `the page had the slide showed ${atSlide.right}: ${keep(shot, "slide-on")}`,
              );
            }
            if (m.up >= 2 || Date.now() >= deadline) break;
            await sleep(20);
            ({ shot } = await waitForFrame(() => true));
            m = moved(shot);
          }
          await touch("touchEnd", [ABOVE]);
          if (m.up < 2) assert.fail(`no turn upward: ${keep(shot, "slide-up")}`);
          if (m.right < 2) assert.fail(`${m.right} steps right before the turn, where ${held}: ${keep(shot, "slide-up")}`);
          return;
        }
      });

      stepping("walks on with a finger left down when another lifts, whichever was put down first", {}, async () => {
        // The finger that walks, right of the player, and one on the player's cell, which holds no key.
        const walker = { ...RIGHT, id: 1 };
        const idle = { ...IN_CELL, id: 2 };
        for (const downs of [[walker, idle], [idle, walker]]) {
          const order = downs[0] === walker ? "later" : "first";
          const start = screen.treeMap(await startGameWithFreeCells(row(1, 18)));
          const shift = (s) => screen.playerShift(start, screen.treeMap(s), 1, 0, 18);
          for (const finger of downs) await touch("touchStart", [finger]);
          const walking = await waitForFrame((s) => shift(s) >= 1);
          await touch("touchEnd", [idle]);
          // A frame drawn after the page had the lift, then two steps more than it shows.
          const lifted = await frameAfter("touchend", 1);
          const liftedAt = shift(lifted);
          const walkedOn = liftedAt !== null && (await waitForFrame((s) => shift(s) >= liftedAt + 2));
          await touch("touchEnd", [walker]);
          if (!walking.ok) assert.fail(`two fingers down did not walk right: ${keep(walking.shot, `two-${order}`)}`);
          if (liftedAt === null) assert.fail(`the world did not move right by whole cells: ${keep(lifted, `two-${order}`)}`);
          if (!walkedOn.ok) assert.fail(`the finger left down stopped walking when the ${order} one lifted: ${keep(walkedOn.shot, `two-${order}`)}`);
          await expectStill(screen.treeMap(await frameAfter("touchend", 2)), 600, `two-${order}-lifted`);
        }
      });

      // A case that runs where the driver lifts several fingers in one touchend.
      const together = (name, body) =>
        stepping(name, {}, async (t) => {
          if (notTogether) {
            t.skip(notTogether);
            return;
          }
          await body();
        });

      together("stops when two fingers, both walking, lift in one touchend", async () => {
        const pair = [{ ...RIGHT, id: 1 }, { ...FAR_RIGHT, id: 2 }];
        const start = screen.treeMap(await startGameWithFreeCells(row(1, 18)));
        await recordTouches();
        await touch("touchStart", pair);
        const walking = await waitForFrame((s) => screen.playerShift(start, screen.treeMap(s), 1, 0, 18) >= 1);
        await touch("touchEnd", pair);
        if (!walking.ok) assert.fail(`two fingers down did not walk right: ${keep(walking.shot, "two-together")}`);
        const ends = await touchesThenFrames("touchend", 0);
        assert.ok(ends.some((e) => e.changed === 2), `the page had the lift as ${JSON.stringify(ends)}`);
        const { shot } = await waitForFrame(() => true);
        await expectStill(screen.treeMap(shot), 800, "two-together-lifted");
      });

      together("walks on with the finger left down when two of three lift in one touchend", async () => {
        // The two that lift hold the opposite key, so that while either counted
        // the player would step right and back within a frame, and stand.
        const walker = { ...RIGHT, id: 1 };
        const lifted = [{ ...LEFT, id: 2 }, { ...FAR_LEFT, id: 3 }];
        const start = screen.treeMap(await startGameWithFreeCells(row(1, 18)));
        const shift = (s) => screen.playerShift(start, screen.treeMap(s), 1, 0, 18);
        await recordTouches();
        await touch("touchStart", [walker, ...lifted]);
        // A frame must see them down: one that sees a finger listed and the
        // button up, with none before, cannot tell this from a cancel.
        await touchesThenFrames("touchstart", 3);
        await touch("touchEnd", lifted);
        const ends = await touchesThenFrames("touchend", 1);
        assert.ok(ends.some((e) => e.changed === 2), `the page had the lift as ${JSON.stringify(ends)}`);
        // A frame after the lift, then two steps more than it shows.
        const after = await waitForFrame((s) => shift(s) !== null);
        const walkedOn = after.ok && (await waitForFrame((s) => shift(s) >= shift(after.shot) + 2));
        await touch("touchEnd", [walker]);
        if (!after.ok) assert.fail(`the world did not move right by whole cells: ${keep(after.shot, "three-together")}`);
        if (!walkedOn.ok) assert.fail(`the finger left down did not walk on alone: ${keep(walkedOn.shot, "three-together")}`);
        await touchesThenFrames("touchend", 0);
        await expectStill(screen.treeMap((await waitForFrame(() => true)).shot), 600, "three-together-lifted");
      });

      // A cancel stops the walk whatever came before it: the fingers put down
      // (all right of the player), and those lifted before the cancel.
      const CANCELS = [
        { name: "the touch is cancelled", downs: [{ ...RIGHT, id: 1 }], lifts: [] },
        {
          name: "the finger left down after a lift is cancelled",
          downs: [{ ...RIGHT, id: 1 }, { ...FAR_RIGHT, id: 2 }],
          lifts: [{ ...FAR_RIGHT, id: 2 }],
        },
      ];
      for (const cancel of CANCELS) {
        stepping(`stops when ${cancel.name}`, {}, async (t) => {
          if (!page.touch.cancel) {
            t.skip(page.touch.noCancel);
            return;
          }
          const name = `cancel-${cancel.downs.length}`;
          const start = screen.treeMap(await startGameWithFreeCells(row(1, 18)));
          const shift = (s) => screen.playerShift(start, screen.treeMap(s), 1, 0, 18);
          for (const finger of cancel.downs) await touch("touchStart", [finger]);
          const walking = await waitForFrame((s) => shift(s) >= 1);
          if (!walking.ok) assert.fail(`no walk right: ${keep(walking.shot, name)}`);
          if (cancel.lifts.length > 0) {
            await touch("touchEnd", cancel.lifts);
            // A frame drawn after the page had the lift, then a step more than it shows.
            const lifted = await frameAfter("touchend", cancel.lifts.length);
            const liftedAt = shift(lifted);
            if (liftedAt === null) assert.fail(`the world did not move right by whole cells: ${keep(lifted, name)}`);
            const walkedOn = await waitForFrame((s) => shift(s) >= liftedAt + 1);
            if (!walkedOn.ok) assert.fail(`the finger left down did not walk on after the lift: ${keep(walkedOn.shot, name)}`);
          }
          await touch("touchCancel", []);
          const shot = await frameAfter("touchcancel");
          await expectStill(screen.treeMap(shot), 800, `${name}-cancelled`);
        });
      }

      stepping("steps right and up at once for a finger right of the player and one above it, as D and W held together", {}, async () => {
        const pair = [{ ...RIGHT, id: 1 }, { ...ABOVE, id: 2 }];
        // The walk is read after the lift, however slowly the driver answers.
        // The seed's layout is free up and to the right of the start as far as
        // MOST steps go, open space beyond the grid's top edge; a frame may read
        // the finger right before the one above, and step right alone once first.
        const MOST = common.DIAGONAL_LAYOUT_STEPS;
        const start = screen.treeMap(await startGameWithFreeCells([[1, 0], [1, -1]], common.DIAGONAL_LAYOUT_SEED));
        await touch("touchStart", pair);
        const [down] = await afterEvents(page, "touchstart", 1);
        await sleep(300);
        await touch("touchEnd", pair);
        const shot = await frameAfter("touchend");
        const [up] = await afterEvents(page, "touchend", 1);
        const m = rightThenUp(start, screen.treeMap(shot), MOST + 1, MOST);
        const most = await mostSteps(page, down, up);
        if (m === null || m.up < 2 || m.right < m.up || m.right > m.up + 1 || m.up > most) {
          const moved = m === null ? `not by whole cells right, then up, within ${MOST}` : `${m.right} right and ${m.up} up`;
          assert.fail(`the two fingers held ${Math.round(up - down)} ms did not step the player right and up together, at most ${most} steps (${moved}): ${keep(shot, "two-ways")}`);
        }
      });

      stepping("moves nothing for a finger held inside the player's cell", {}, async () => {
        for (const point of [IN_CELL, CENTRE]) {
          const start = screen.treeMap(await startGameWithFreeCells(row(1, 4).concat([[0, -1], [-1, 0], [0, 1]])));
          await touch("touchStart", [point]);
          await expectStill(start, 800, "in-cell");
          await touch("touchEnd", [point]);
        }
      });

      stepping("is stopped by a tree as a held key is", {}, async () => {
        const shot = await startGame(common.withSeed(gameUrl, common.TREE_LAYOUT_SEED));
        const start = screen.treeMap(shot);
        const treeAt = common.firstTreeRight(start);
        if (treeAt !== common.TREE_LAYOUT_TREE_AT) {
          assert.fail(`the layout of seed ${common.TREE_LAYOUT_SEED} shows the first tree right of the player ${treeAt} cells away (0: none), not ${common.TREE_LAYOUT_TREE_AT}: ${keep(shot, "seeded")}`);
        }
        await walkUpToTree({
          start,
          treeAt,
          hold: () => touch("touchStart", [RIGHT]),
          letGo: () => touch("touchEnd", [RIGHT]),
          stayMs: 600,
          waitForFrame,
          keep,
        });
      });
    });

    describe(`${engine}: the mouse on the desktop page`, { timeout: TEST_TIMEOUT_MS }, () => {
      it(`${engine}: never steps the player, held right of it or clicked`, async () => {
        if (page.phone) await page.phone(null);
        const start = screen.treeMap(await startGameWithFreeCells(row(1, 4)));
        const box = await page.canvasBox();
        const x = box.x + RIGHT.x;
        const y = box.y + RIGHT.y;
        await page.mouseDown(x, y);
        await expectStill(start, 800, "mouse-held");
        await page.mouseUp(x, y);
        await page.click(x, y);
        await expectStill(start, 400, "mouse-click");
      });
    });
  });
}

for (const engine of ENGINES) engineCases(engine);
