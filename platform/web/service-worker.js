// The page's service worker, which keeps the game playable offline. make_page.js
// writes the shipped file: VERSION (named by the page's files' content),
// FILES (each file's shipped name and SHA-256) and, below them, this file.
//
// On install it fetches every file of its release past the HTTP cache (a host
// may let a cache keep index.html for minutes) and checks each against its
// hash; only when all of them are this release's does it store them, in the
// cache of its version. So a cache holds one release whole, and a host caught
// half-way through an upload (this worker beside the older index.html)
// installs nothing: the next visit tries again. It installs only under the
// address that the page registers it by, which names its release, and takes
// over at once (skipWaiting, clients.claim; a page that was still loading
// under the worker before asks to be claimed too). On activation, and at each page
// load until then, it checks that its cache still holds every file of its
// release, and fetches again what is missing.
//
// It answers only GET requests under its folder: index.html and the manifest,
// whose names every release shares, from its own cache, and a file named by
// its content from whichever of this page's caches holds it, since that name
// is those bytes in every release: a page of the release before, still
// loading, gets its own files. Other origins, other paths and files in no
// cache go to the network as if there were no worker.
//
// Only the newest worker deletes caches of other releases. The browser's
// registration says which worker that is: its active worker, while no other
// installs or waits. Every other cache of the page is then one of a release
// that it replaced (or of an install that stopped), so older than its own;
// a release's order by its build (a date, a number) could not tell a host
// that went back to an older release, nor an install under way. It deletes
// them only once its own cache is whole, and once pages are open and every
// one of them is one that it loaded.
"use strict";

// The worker's folder: the page's files are under it, and its caches are named by it.
const SCOPE = new URL("./", self.location.href);
// The release that the page registered this file as (?release=VERSION).
const NAMED = new URL(self.location.href).searchParams.get("release");
const PREFIX = `vask-game ${SCOPE.pathname} `;
const CACHE = PREFIX + VERSION;
const NAMES = FILES.map((file) => file.name);
// The names that every release shares, and the form of a name that carries its content's hash.
const SHARED = ["index.html", "manifest.webmanifest"];
const HASHED = /^[\w-]+\.[0-9a-f]{10}\.[a-z]+$/;

// The pages (client ids) whose documents this worker answered.
const loadedHere = new Set();

const hex = (buffer) => Array.from(new Uint8Array(buffer), (b) => b.toString(16).padStart(2, "0")).join("");

// A browser refuses a redirected response for a navigation: a host that
// redirects index.html to its folder would leave the page unable to start.
// The copy carries the same bytes and headers, without the redirect.
function unredirected(response) {
  if (!response.redirected) return response;
  return new Response(response.body, { status: response.status, statusText: response.statusText, headers: response.headers });
}

// Fetches one file past the HTTP cache's stale copies and checks that its
// bytes are this release's; resolves to its address and its answer.
async function fetchChecked(file) {
  const url = new URL(file.name, SCOPE);
  const response = await fetch(url, { cache: "no-cache" });
  if (!response.ok) throw new Error(`${file.name}: ${response.status}`);
  const digest = hex(await crypto.subtle.digest("SHA-256", await response.clone().arrayBuffer()));
  if (digest !== file.sha256) throw new Error(`${file.name} is not the file of this release`);
  return { url, response: unredirected(response) };
}

// Stores `files` in this release's cache once every one of them has come and is this release's.
async function storeAll(files) {
  const checked = await Promise.all(files.map(fetchChecked));
  const cache = await caches.open(CACHE);
  await Promise.all(checked.map(({ url, response }) => cache.put(url, response)));
}

// The files of this release that its cache lacks.
async function missingFiles() {
  if (!(await caches.has(CACHE))) return FILES;
  const cache = await caches.open(CACHE);
  const found = await Promise.all(FILES.map((file) => cache.match(new URL(file.name, SCOPE))));
  return FILES.filter((file, i) => !found[i]);
}

// Resolves to true once this release's cache holds every file, fetching what
// it lacks; to false while that fails (offline), so that the next call tries again.
let whole = null;
function makeWhole() {
  whole =
    whole ||
    missingFiles()
      .then((missing) => missing.length === 0 || storeAll(missing).then(() => true))
      .catch(() => false)
      .then((done) => {
        if (!done) whole = null;
        return done;
      });
  return whole;
}

