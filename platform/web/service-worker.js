// The page's service worker, which keeps the game playable offline. make_page.js
// writes the shipped file: VERSION (named by the page's files' content),
// FILES (each file's shipped name and SHA-256) and, below them, this file.
//
// On install it fetches every file into a cache of its version, checking each
// against its hash, so that a cache holds one release whole; it takes over at
// once (skipWaiting, clients.claim). It answers only GET requests under its
// folder: index.html and the manifest, whose names every release shares, from
// its own cache, and a file named by its content from whichever of this
// page's caches holds it, since that name is those bytes in every release: a
// page of the release before, still loading, gets its own files. Other
// origins, other paths and files in no cache go to the network as if there
// were no worker. An older release's cache is deleted once pages are open
// and every one of them is one that this worker loaded.
"use strict";

// The worker's folder: the page's files are under it, and its caches are named by it.
const SCOPE = new URL("./", self.location.href);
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

// Fetches one file past the HTTP cache's stale copies and stores it, if its bytes are this release's.
async function store(cache, file) {
  const url = new URL(file.name, SCOPE);
  const response = await fetch(url, { cache: "no-cache" });
  if (!response.ok) throw new Error(`${file.name}: ${response.status}`);
  const digest = hex(await crypto.subtle.digest("SHA-256", await response.clone().arrayBuffer()));
  if (digest !== file.sha256) throw new Error(`${file.name} is not the file of this release`);
  await cache.put(url, unredirected(response));
}

// This page's caches of other releases.
const olderCaches = () => caches.keys().then((keys) => keys.filter((key) => key.startsWith(PREFIX) && key !== CACHE));

// Deletes the older releases' caches once no open page may still need them:
// only while a page of this worker's is open and every open page is one.
// No page at all may be the moment of a reload between the old document and
// the new one, which may still be of the older release.
async function dropOlderCaches() {
  const older = await olderCaches();
  if (older.length === 0) return;
  const pages = await self.clients.matchAll({ type: "window", includeUncontrolled: true });
  if (pages.length === 0 || !pages.every((page) => loadedHere.has(page.id))) return;
  await Promise.all(older.map((key) => caches.delete(key)));
}

// This release's cache, opened once.
let ownCache = null;
const openOwnCache = () => (ownCache = ownCache || caches.open(CACHE));

// The answer to a request for `name`, a file of some release, or undefined.
async function cached(name) {
  const url = new URL(name, SCOPE);
  const own = await (await openOwnCache()).match(url);
  if (own || SHARED.includes(name)) return own;
  for (const key of await olderCaches()) {
    const older = await (await caches.open(key)).match(url);
    if (older) return older;
  }
  return undefined;
}

self.addEventListener("install", (event) => {
  self.skipWaiting();
  // A failure leaves the worker uninstalled and the page as it was: the next visit tries again.
  event.waitUntil(
    caches.open(CACHE).then((cache) =>
      Promise.all(FILES.map((file) => store(cache, file))).catch(async (error) => {
        await caches.delete(CACHE);
        throw error;
      }),
    ),
  );
});

self.addEventListener("activate", (event) => {
  event.waitUntil(self.clients.claim().then(dropOlderCaches));
});

self.addEventListener("fetch", (event) => {
  const request = event.request;
  if (request.method !== "GET") return;
  const url = new URL(request.url);
  if (url.origin !== SCOPE.origin || !url.pathname.startsWith(SCOPE.pathname)) return;
  event.waitUntil(dropOlderCaches());
  // The folder itself is its index.html; a query string is the host's, not a file's.
  const name = decodeURIComponent(url.pathname.slice(SCOPE.pathname.length)) || "index.html";
  // The page's files of any release: its shared names, and the names that carry a content hash.
  if (!NAMES.includes(name) && !HASHED.test(name)) return;
  const page = request.mode === "navigate";
  if (page && name !== "index.html") return;
  if (page && event.resultingClientId) loadedHere.add(event.resultingClientId);
  event.respondWith(cached(name).then((response) => (response ? unredirected(response) : fetch(request))));
});
