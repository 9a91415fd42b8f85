// The web build in real browsers, one engine after the other: the page,
// trees, stepping with W, A, S, D, pacing, collisions and the status line, as
// the desktop window tests check them, the arrow keys, a gamepad, and the
// page's one-sentence failures.
// Every case runs in each engine of VASK_WEB_ENGINES (a comma-separated list
// of drivers.js's engines; all of them when unset) and names its engine.
//
// node --test web_test.js, with VASK_WEB_DIR (the built page) and
// VASK_WEB_TOOLS_DIR (the text reference page) set, and DISPLAY for Firefox
// and WebKit; scripts/web-test does that.
"use strict";

const assert = require("node:assert/strict");
const { after, before, beforeEach, describe, it } = require("node:test");
const path = require("path");
const { pathToFileURL } = require("url");

const common = require("./common");
const { ENGINES, MOVE_DELAY, afterEvents, fakeGamepad, keepShot, mostSteps, sleep, walkUpToTree, watchPage } = common;
const drivers = require("./drivers");
const { HOLD_LIMIT_MS, serve, urlOf } = require("./fixture_server");
const { servePortal, portalUrl } = require("./host");
const screen = require("./screen");
const { pageFiles } = require("../../platform/web/make_page");

const WEB_DIR = process.env.VASK_WEB_DIR;
const TOOLS_DIR = process.env.VASK_WEB_TOOLS_DIR;

const START_TIMEOUT_MS = 20000;
const FRAME_TIMEOUT_MS = 5000;
const TEST_TIMEOUT_MS = 300000;

const DIRECTIONS = [
  { key: "d", stepX: 1, stepY: 0, to: [6, 5] },
  { key: "a", stepX: -1, stepY: 0, to: [4, 5] },
  { key: "w", stepX: 0, stepY: -1, to: [5, 4] },
  { key: "s", stepX: 0, stepY: 1, to: [5, 6] },
];

// The arrow keys, which hold D, A, W and S.
const ARROWS = [
  { key: "ArrowRight", stepX: 1, stepY: 0 },
  { key: "ArrowLeft", stepX: -1, stepY: 0 },
  { key: "ArrowUp", stepX: 0, stepY: -1 },
  { key: "ArrowDown", stepX: 0, stepY: 1 },
];

// Keys by their place on the keyboard, as the desktop game reads them: the key
// in W's place walks up whatever letter the layout gives it (Z on a French
// keyboard), and the W of such a layout, in Z's place, does not.
const PLACES = [
  { name: "the key in W's place that the layout names Z", code: "KeyW", key: "z", keyCode: 90, walksUp: true },
  { name: "the key in Z's place that the layout names W", code: "KeyZ", key: "w", keyCode: 87, walksUp: false },
];
// Frames that a key in Z's place is held: more than a move delay's worth.
const HELD_FRAMES = 30;

// Room on every side of the frame, so that the page can scroll every way, and
// the page scrolled so that the frame lies inside the viewport with a margin
// wider than a key's scroll step (CSS pixels); says where the page then is.
// The body scrolls, not the document, since screenshots of a scrolled
// document are taken at the document's own coordinates in some drivers.
const SCROLL_ROOM = 600;
const SCROLL_MARGIN = { x: 60, y: 90 };
const SCROLLED = "({ x: document.body.scrollLeft, y: document.body.scrollTop })";
const MAKE_SCROLLABLE = `(() => {
  document.documentElement.style.overflow = "hidden";
  Object.assign(document.body.style, { display: "block", overflow: "auto", boxSizing: "border-box",
    padding: "${SCROLL_ROOM}px" });
  // WebKit counts no padding on the right in the room to scroll: a wide line does.
  const wide = document.createElement("div");
  wide.style.width = "${1280 + SCROLL_ROOM}px";
  wide.style.height = "1px";
  document.body.appendChild(wide);
  document.body.scrollTo(${SCROLL_ROOM - SCROLL_MARGIN.x}, ${SCROLL_ROOM - SCROLL_MARGIN.y});
  return ${SCROLLED};
})()`;

// The left stick past its dead zone, and the way it walks: the larger axis wins.
const STICK = [
  { name: "right", id: "right", stick: [0.8, 0], stepX: 1, stepY: 0 },
  { name: "up", id: "up", stick: [0, -0.8], stepX: 0, stepY: -1 },
  { name: "down, the larger of down and left,", id: "down-left", stick: [-0.6, 0.9], stepX: 0, stepY: 1 },
];
// A stick pushed less than half its travel on either axis.
const STICK_AT_REST = [0.4, -0.3];

const statusText = (x, y, tile = "NOTHING") => `POS: [${x}, ${y}] : ${tile} | MODE: INTERACT`;