// Whether this worker is the newest of its registration: the active one,
// with no newer worker installing or waiting. Where the browser does not say
// which worker this global is (self.serviceWorker), the active worker's
// address tells: only a worker of the release that an address names
// installs under it.
function newest() {
  const registration = self.registration;
  if (!registration.active || registration.installing || registration.waiting) return false;
  const own = self.serviceWorker;
  if (own) return own.state === "activating" || own.state === "activated";
  return NAMED === VERSION && registration.active.scriptURL === self.location.href;
}

// This page's caches of other releases.
const otherCaches = () => caches.keys().then((keys) => keys.filter((key) => key.startsWith(PREFIX) && key !== CACHE));

// Deletes the other releases' caches where this worker is the newest, its own
// cache is whole, and no open page may still need them: only while a page of
// this worker's is open and every open page is one. No page at all may be
// the moment of a reload between the old document and the new one, which may
// still be of the older release.
async function dropOlderCaches() {
  if (!newest()) return;
  const older = await otherCaches();
  if (older.length === 0 || !(await makeWhole())) return;
  const pages = await self.clients.matchAll({ type: "window", includeUncontrolled: true });
  if (pages.length === 0 || !pages.every((page) => loadedHere.has(page.id))) return;
  // A newer worker may have begun to install meanwhile.
  if (!newest()) return;
  await Promise.all(older.map((key) => caches.delete(key)));
}

// The answer to a request for `name`, a file of some release, or undefined.
async function cached(name) {
  const url = new URL(name, SCOPE);
  const own = await caches.match(url, { cacheName: CACHE });
  if (own || SHARED.includes(name)) return own;
  for (const key of await otherCaches()) {
    const older = await (await caches.open(key)).match(url);
    if (older) return older;
  }
  return undefined;
}

self.addEventListener("install", (event) => {
  // The page registers this file under its release's name (?release=VERSION).
  // The browser's own update check fetches that address again and may find
  // a newer release's worker there: that one does not install, so that a
  // worker's address names its release, and a release installs when a page
  // that has loaded whole asks for it, never while that page still loads.
  if (NAMED !== null && NAMED !== VERSION) {
    event.waitUntil(Promise.reject(new Error(`this worker is of release ${VERSION}, not of ${NAMED}`)));
    return;
  }
  self.skipWaiting();
  // A failure leaves the worker uninstalled and the page as it was: the next visit tries again.
  event.waitUntil(storeAll(FILES));
});

self.addEventListener("activate", (event) => {
  // The pages' requests wait for the activation: the check of the cache, and
  // a download of what it lacks, go on beside them (and again at each page
  // load, should the browser stop this worker first).
  event.waitUntil(self.clients.claim());
  makeWhole()
    .then(dropOlderCaches)
    .catch(() => {});
});

// A page whose load began under the worker before this one is no page yet
// when this worker's activation claims the open ones: once loaded, it asks.
// The page asks its registration's active worker; claim() refuses a worker
// that is not active, and a check that a newer one installs would turn the
// page away while the browser only checks this worker's address again.
self.addEventListener("message", (event) => {
  if (event.data === "claim") event.waitUntil(self.clients.claim().catch(() => {}));
});

self.addEventListener("fetch", (event) => {
  const request = event.request;
  if (request.method !== "GET") return;
  const url = new URL(request.url);
  if (url.origin !== SCOPE.origin || !url.pathname.startsWith(SCOPE.pathname)) return;
  // The folder itself is its index.html; a query string is the host's, not a file's.
  const name = decodeURIComponent(url.pathname.slice(SCOPE.pathname.length)) || "index.html";
  // The page's files of any release: its shared names, and the names that carry a content hash.
  if (!NAMES.includes(name) && !HASHED.test(name)) return;
  const page = request.mode === "navigate";
  if (page && name !== "index.html") return;
  if (page && event.resultingClientId) loadedHere.add(event.resultingClientId);
  event.waitUntil(page ? makeWhole().then(dropOlderCaches) : dropOlderCaches());
  event.respondWith(cached(name).then((response) => (response ? unredirected(response) : fetch(request))));
});
