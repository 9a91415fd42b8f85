// The page's service worker, which keeps the game playable offline. make_worker.js
// writes the shipped file: VERSION (named by the page's files' content),
// FILES (each file's name and SHA-256) and, below them, this file.
//
// On install it fetches every file into a cache of its version, checking each
// against its hash, so that a cache holds one release whole; it takes over at
// once (skipWaiting, clients.claim) and deletes this page's older caches. It
// answers only GET requests for the page's own files, from that cache; other
// origins, other paths and files missing from the cache go to the network as
// if there were no worker.
"use strict";

// The worker's folder: the page's files are under it, and its caches are named by it.
const SCOPE = new URL("./", self.location.href);
const PREFIX = `vask-game ${SCOPE.pathname} `;
const CACHE = PREFIX + VERSION;
const NAMES = FILES.map((file) => file.name);

const hex = (buffer) => Array.from(new Uint8Array(buffer), (b) => b.toString(16).padStart(2, "0")).join("");

// Fetches one file past the HTTP cache's stale copies and stores it, if its bytes are this release's.
async function store(cache, file) {
  const url = new URL(file.name, SCOPE);
  const response = await fetch(url, { cache: "no-cache" });
  if (!response.ok) throw new Error(`${file.name}: ${response.status}`);
  const digest = hex(await crypto.subtle.digest("SHA-256", await response.clone().arrayBuffer()));
  if (digest !== file.sha256) throw new Error(`${file.name} is not the file of this release`);
  await cache.put(url, response);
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
  event.waitUntil(
    caches
      .keys()
      .then((keys) => Promise.all(keys.filter((key) => key.startsWith(PREFIX) && key !== CACHE).map((key) => caches.delete(key))))
      .then(() => self.clients.claim()),
  );
});

self.addEventListener("fetch", (event) => {
  const request = event.request;
  if (request.method !== "GET") return;
  const url = new URL(request.url);
  if (url.origin !== SCOPE.origin || !url.pathname.startsWith(SCOPE.pathname)) return;
  // The folder itself is its index.html; a query string is the host's, not a file's.
  const name = decodeURIComponent(url.pathname.slice(SCOPE.pathname.length)) || "index.html";
  if (!NAMES.includes(name)) return;
  event.respondWith(
    caches
      .open(CACHE)
      .then((cache) => cache.match(new URL(name, SCOPE)))
      .then((cached) => cached || fetch(request)),
  );
});
