const puppeteer = require("puppeteer-core");
const { serve, urlOf } = require("/work/wt/i16/platform/web/serve");
(async () => {
  const server = await serve({ "/": "/work/wt/i16/build/web" });
  const t0 = Date.now();
  const browser = await puppeteer.launch({ browser: "firefox", executablePath: "/usr/bin/firefox-esr", headless: true, defaultViewport: null,
    extraPrefsFirefox: { "webgl.force-enabled": true } });
  console.log("launched", Date.now() - t0, await browser.version());
  const page = await browser.newPage();
  await page.setViewport({ width: 844, height: 390, deviceScaleFactor: 3, isMobile: true, hasTouch: true }).catch(e => console.log("viewport:", e.message));
  await page.evaluateOnNewDocument(() => { window.log = []; for (const t of ["touchstart","touchend","touchcancel","touchmove","pointerdown","mousedown"]) addEventListener(t, e => log.push(t + " " + e.target.id), true); });
  await page.goto(urlOf(server));
  await new Promise(r => setTimeout(r, 4000));
  console.log(await page.evaluate(() => ({ msg: document.getElementById("message").textContent, hidden: document.getElementById("canvas").hidden, w: innerWidth, h: innerHeight, touch: "ontouchstart" in window, mtp: navigator.maxTouchPoints, r: JSON.stringify(document.getElementById("canvas").getBoundingClientRect()) })));
  try { await page.touchscreen.touchStart(700, 200); await new Promise(r => setTimeout(r, 500)); await page.touchscreen.touchEnd(); } catch (e) { console.log("touch:", e.message); }
  console.log(await page.evaluate(() => log));
  const shot = await page.screenshot({ encoding: "base64" }).catch(e => "shot: " + e.message);
  console.log(String(shot).length);
  await browser.close(); server.close();
})().catch(e => { console.error("FAIL", e); process.exit(1); });