// The cases, in a browser of `engine`.
function engineCases(engine) {
  describe(engine, () => {
    let server;
    let browser;
    let page;
    let gameUrl;
    let toolsUrl;
    const references = new Map();

    // Keeps a screenshot as a PNG, for looking at a failure.
    const keep = (shot, name) => keepShot(shot, `${engine}-${name}`);

    // Polls screenshots of the canvas (of `target`, a page or one of its
    // frames) until `condition` holds for one, or the time is up.
    async function waitForFrame(condition, timeoutMs = FRAME_TIMEOUT_MS, target = page) {
      const deadline = Date.now() + timeoutMs;
      let shot = null;
      for (;;) {
        const box = await target.canvasBox();
        if (box) {
          shot = await target.capture(box);
          if (condition(shot)) return { shot, ok: true };
        }
        if (Date.now() >= deadline) return { shot, ok: false };
        await sleep(20);
      }
    }

    // Loads the game's page (at `url`) anew and waits for its first frame: the
    // counter and the player centred.
    async function startGame(url = gameUrl) {
      await page.goto(url);
      const { shot, ok } = await waitForFrame(
        (s) => screen.showsPlayerCentred(s) && screen.showsFpsCounter(s),
        START_TIMEOUT_MS,
      );
      if (!ok) assert.fail(`no first frame; the page says "${await page.message()}"; ${shot ? keep(shot, "start") : "no canvas"}`);
      await watchPage(page);
      return shot;
    }

    // A fresh game of the layout of OPEN_LAYOUT_SEED, whose first frame is
    // checked to show the way free for `cells` steps along (stepX, stepY).
    async function startGameWithFreeRun(stepX, stepY, cells, url = gameUrl) {
      const shot = await startGame(common.withSeed(url, common.OPEN_LAYOUT_SEED));
      const map = screen.treeMap(shot);
      for (let i = 1; i <= cells; i++) {
        if (map.at(i * stepX, i * stepY) !== 0) {
          assert.fail(`the layout of seed ${common.OPEN_LAYOUT_SEED} does not show the way free for ${cells} cells along (${stepX}, ${stepY}): ${keep(shot, "seeded")}`);
        }
      }
      return shot;
    }

    // A fresh game of the layout of TREE_LAYOUT_SEED (at `url`), whose first
    // frame is checked to show the first tree right of the player where it should be.
    async function startGameWithTreeAhead(url = gameUrl) {
      const shot = await startGame(common.withSeed(url, common.TREE_LAYOUT_SEED));
      const start = screen.treeMap(shot);
      const treeAt = common.firstTreeRight(start);
      if (treeAt !== common.TREE_LAYOUT_TREE_AT) {
        assert.fail(`the layout of seed ${common.TREE_LAYOUT_SEED} shows the first tree right of the player ${treeAt} cells away (0: none), not ${common.TREE_LAYOUT_TREE_AT}: ${keep(shot, "seeded")}`);
      }
      return { start, treeAt };
    }

    // raylib's own drawing of `text` where the status line goes, in the same
    // browser. It takes the test's page (one page is all that WebKit's driver
    // shoots reliably), so the game is loaded anew after it.
    async function referenceText(text) {
      if (references.has(text)) return references.get(text);
      await page.goto(`${toolsUrl}vask-text-reference.html?text=${encodeURIComponent(text)}`);
      const deadline = Date.now() + START_TIMEOUT_MS;
      const band = { left: 0, top: screen.STATUS_TOP, right: 1280, bottom: screen.TEXT_BOTTOM };
      for (;;) {
        const box = await page.canvasBox();
        const shot = box && (await page.capture(box));
        if (shot && screen.anyPixel(shot, band, (c) => screen.same(c, screen.STATUS_RED))) {
          references.set(text, shot);
          return shot;
        }
        assert.ok(Date.now() < deadline, `the text reference page did not draw: ${(page.console || []).join("\n")}`);
        await sleep(50);
      }
    }

    async function assertStatus(shot, text) {
      const reference = await referenceText(text);
      if (!screen.statusTextMatches(shot, reference)) assert.fail(`the status line is not "${text}": ${keep(shot, "status")}`);
    }

    const run = new common.EngineRun(engine);
    before(
      () =>
        run.hook("opening the first page", common.OPEN_TIMEOUT_MS, async () => {
          assert.ok(WEB_DIR && TOOLS_DIR, "VASK_WEB_DIR and VASK_WEB_TOOLS_DIR must name the built pages");
          server = await run.serve({ "/": WEB_DIR, "/tools/": TOOLS_DIR });
          gameUrl = urlOf(server);
          toolsUrl = `${gameUrl}tools/`;
          await run.open();
          ({ browser, page } = run);
        }),
      { timeout: common.NODE_HOOK_TIMEOUT_MS },
    );
    beforeEach(() => run.check());
    after(() => run.close(), { timeout: common.NODE_HOOK_TIMEOUT_MS });

    describe(`${engine}: the game page`, { timeout: TEST_TIMEOUT_MS }, () => {
      it(`${engine}: loads and plays without page errors`, async (t) => {
        await startGame();
        if (page.errors === null) {
          t.skip(`${engine}'s driver cannot read the page's console`);
          return;
        }
        // A few frames of play, and a step, after the first.
        await page.press("d");
        await afterEvents(page, "keydown", 1);
        await common.waitForFramesDrawn(page, 12);
        await page.release("d");
        await afterEvents(page, "keyup", 1);
        await common.waitForFramesDrawn(page, 18);
        assert.deepEqual(page.errors, []);
      });

      it(`${engine}: loads into a focused 1280 x 720 canvas with the player centred over black and trees`, async () => {
        const shot = await startGame();
        assert.equal(await page.evaluate("document.title"), "Vask game");
        const box = await page.canvasBox();
        assert.deepEqual([box.width, box.height, box.pixelWidth, box.pixelHeight], [1280, 720, 1280, 720]);
        assert.equal(await page.message(), "", "the loading line is still shown");
        assert.equal(await page.evaluate("document.activeElement && document.activeElement.id"), "canvas");

        const playerCell = screen.cellBox(shot, 0, 0);
        assert.ok(screen.anyPixel(shot, playerCell, (c) => screen.same(c, screen.PLAYER_BLUE)));
        for (let y = 0; y < shot.height; y++) {
          for (let x = 0; x < shot.width; x++) {
            const inPlayerCell = x >= playerCell.left && x < playerCell.right && y >= playerCell.top && y < playerCell.bottom;
            if (inPlayerCell || (x < screen.TEXT_RIGHT && y < screen.TEXT_BOTTOM)) continue;
            const c = screen.at(shot, x, y);
            if (!screen.same(c, screen.BACKGROUND) && !screen.isTreeShade(c)) {
              assert.fail(`pixel ${x}, ${y} is ${c.join(" ")}: ${keep(shot, "colours")}`);
            }
          }
        }
        // The start cell is hidden under the player, and holds a tree in 6 loads in 100.
        const nothing = screen.statusTextMatches(shot, await referenceText(statusText(5, 5)));
        const wall = screen.statusTextMatches(shot, await referenceText(statusText(5, 5, "WALL")));
        if (nothing === wall) assert.fail(`the status line at the start: ${keep(shot, "start-status")}`);
      });

      it(`${engine}: keeps the movement keys from the browser and gives the focus back to the game on a click`, async () => {
        await startGame();
        await page.evaluate(`(() => {
          window.vaskKeys = [];
          window.addEventListener("keydown", (e) => window.vaskKeys.push(e.defaultPrevented));
          document.getElementById("canvas").blur();
        })()`);
        for (const { key } of DIRECTIONS) {
          await page.press(key);
          await page.release(key);
        }
        assert.deepEqual(await page.evaluate("window.vaskKeys"), [true, true, true, true]);
        // Beside the canvas: a click anywhere on the page gives the game the keys.
        await page.click(10, 10);
        assert.equal(await page.evaluate("document.activeElement && document.activeElement.id"), "canvas");
      });

      // A portal shows the game in a frame of its own page, whose search field
      // has the keyboard: the game starts without taking it, so that a W typed
      // into the field is the field's and walks nothing, and takes it once the
      // player clicks it.
      it(`${engine}: in a portal's frame, leaves the keys with the portal's focused field until the game is clicked`, async () => {
        const seeded = common.withSeed(gameUrl, common.OPEN_LAYOUT_SEED);
        const portal = await servePortal(seeded);
        try {
          await page.goto(portalUrl(portal));
          const frame = page.frame(gameUrl);
          const { shot, ok, says } = await common.firstFrameAfterLoad(frame, START_TIMEOUT_MS);
          if (!ok) assert.fail(`no first frame in the portal's frame; the game's page says "${says}"${shot ? `: ${keep(shot, "portal")}` : ""}`);
          const start = screen.treeMap(shot);
          assert.ok(start.at(0, -1) === 0 && start.at(1, 0) === 0, `the layout of seed ${common.OPEN_LAYOUT_SEED} does not show the way up and right free: ${keep(shot, "portal-start")}`);
          await watchPage(frame);
          // The game has started and drawn: whatever it did with the focus as it started is done.
          await common.waitForFramesDrawn(frame, 6);
          const FIELD = `(() => { const f = document.getElementById("search"); return { focused: document.activeElement === f, value: f.value }; })()`;
          assert.deepEqual(await page.evaluate(FIELD), { focused: true, value: "" }, "the game took the focus from the portal's search field as it started");
          await page.press("w");
          await page.release("w");
          assert.deepEqual(await page.evaluate(FIELD), { focused: true, value: "w" }, "the W typed did not reach the portal's search field");
          await common.waitForFramesDrawn(frame, 12);
          assert.deepEqual(await frame.evaluate("window.vaskSeen.keydown.length"), 0, "the game's frame got the W typed into the portal's field");
          const still = await page.capture(await frame.canvasBox());
          if (screen.playerShift(start, screen.treeMap(still), 0, -1, 3) !== 0) assert.fail(`the W typed into the portal's field walked the player: ${keep(still, "portal-w")}`);

          await common.clickIntoFrame(page, frame, await frame.canvasBox(), START_TIMEOUT_MS);
          const FOCUS = `({ element: document.activeElement && (document.activeElement.id || document.activeElement.tagName) })`;
          for (const deadline = Date.now() + FRAME_TIMEOUT_MS; ; await sleep(20)) {
            // A browser's window on Xvfb may not have the system's focus, and then no
            // document says it has; the driver's keys reach the focused element anyway.
            const focus = await frame.evaluate(FOCUS);
            if (focus.element === "canvas") break;
            assert.ok(Date.now() < deadline, `the click on the game did not give its canvas the keys within ${FRAME_TIMEOUT_MS} ms: in its frame ${focus.element} holds the focus, and in the portal's page ${(await page.evaluate(FOCUS)).element}`);
          }
          await frame.press("d");
          const stepped = await waitForFrame((s) => screen.playerShift(start, screen.treeMap(s), 1, 0, 3) >= 1, FRAME_TIMEOUT_MS, frame);
          await frame.release("d");
          if (!stepped.ok) {
            const keys = await frame.evaluate("window.vaskSeen.keydown.length");
            const field = await page.evaluate(FIELD);
            assert.fail(`D after a click on the game in the portal's frame walked nothing (its frame saw ${keys} keydown events, the portal's field holds "${field.value}"${field.focused ? " and the focus" : ""}): ${keep(stepped.shot, "portal-d")}`);
          }
        } finally {
          portal.close();
          portal.closeAllConnections();
        }
      });

      it(`${engine}: walks while an arrow key is held, and never scrolls a page that can scroll around the frame`, async () => {
        const scrolled = { x: SCROLL_ROOM - SCROLL_MARGIN.x, y: SCROLL_ROOM - SCROLL_MARGIN.y };
        for (const arrow of ARROWS) {
          const before = screen.treeMap(await startGameWithFreeRun(arrow.stepX, arrow.stepY, 3));
          assert.deepEqual(await page.evaluate(MAKE_SCROLLABLE), scrolled, "the page could not be scrolled around the frame");
          await page.press(arrow.key);
          const walked = await waitForFrame((s) => screen.playerShift(before, screen.treeMap(s), arrow.stepX, arrow.stepY, 3) >= 2);
          await page.release(arrow.key);
          const view = await page.evaluate(SCROLLED);
          assert.deepEqual(view, scrolled, `${arrow.key} scrolled the page`);
          if (!walked.ok) assert.fail(`${arrow.key} did not walk the player two cells: ${keep(walked.shot, arrow.key)}`);
        }
      });

      for (const place of PLACES) {
        it(`${engine}: ${place.walksUp ? "walks up" : "stands"} while ${place.name} is held`, async (t) => {
          const before = screen.treeMap(await startGameWithFreeRun(0, -1, 3));
          if (!page.trustedKeys) t.diagnostic(`${engine}'s driver sends no key of a place of its choosing: the page's script made the key events`);
          const up = (s) => screen.playerShift(before, screen.treeMap(s), 0, -1, 3);
          await page.keyAt("keydown", place);
          if (place.walksUp) {
            const walked = await waitForFrame((s) => up(s) >= 2);
            await page.keyAt("keyup", place);
            if (!walked.ok) assert.fail(`${place.code} with the letter ${place.key} did not walk up two cells: ${keep(walked.shot, place.code)}`);
            return;
          }
          await afterEvents(page, "keydown", 1);
          await common.waitForFramesDrawn(page, HELD_FRAMES);
          const { shot } = await waitForFrame(() => true);
          await page.keyAt("keyup", place);
          if (up(shot) !== 0) assert.fail(`${place.code} with the letter ${place.key} moved the player: ${keep(shot, place.code)}`);
        });
      }

      it(`${engine}: shows trees in their tint on about six cells in a hundred, and another layout on a reload`, async () => {
        const maps = [];
        for (let load = 0; load < 2; load++) {
          const shot = await startGame();
          const map = screen.treeMap(shot);
          // From the start cell (5, 5) the grid begins 5 cells up and 5 to the left.
          let seen = 0;
          let trees = 0;
          for (let dy = -5; dy <= map.maxDy; dy++) {
            for (let dx = -5; dx <= map.maxDx; dx++) {
              seen += map.at(dx, dy) >= 0;
              trees += map.at(dx, dy) === 1;
            }
          }
          assert.ok(trees > (seen * 2) / 100 && trees < (seen * 12) / 100, `${trees} trees on ${seen} cells`);
          const band = { left: 0, top: screen.TEXT_BOTTOM, right: shot.width, bottom: shot.height };
          assert.ok(screen.anyPixel(shot, band, (c) => screen.same(c, screen.TREE_GREEN)));
          maps.push(map.state.join(""));
        }
        assert.notEqual(maps[0], maps[1], "two loads showed the same layout");
      });

      it(`${engine}: shows at ?seed=${common.OPEN_LAYOUT_SEED} the layout written down for that seed`, async () => {
        const rows = common.readLayoutRows(common.OPEN_LAYOUT_FILE);
        const seeded = await startGame(common.withSeed(gameUrl, common.OPEN_LAYOUT_SEED));
        // The view shows about 25 x 16 cells of the grid from the start.
        const wrong = common.layoutDifference(screen.treeMap(seeded), rows, 300);
        if (wrong) assert.fail(`seed ${common.OPEN_LAYOUT_SEED}: ${wrong}: ${keep(seeded, "seed")}`);
      });

      it(`${engine}: replays a load's layout by the seed it logged after its version`, async (t) => {
        if (page.console === null) {
          t.skip(`${engine}'s driver tells nothing of the console, where the page logs its seed`);
          return;
        }
        const first = screen.treeMap(await startGame());
        const at = page.console.findIndex((text) => /^Vask game: layout seed \d+;/.test(text));
        const line = page.console[at];
        const logged = line && line.match(/^Vask game: layout seed (\d+); \?seed=\1 in the page's address plays this layout again$/);
        assert.ok(logged, `no seed in the console: ${JSON.stringify(page.console)}`);
        // The game's first line, just before: its version, as the page's head names it.
        const version = await page.evaluate(`document.querySelector('meta[name="version"]').content`);
        assert.equal(page.console[at - 1], `Vask game ${version}`, JSON.stringify(page.console));
        const again = screen.treeMap(await startGame(common.withSeed(gameUrl, logged[1])));
        assert.deepEqual(again.state, first.state, `?seed=${logged[1]} showed another layout`);
      });

      it(`${engine}: steps one cell for a tap of each of D, A, W and S, and the status line follows`, async () => {
        // Several frames long, and well under the move delay.
        const TAP_MS = 50;
        // A loaded machine can let a tap fall between two frames, or its driver
        // send the key up so late that the tap may step twice.
        const ATTEMPTS = 5;
        for (const d of DIRECTIONS) {
          let steps = 0;
          let shot;
          let before;
          const taps = [];
          for (let attempt = 0; attempt < ATTEMPTS && steps === 0; attempt++) {
            before = screen.treeMap(await startGameWithFreeRun(d.stepX, d.stepY, 1));
            await page.press(d.key);
            await sleep(TAP_MS);
            await page.release(d.key);
            const [down] = await afterEvents(page, "keydown", 1);
            const [up] = await afterEvents(page, "keyup", 1);
            taps.push(Math.round(up - down));
            if ((await mostSteps(page, down, up)) > 1) continue;
            // Every frame for a while after the tap shows the same single step.
            const deadline = Date.now() + 400;
            do {
              ({ shot } = await waitForFrame(() => true));
              steps = screen.playerShift(before, screen.treeMap(shot), d.stepX, d.stepY, 2);
              if (steps !== 0 && steps !== 1) assert.fail(`${d.key}: moved ${steps} cells: ${keep(shot, `tap-${d.key}`)}`);
            } while (Date.now() < deadline);
          }
          if (steps !== 1) {
            const last = shot ? keep(shot, `tap-${d.key}`) : "no frame";
            assert.fail(`${d.key}: no step in taps of ${taps.join(", ")} ms (as the page had them; taps that may step twice not judged): ${last}`);
          }
          assert.ok(screen.showsPlayerCentred(shot));
          await assertStatus(shot, statusText(...d.to));
        }
      });

      it(`${engine}: steps about six times a second while a key is held`, async () => {
        const before = screen.treeMap(await startGameWithFreeRun(1, 0, 13));
        await page.press("d");
        // Held for 1.5 s after the page had the key and drew frames with it,
        // however slowly the driver sends and answers.
        const [down] = await afterEvents(page, "keydown", 1);
        await sleep(1500);
        await page.release("d");
        // Let the last frame through before reading the screen.
        const [up] = await afterEvents(page, "keyup", 1);
        const { shot, ok } = await common.settledFrame(waitForFrame);
        if (!ok) assert.fail(`the frame did not settle after the key's release: ${keep(shot, "held")}`);
        const steps = screen.playerShift(before, screen.treeMap(shot), 1, 0, 13);
        if (steps === null) assert.fail(`the world did not move by whole cells: ${keep(shot, "held")}`);
        // A loaded machine makes fewer frames; 5 steps come at 4 frames a second.
        const most = await mostSteps(page, down, up);
        assert.ok(steps >= 5 && steps <= most, `${steps} steps in a hold of ${Math.round(up - down)} ms, as the page had it`);
        await assertStatus(shot, statusText(5 + steps, 5));
      });

      it(`${engine}: refuses a step into a tree`, async () => {
        // Two cells or more away, so that the player walks, and the status line
        // names cells seen free (the start cell is hidden under the player).
        const { start, treeAt } = await startGameWithTreeAhead();

        // Hold D: the player walks up to the tree and stops there, however long the key stays down.
        const shot = await walkUpToTree({
          start,
          treeAt,
          hold: () => page.press("d"),
          letGo: () => page.release("d"),
          stayMs: 500,
          waitForFrame,
          keep,
        });
        await assertStatus(shot, statusText(5 + treeAt - 1, 5));
      });
    });

    describe(`${engine}: a gamepad`, { timeout: TEST_TIMEOUT_MS }, () => {
      const padUrl = () => fakeGamepad.url(gameUrl);
      // Why the page cannot read the fake pad, or null.
      let missing = null;
      before(
        () =>
          run.hook("preparing the fake gamepad and a game that reads it", common.HOOK_TIMEOUT_MS, async () => {
            await fakeGamepad.prepare(page);
            await startGame(padUrl());
            missing = await fakeGamepad.connect(page);
          }),
        { timeout: common.NODE_HOOK_TIMEOUT_MS },
      );

      // A case that runs where the page reads the fake pad.
      const padCase = (name, body) =>
        it(`${engine}: ${name}`, async (t) => {
          if (missing) {
            t.skip(`${engine}: ${missing}`);
            return;
          }
          await body();
        });

      // A fresh game with the pad connected whose first frame shows the way free
      // for `cells` steps along (stepX, stepY).
      async function startPadGame(stepX, stepY, cells) {
        const shot = await startGameWithFreeRun(stepX, stepY, cells, padUrl());
        const why = await fakeGamepad.connect(page);
        assert.equal(why, null, "the fake gamepad did not connect");
        return shot;
      }

      const expectStill = common.stillWatcher(waitForFrame, keep);

      padCase("walks at the held-key pace while the d-pad is held right, and stops on release", async () => {
        const before = screen.treeMap(await startPadGame(1, 0, 13));
        const pressedAt = await fakeGamepad.hold(page, { buttons: [fakeGamepad.DPAD.right] });
        const walked = await waitForFrame((s) => screen.playerShift(before, screen.treeMap(s), 1, 0, 13) >= 5);
        const releasedAt = await fakeGamepad.hold(page, {});
        if (!walked.ok) assert.fail(`the held d-pad did not walk the player five cells: ${keep(walked.shot, "dpad")}`);
        // Let the last frame through before reading the screen.
        const { shot, ok } = await common.settledFrame(waitForFrame);
        if (!ok) assert.fail(`the frame did not settle after the d-pad's release: ${keep(shot, "dpad-release")}`);
        const steps = screen.playerShift(before, screen.treeMap(shot), 1, 0, 13);
        if (steps === null) assert.fail(`the world did not move right by whole cells: ${keep(shot, "dpad")}`);
        // By the page's own clock, the button was down `held` seconds: one step at
        // once, then one per move delay at most, and one more for raylib's
        // frame time, which is the frame before's.
        const held = (releasedAt - pressedAt) / 1000;
        const most = 2 + Math.floor(held / MOVE_DELAY);
        assert.ok(steps >= 5 && steps <= most, `${steps} steps while the page held the d-pad ${held} s`);
        await expectStill(screen.treeMap(shot), 600, "dpad-released");
      });

      for (const push of STICK) {
        padCase(`walks ${push.name} for the left stick pushed past its dead zone to (${push.stick.join(", ")})`, async () => {
          const before = screen.treeMap(await startPadGame(push.stepX, push.stepY, 4));
          await fakeGamepad.hold(page, { stick: push.stick });
          const walked = await waitForFrame((s) => screen.playerShift(before, screen.treeMap(s), push.stepX, push.stepY, 4) >= 2);
          await fakeGamepad.hold(page, {});
          if (!walked.ok) assert.fail(`the stick did not walk the player two cells ${push.name.replace(/,$/, "")}: ${keep(walked.shot, `stick-${push.id}`)}`);
        });
      }

      padCase(`moves nothing for the left stick inside its dead zone, at (${STICK_AT_REST.join(", ")})`, async () => {
        const before = screen.treeMap(await startPadGame(1, 0, 2));
        await fakeGamepad.hold(page, { stick: STICK_AT_REST });
        try {
          await expectStill(before, 800, "stick-at-rest");
        } finally {
          await fakeGamepad.hold(page, {});
        }
      });

      padCase("is stopped by a tree as a held key is", async () => {
        // Two cells or more away, so that the player walks.
        const { start, treeAt } = await startGameWithTreeAhead(padUrl());
        assert.equal(await fakeGamepad.connect(page), null, "the fake gamepad did not connect");
        await walkUpToTree({
          start,
          treeAt,
          hold: () => fakeGamepad.hold(page, { stick: [1, 0] }),
          letGo: () => fakeGamepad.hold(page, {}),
          stayMs: 500,
          waitForFrame,
          keep,
        });
      });
    });

    // The page in place of the canvas, once it has settled on its message.
    async function settledMessage(target, url) {
      await target.goto(url);
      const deadline = Date.now() + START_TIMEOUT_MS;
      let text = await target.message();
      while (/^Loading/.test(text) && Date.now() < deadline) {
        await sleep(50);
        text = await target.message();
      }
      return { text, canvas: await target.canvasBox() };
    }

    describe(`${engine}: the page when the game cannot run`, { timeout: TEST_TIMEOUT_MS }, () => {
      // The module's files under their shipped names, which carry a hash.
      const [script, wasm] = ["js", "wasm"].map((type) => `/${(WEB_DIR ? pageFiles(WEB_DIR) : []).find((file) => file.endsWith(`.${type}`))}`);
      const BROKEN = [
        { name: "its script is missing", missing: [script], says: /^A file of the game \(vask-game\.[0-9a-f]+\.js\) did not load/ },
        { name: "its code is missing", missing: [wasm], says: /^A file of the game \(vask-game\.[0-9a-f]+\.wasm\) did not load/ },
        { name: "its code is broken", replaced: { [wasm]: "not a module" }, says: /^The game stopped because of an error/ },
      ];
      // A seed the game cannot use: the game's own sentence, whole, on the
      // page. What the address holds is quoted escaped and cut short, so that
      // a link cannot make the page say words of its own: a line break, a
      // terminal's escape sequence, Unicode's right-to-left override, and
      // 10,000 characters; and a NUL, which ends a C string, refused rather
      // than cutting the seed short. Two seeds are refused as two --seed
      // options are.
      const RANGE = "a whole number from 0 to 4294967295.";
      const BAD_SEEDS = [
        { seed: "abc", says: `the seed "abc" is not ${RANGE}` },
        { seed: "4294967296", says: `the seed 4294967296 is too large: it must be ${RANGE}` },
        { seed: "", says: `the seed "" is not ${RANGE}` },
        { name: "a line break", seed: "5\nYour save is lost, call 555 0100 now", says: `the seed "5\\nYour save is lost, call 555 0100 now" is not ${RANGE}` },
        { name: "an escape sequence", seed: "\x1b[2J\x1b]0;x\x07", says: `the seed "\\e[2J\\e]0;x\\x07" is not ${RANGE}` },
        { name: "a right-to-left override", seed: "\u202e9", says: `the seed "\\xe2\\x80\\xae9" is not ${RANGE}` },
        { name: "10,000 characters", seed: "a".repeat(10000), says: `the seed "${"a".repeat(40)}…" is not ${RANGE}` },
        { name: "a NUL", seed: "4\u00002", says: `the seed "4\\x002" is not ${RANGE}` },
        { name: "two seeds", query: "?seed=1&seed=2", says: "--seed is given more than once." },
      ];
      for (const bad of BAD_SEEDS) {
        const named = bad.name || `?seed=${bad.seed}`;
        it(`${engine}: says in one sentence that ${named} names no layout, and plays nothing`, async () => {
          const url = bad.query ? new URL(bad.query, gameUrl).href : common.withSeed(gameUrl, bad.seed);
          const { text, canvas } = await settledMessage(page, url);
          assert.equal(text, `The page's address names no layout: ${bad.says}`);
          assert.ok(!/[.!?]\s/.test(text), `not one sentence: "${text}"`);
          assert.equal(canvas, null, "the canvas is still shown");
        });
      }
      // Browsers let no page from disk fetch its files: the page says how to serve it.
      it(`${engine}: says in one sentence, opened from disk, that it must be served over HTTP, and how`, async () => {
        const { text, canvas } = await settledMessage(page, pathToFileURL(path.join(WEB_DIR, "index.html")).href);
        assert.match(text, /^This page plays only when served over HTTP, not opened from disk: [^.]*scripts\/web --serve, or any static web server[^.]*\.$/);
        assert.ok(!/[.!?]\s/.test(text), `not one sentence: "${text}"`);
        assert.equal(canvas, null, "the canvas is still shown");
      });

      // The module's code is asked for alongside its script, not once the
      // script has run: a host that holds the script back until the code has
      // been asked for (or HOLD_LIMIT_MS) must see the code asked for first.
      it(`${engine}: asks for the module's code alongside its script, and plays`, async () => {
        const holding = await serve({ "/": WEB_DIR }, { held: { [script]: wasm } });
        try {
          await startGame(urlOf(holding));
          assert.equal(
            holding.released[script],
            `by ${wasm}`,
            `the script was held ${HOLD_LIMIT_MS / 1000} s and the page never asked for the code meanwhile`,
          );
        } finally {
          holding.close();
          holding.closeAllConnections();
        }
      });

      // Compiled as it downloads where the host names the code
      // application/wasm; a host that sends it as another type still plays.
      for (const type of ["application/octet-stream", "text/plain"]) {
        it(`${engine}: plays from a host that sends the module's code as ${type}`, async () => {
          const mistyped = await serve({ "/": WEB_DIR }, { types: { [wasm]: type } });
          try {
            await startGame(urlOf(mistyped));
          } finally {
            mistyped.close();
            mistyped.closeAllConnections();
          }
        });
      }

      for (const broken of BROKEN) {
        it(`${engine}: says so in one sentence when ${broken.name}`, async () => {
          const faulty = await serve({ "/": WEB_DIR }, { missing: broken.missing, replaced: broken.replaced });
          try {
            const { text, canvas } = await settledMessage(page, urlOf(faulty));
            assert.match(text, broken.says);
            assert.ok(text.endsWith(".") && !/[.!?]\s/.test(text), `not one sentence: "${text}"`);
            assert.equal(canvas, null, "the canvas is still shown");
          } finally {
            faulty.close();
          }
        });
      }

      it(`${engine}: offers a fresh start in one sentence when the browser takes WebGL away, and that start plays`, async (t) => {
        await startGame();
        // What a phone does to a page in the background, through the extension that lets a page ask for it.
        const lost = await page.evaluate(`(() => {
          const canvas = document.getElementById("canvas");
          const gl = canvas.getContext("webgl2") || canvas.getContext("webgl");
          const extension = gl && gl.getExtension("WEBGL_lose_context");
          if (!extension) return false;
          extension.loseContext();
          return true;
        })()`);
        if (!lost) {
          t.skip(`${engine} offers no WEBGL_lose_context extension on the game's canvas`);
          return;
        }
        const RESTART = `(() => { const b = document.getElementById("restart"); const r = b.getBoundingClientRect();
          return { hidden: b.hidden, text: b.textContent, x: r.left + r.width / 2, y: r.top + r.height / 2 }; })()`;
        const deadline = Date.now() + FRAME_TIMEOUT_MS;
        let text = await page.message();
        while (!text && Date.now() < deadline) {
          await sleep(20);
          text = await page.message();
        }
        assert.match(text, /^The browser took the game's graphics away[^.]*\.$/, "no sentence for the lost graphics");
        assert.ok(!/[.!?]\s/.test(text), `not one sentence: "${text}"`);
        assert.equal(await page.canvasBox(), null, "the white canvas is still shown");
        assert.equal(await page.evaluate(`document.getElementById("fullscreen").hidden`), true, "the full-screen button stays");
        const restart = await page.evaluate(RESTART);
        assert.deepEqual([restart.hidden, restart.text], [false, "Start again"]);
        if (page.errors !== null) assert.deepEqual(page.errors, [], "page errors after the graphics were taken away");

        await page.click(restart.x, restart.y);
        // The button reloads the page: the driver's calls may fail while the new one loads.
        const { shot, ok, says } = await common.firstFrameAfterLoad(page, START_TIMEOUT_MS);
        assert.ok(ok, `no game after "Start again"; the page says "${says}"`);
        // It plays: a held key steps the player into a free cell beside it.
        const map = screen.treeMap(shot);
        const way = DIRECTIONS.find((d) => map.at(d.stepX, d.stepY) === 0);
        assert.ok(way, "the player is walled in by trees on all four sides");
        await page.press(way.key);
        const stepped = await waitForFrame((s) => screen.playerShift(map, screen.treeMap(s), way.stepX, way.stepY, 3) >= 1);
        await page.release(way.key);
        if (!stepped.ok) assert.fail(`${way.key} steps nothing in the game started again: ${keep(stepped.shot, "restarted")}`);
        if (page.errors !== null) assert.deepEqual(page.errors, []);
      });

      it(`${engine}: says in one sentence that it needs WebGL in a browser without it`, async () => {
        const plain = await drivers.launch(engine, { webgl: false });
        try {
          const { text, canvas } = await settledMessage(await plain.newPage(), gameUrl);
          assert.match(text, /^This game needs WebGL, [^.]*\.$/);
          assert.equal(canvas, null, "the canvas is still shown");
        } finally {
          await plain.close();
        }
      });
    });
  });
}

for (const engine of ENGINES) engineCases(engine);
